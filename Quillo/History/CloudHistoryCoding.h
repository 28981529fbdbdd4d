#pragma once

#include "History/CloudHistoryWireTypes.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <optional>

// The JSON forms of the history's wire values, read strictly: every listed key is required, a
// null or a value of another type fails the whole body, and unknown keys are ignored. Written
// with every field, in the backend's key order.
namespace Quillo::CloudHistoryCoding {

std::optional<CloudHistoryPreferences> decodePreferences(const QByteArray &body);
std::optional<CloudHistoryRecord> decodeRecord(const nlohmann::json &object);
std::optional<CloudHistoryRecord> decodeRecord(const QByteArray &body);
// One bad record fails the page.
std::optional<CloudHistoryPage> decodePage(const QByteArray &body);
// The "id" of a retry reply.
std::optional<QString> decodeRetryResponse(const QByteArray &body);
// The "token" of a file-token reply.
std::optional<QString> decodeFileToken(const QByteArray &body);
std::optional<CloudHistoryUpload> decodeUpload(const nlohmann::json &object);
// {"payload": upload, "audioFilename": name}; "audioFilename" may be missing or null.
std::optional<PendingHistoryUpload> decodePendingUpload(const QByteArray &body);

nlohmann::ordered_json encode(const CloudHistoryRecord &record);
nlohmann::ordered_json encode(const CloudHistoryUpload &upload);
// "audioFilename" only when there is one.
nlohmann::ordered_json encode(const PendingHistoryUpload &upload);
// {"retention_days": days}.
nlohmann::ordered_json retentionBody(qint64 days);

// A date as the wire writes it: UTC, whole seconds, "Z".
QString formatDate(const QDateTime &date);
// A UUID as the wire writes it: 36 characters, upper case.
QString formatUUID(const QUuid &uuid);

} // namespace Quillo::CloudHistoryCoding
