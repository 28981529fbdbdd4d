/*
 * Runs the resolving of the backend's settings and of the speech endpoint on arbitrary input, and
 * discards the results. The same bytes serve twice, first as a JSON document and then as lines of
 * text.
 */
#include "Audio/Speech/SonioxRealtimeClient.h"
#include "Backend/QuilloBackendRuntimeConfiguration.h"
#include "FuzzInput.h"
#include "Support/Json.h"

#include <QStringList>

using namespace Quillo;
using namespace Qt::StringLiterals;

// The input as Info.json, and its lines as the environment's settings of the backend and the
// speech service, in this order.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (const auto info = Json::parseObject(Fuzz::bytes(data, size)))
        (void)QuilloBackendRuntimeConfiguration::resolve({}, *info);

    static const QStringList names
        = {u"QUILLO_BACKEND_URL"_s, u"QUILLO_AUTH_WEB_ORIGIN"_s, u"QUILLO_BACKEND_ENVIRONMENT"_s,
            u"QUILLO_AUTH_KEYCHAIN_SERVICE"_s, u"QUILLO_SPEECH_WEBSOCKET_URL"_s};
    // Splitting text without a newline gives one line, so the first name is set even then.
    const QStringList lines = Fuzz::text(data, size).split(u'\n');
    QHash<QString, QString> environment;
    // Stops at the shorter list: three lines set the first three names and leave the other two
    // absent, and a sixth line is ignored.
    for (qsizetype index = 0; index < names.size() && index < lines.size(); ++index)
        environment.insert(names[index], lines[index]);
    (void)QuilloBackendRuntimeConfiguration::resolve(environment, nlohmann::json::object());
    (void)SonioxRealtimeClient::resolveEndpoint(environment);
    return 0;
}
