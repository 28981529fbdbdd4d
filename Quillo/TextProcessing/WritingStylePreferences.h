#pragma once

#include "TextProcessing/CustomWritingStyle.h"
#include "TextProcessing/WritingStyle.h"
#include "TextProcessing/WritingStyleError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace Quillo {

// The selected writing style and the user's custom styles, stored together as one JSON value.
struct WritingStylePreferences
{
    static constexpr qint64 currentSchemaVersion = 2;

    qint64 schemaVersion = currentSchemaVersion;
    QString selectedID = QStringLiteral("correction");
    // In the order they were added; an edited style keeps its place.
    QList<CustomWritingStyle> customModes;

    // Version 2, correction selected, no custom styles.
    static WritingStylePreferences defaults();

    // The four built-in styles, then one entry per custom style in stored order.
    QList<WritingStyle> allStyles() const;
    // The first style whose id equals `id` exactly; correction when none does.
    WritingStyle style(QStringView id) const;

    // Adds (editing false) or replaces in place (editing true) the normalized style. On an
    // error the value is left as it was.
    std::optional<WritingStyleError> upsertCustomStyle(
        const CustomWritingStyle &style, bool editing);

    // The value in current form, or nothing when it must be rejected as a whole: unknown
    // schema version, ids equal but for case, names equal when folded, or any style that is
    // invalid or not normalized. A selection that does not resolve becomes "correction".
    std::optional<WritingStylePreferences> sanitized() const;

    // Compact JSON with the members "schemaVersion", "selectedID" and "customModes".
    QByteArray toJson() const;
    // Strict: every member present with its exact JSON type; unknown members are ignored.
    static std::optional<WritingStylePreferences> fromJson(const QByteArray &json);

    bool operator==(const WritingStylePreferences &) const = default;
};

} // namespace Quillo
