#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

// Strict reading of JSON documents: a value must have exactly the JSON type asked for (an
// integer is never a float or a bool, a string never a number) and nothing throws. Decoders
// build on these and turn any nullopt into their own "invalid response" error.
namespace Quillo::Json {

// The document when `bytes` are one complete JSON value of that type at the top level
// (UTF-8, no comments, nothing after it).
std::optional<nlohmann::json> parseObject(const QByteArray &bytes);
std::optional<nlohmann::json> parseArray(const QByteArray &bytes);
// The same, refusing a document whose containers nest more than `maximumDepth` levels (the
// top-level object is level 1): such a document would cost time and memory out of proportion,
// and a recursive copy or write of it could overflow the stack.
std::optional<nlohmann::json> parseObject(const QByteArray &bytes, int maximumDepth);

// Value readers, for array elements and for members fetched by hand. An integer must be a
// JSON integer that fits a signed 64-bit value; a number may be an integer or a float.
std::optional<QString> asString(const nlohmann::json &value);
std::optional<std::int64_t> asInteger(const nlohmann::json &value);
std::optional<bool> asBool(const nlohmann::json &value);
std::optional<double> asNumber(const nlohmann::json &value);

// Required members: nullopt when `object` is not an object, the member is absent, null or of
// another type.
std::optional<QString> requiredString(const nlohmann::json &object, std::string_view key);
std::optional<std::int64_t> requiredInteger(const nlohmann::json &object, std::string_view key);
std::optional<bool> requiredBool(const nlohmann::json &object, std::string_view key);
std::optional<double> requiredNumber(const nlohmann::json &object, std::string_view key);
// Nested containers, borrowed from `object`: nullptr when absent, null or of another type.
const nlohmann::json *requiredObject(const nlohmann::json &object, std::string_view key);
const nlohmann::json *requiredArray(const nlohmann::json &object, std::string_view key);

// An optional member reads as missing when it is absent or null, and as a wrong type when it
// holds anything else than the type asked for; a strict decoder rejects the latter.
template<typename T>
struct OptionalMember
{
    std::optional<T> value; // set only when the member holds the type asked for
    bool wrongType = false;

    bool isMissing() const { return !value && !wrongType; }
    bool operator==(const OptionalMember &) const = default;
};

OptionalMember<QString> optionalString(const nlohmann::json &object, std::string_view key);
OptionalMember<std::int64_t> optionalInteger(const nlohmann::json &object, std::string_view key);
OptionalMember<bool> optionalBool(const nlohmann::json &object, std::string_view key);
OptionalMember<double> optionalNumber(const nlohmann::json &object, std::string_view key);

// Compact UTF-8 text (no spaces, keys in the document's order).
QByteArray serialize(const nlohmann::ordered_json &document);

} // namespace Quillo::Json
