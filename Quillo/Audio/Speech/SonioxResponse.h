#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace Quillo {

// One recognised piece of text of a realtime reply.
struct SonioxToken
{
    QString text;
    bool isFinal = false;
    // "translation" marks a token of the translation; anything else, or none, the original.
    std::optional<QString> translationStatus;
    std::optional<QString> language;
    std::optional<QString> sourceLanguage;

    bool isTranslation() const { return translationStatus == u"translation"; }

    bool operator==(const SonioxToken &) const = default;
};

// One JSON reply of the realtime speech service. Every key may be absent; unknown keys are
// ignored.
struct SonioxResponse
{
    std::optional<std::vector<SonioxToken>> tokens;
    std::optional<bool> finished;
    std::optional<std::int64_t> errorCode;
    std::optional<QString> errorType;
    std::optional<QString> errorMessage;
    std::optional<QString> requestID;

    bool isError() const { return errorCode.has_value() || errorMessage.has_value(); }

    bool operator==(const SonioxResponse &) const = default;

    // Nothing when `bytes` are not one JSON object, a known key holds a value of another type,
    // or a token lacks its text or its finality.
    static std::optional<SonioxResponse> decode(const QByteArray &bytes);
};

} // namespace Quillo
