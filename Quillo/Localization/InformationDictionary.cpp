/*
 * Reads Info.json anew on each call and turns a failed open or parse into an empty object, so
 * callers get no error.
 */
#include "Localization/InformationDictionary.h"

#include "Localization/ResourceBundle.h"
#include "Support/Json.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace Quillo {

nlohmann::json InformationDictionary::load()
{
    QFile file(ResourceBundle::directory() + u"/Info.json"_s);
    if (!file.open(QIODevice::ReadOnly))
        return nlohmann::json::object();
    return Json::parseObject(file.readAll()).value_or(nlohmann::json::object());
}

} // namespace Quillo
