#pragma once

#include "Vocabulary/PersonalVocabularyImportResponse.h"
#include "Vocabulary/PersonalVocabularySnapshot.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The vocabulary's JSON, as the backend and the cache file spell it. Readers are strict: every
// listed key must be there with its JSON type, dates are internet date-times with whole seconds
// (Z or an offset), and keys that are not listed are ignored. A reader checks the form, never
// the vocabulary's rules.
namespace Quillo::PersonalVocabularyWire {

std::optional<PersonalVocabularySnapshot> readSnapshot(const nlohmann::json &object);
std::optional<PersonalVocabularySnapshot> readSnapshot(const QByteArray &body);
std::optional<PersonalVocabularyImportResponse> readImportResponse(const QByteArray &body);
// The "code" of an error body {"error": {"code": ...}}; none for any other body.
std::optional<QString> readErrorCode(const QByteArray &body);

// Dates in UTC with whole seconds and "Z".
nlohmann::ordered_json snapshotObject(const PersonalVocabularySnapshot &snapshot);

QByteArray addTermBody(const QString &clientTermID, const QString &term);
QByteArray updateTermBody(const QString &term);
// The client term ids lower-cased, the items in the given order.
QByteArray importBody(const QList<PersonalVocabularyImportRequestItem> &items);

} // namespace Quillo::PersonalVocabularyWire
