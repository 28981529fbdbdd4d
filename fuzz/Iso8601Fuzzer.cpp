#include "FuzzInput.h"
#include "Support/Iso8601.h"

#include <cstdlib>

using namespace Quillo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = Fuzz::text(data, size);
    for (const auto fraction : {Iso8601::FractionalSeconds::excluded,
             Iso8601::FractionalSeconds::included}) {
        const std::optional<QDateTime> moment = Iso8601::parse(text, fraction);
        if (!moment)
            continue;
        // What was read is written back (unless its year left 0001 to 9999 in UTC) and read
        // again as the same moment.
        const QString written = Iso8601::format(*moment, Iso8601::FractionalSeconds::included);
        if (!written.isEmpty()
            && Iso8601::parse(written, Iso8601::FractionalSeconds::included) != moment)
            std::abort();
    }
    return 0;
}
