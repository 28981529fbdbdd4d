/*
 * Parses arbitrary bytes as a strings table and discards the result.
 */
#include "FuzzInput.h"
#include "Localization/StringsTable.h"

using namespace Quillo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    (void)StringsTable::parse(Fuzz::bytes(data, size));
    return 0;
}
