#include "Backend/AuthenticationCallbackURL.h"
#include "Support/Unicode.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Quillo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString url = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool isCallback = isAuthenticationCallbackURL(url);
    const std::optional<QString> state = authenticationCallbackState(url);
    if (state && !isCallback)
        std::abort();
    // A code comes only from a callback, for the one state it carries, and within its size.
    const std::optional<QString> code = authenticationCallbackCode(url, state.value_or(QString()));
    if (code) {
        const int length = Unicode::graphemeCount(*code);
        if (!isCallback || !state || length < 43 || length > 128)
            std::abort();
    }
    return 0;
}
