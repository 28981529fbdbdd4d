#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string_view>
#include <utility>

namespace Quillo {

// How the user chose to sign in on the website; the website is told through the "method" query
// item of the URL opened in the browser.
enum class QuilloAuthenticationMethod {
    google,
    apple,
    email,
};

template<>
struct RawValues<QuilloAuthenticationMethod>
{
    using E = QuilloAuthenticationMethod;
    static constexpr std::array table {
        std::pair {E::google, std::u16string_view {u"google"}},
        std::pair {E::apple, std::u16string_view {u"apple"}},
        std::pair {E::email, std::u16string_view {u"email"}},
    };
};

} // namespace Quillo
