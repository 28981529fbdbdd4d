#include "Support/Json.h"

#include <limits>
#include <string>

namespace Quillo::Json {
namespace {

std::optional<nlohmann::json> parseTopLevel(const QByteArray &bytes, nlohmann::json::value_t type)
{
    nlohmann::json document = nlohmann::json::parse(bytes.cbegin(), bytes.cend(), nullptr,
        /*allow_exceptions=*/false,
        /*ignore_comments=*/false);
    if (document.is_discarded() || document.type() != type)
        return std::nullopt;
    return document;
}

// The member's value, or nullptr when `object` is no object or the member is absent or null.
const nlohmann::json *member(const nlohmann::json &object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

template<typename T, typename Reader>
std::optional<T> readRequired(const nlohmann::json &object, std::string_view key, Reader read)
{
    const nlohmann::json *value = member(object, key);
    if (value == nullptr)
        return std::nullopt;
    return read(*value);
}

template<typename T, typename Reader>
OptionalMember<T> readOptional(const nlohmann::json &object, std::string_view key, Reader read)
{
    const nlohmann::json *value = member(object, key);
    if (value == nullptr)
        return {};
    std::optional<T> result = read(*value);
    return {result, !result.has_value()};
}

} // namespace

std::optional<nlohmann::json> parseObject(const QByteArray &bytes)
{
    return parseTopLevel(bytes, nlohmann::json::value_t::object);
}

std::optional<nlohmann::json> parseObject(const QByteArray &bytes, int maximumDepth)
{
    // The callback's depth counts the containers open around the event; a container refused
    // here is parsed but never built, so even a very deep document costs no more than its size.
    bool tooDeep = false;
    const auto limitDepth = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json &) {
        const bool opens = event == nlohmann::json::parse_event_t::object_start
            || event == nlohmann::json::parse_event_t::array_start;
        if (opens && depth >= maximumDepth)
            tooDeep = true;
        return !tooDeep;
    };
    nlohmann::json document = nlohmann::json::parse(bytes.cbegin(), bytes.cend(), limitDepth,
        /*allow_exceptions=*/false,
        /*ignore_comments=*/false);
    if (tooDeep || document.is_discarded() || !document.is_object())
        return std::nullopt;
    return document;
}

std::optional<nlohmann::json> parseArray(const QByteArray &bytes)
{
    return parseTopLevel(bytes, nlohmann::json::value_t::array);
}

std::optional<QString> asString(const nlohmann::json &value)
{
    // The parser has checked the UTF-8 of every string it accepted.
    if (const auto *text = value.get_ptr<const nlohmann::json::string_t *>())
        return QString::fromStdString(*text);
    return std::nullopt;
}

std::optional<std::int64_t> asInteger(const nlohmann::json &value)
{
    // The parser stores non-negative integers as unsigned; those beyond int64 are refused.
    // (get_ptr of the signed type would also answer for an unsigned value.)
    if (value.is_number_unsigned()) {
        const auto number = value.get<nlohmann::json::number_unsigned_t>();
        if (number > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return std::int64_t(number);
    }
    if (value.is_number_integer())
        return value.get<nlohmann::json::number_integer_t>();
    return std::nullopt;
}

std::optional<bool> asBool(const nlohmann::json &value)
{
    if (const auto *flag = value.get_ptr<const nlohmann::json::boolean_t *>())
        return *flag;
    return std::nullopt;
}

std::optional<double> asNumber(const nlohmann::json &value)
{
    if (!value.is_number())
        return std::nullopt;
    return value.get<double>();
}

std::optional<QString> requiredString(const nlohmann::json &object, std::string_view key)
{
    return readRequired<QString>(object, key, asString);
}

std::optional<std::int64_t> requiredInteger(const nlohmann::json &object, std::string_view key)
{
    return readRequired<std::int64_t>(object, key, asInteger);
}

std::optional<bool> requiredBool(const nlohmann::json &object, std::string_view key)
{
    return readRequired<bool>(object, key, asBool);
}

std::optional<double> requiredNumber(const nlohmann::json &object, std::string_view key)
{
    return readRequired<double>(object, key, asNumber);
}

const nlohmann::json *requiredObject(const nlohmann::json &object, std::string_view key)
{
    const nlohmann::json *value = member(object, key);
    return value != nullptr && value->is_object() ? value : nullptr;
}

const nlohmann::json *requiredArray(const nlohmann::json &object, std::string_view key)
{
    const nlohmann::json *value = member(object, key);
    return value != nullptr && value->is_array() ? value : nullptr;
}

OptionalMember<QString> optionalString(const nlohmann::json &object, std::string_view key)
{
    return readOptional<QString>(object, key, asString);
}

OptionalMember<std::int64_t> optionalInteger(const nlohmann::json &object, std::string_view key)
{
    return readOptional<std::int64_t>(object, key, asInteger);
}

OptionalMember<bool> optionalBool(const nlohmann::json &object, std::string_view key)
{
    return readOptional<bool>(object, key, asBool);
}

OptionalMember<double> optionalNumber(const nlohmann::json &object, std::string_view key)
{
    return readOptional<double>(object, key, asNumber);
}

QByteArray serialize(const nlohmann::ordered_json &document)
{
    // Strings built from QString are valid UTF-8; `replace` only keeps a stray invalid byte
    // sequence from throwing.
    const std::string text
        = document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace Quillo::Json
