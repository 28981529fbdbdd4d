#pragma once

#include <nlohmann/json.hpp>

namespace Quillo {

// The bundle's information dictionary: Info.json in the resource folder (the backend
// overrides and the version keys).
class InformationDictionary
{
public:
    InformationDictionary() = delete;

    // A JSON object; empty when the file is absent or is not one JSON object.
    static nlohmann::json load();
};

} // namespace Quillo
