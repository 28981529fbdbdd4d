/*
 * Feeds arbitrary bytes to the JSON parsers and reads what they accept through the typed
 * accessors. Results are discarded, so a run fails only when a call itself does.
 */
#include "FuzzInput.h"
#include "Support/Json.h"

using namespace Quillo;

namespace {

void readEveryMember(const nlohmann::json &object)
{
    for (const auto &member : object.items()) {
        // The keys come from the object itself, so each accessor meets a member that is present,
        // often of a type it does not want.
        const std::string &key = member.key();
        (void)Json::optionalString(object, key);
        (void)Json::optionalInteger(object, key);
        (void)Json::optionalBool(object, key);
        (void)Json::optionalNumber(object, key);
        (void)Json::requiredObject(object, key);
        (void)Json::requiredArray(object, key);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    if (const std::optional<nlohmann::json> object = Json::parseObject(bytes))
        readEveryMember(*object);
    (void)Json::parseObject(bytes, 16);
    if (const std::optional<nlohmann::json> array = Json::parseArray(bytes)) {
        for (const nlohmann::json &element : *array) {
            (void)Json::asString(element);
            (void)Json::asInteger(element);
            (void)Json::asNumber(element);
        }
    }
    return 0;
}
