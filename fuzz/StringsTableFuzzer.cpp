#include "Localization/StringsTable.h"

#include <cstddef>
#include <cstdint>

using namespace Quillo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
        qsizetype(size));
    (void)StringsTable::parse(bytes);
    return 0;
}
