#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

// Enumerations whose cases are stored or sent as text. An enumeration opts in by specialising
// RawValues with a `table` of (case, raw value) pairs in declaration order:
//
//     template<> struct RawValues<SystemAudioBehavior> {
//         static constexpr std::array table{
//             std::pair{SystemAudioBehavior::unchanged, std::u16string_view{u"unchanged"}}, ...};
//     };
//
// and then gets rawValue(), fromRawValue<>() (exact, case-sensitive) and allCases<>().
namespace Quillo {

template<typename Enum>
struct RawValues;

template<typename Enum>
QString rawValue(Enum value)
{
    for (const auto &[candidate, raw] : RawValues<Enum>::table) {
        if (candidate == value)
            return QString::fromUtf16(raw.data(), qsizetype(raw.size()));
    }
    return {};
}

template<typename Enum>
std::optional<Enum> fromRawValue(QStringView text)
{
    for (const auto &[candidate, raw] : RawValues<Enum>::table) {
        if (QStringView(raw.data(), qsizetype(raw.size())) == text)
            return candidate;
    }
    return std::nullopt;
}

template<typename Enum>
constexpr auto allCases()
{
    constexpr auto &table = RawValues<Enum>::table;
    std::array<Enum, table.size()> cases {};
    std::transform(
        table.begin(), table.end(), cases.begin(), [](const auto &entry) { return entry.first; });
    return cases;
}

} // namespace Quillo
