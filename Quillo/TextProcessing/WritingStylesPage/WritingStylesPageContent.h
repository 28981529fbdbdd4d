#pragma once

#include "TextProcessing/CustomWritingStyle.h"
#include "TextProcessing/WritingStylePreferences.h"

#include <QList>
#include <QString>

#include <optional>

namespace Quillo {

// One card of the writing-styles page: a built-in style with its description and example, or a
// custom style with its instructions, and whether it is the selected one.
struct WritingStyleCardContent
{
    QString id;
    QString title;
    // The built-in style's description, or the custom style's instructions.
    QString detail;
    // Built-in styles only.
    std::optional<QString> example;
    // Custom styles only: what the edit and delete buttons act on.
    std::optional<CustomWritingStyle> custom;
    bool selected = false;

    // "writing-style.<id>", or "writing-style.custom.<id>".
    QString accessibilityIdentifier() const;
    // The selected or not-selected text.
    QString accessibilityValue() const;

    bool operator==(const WritingStyleCardContent &) const = default;
};

// The cards of the writing-styles page from the stored preferences: the four built-in styles in
// their fixed order, then the custom styles in stored order. Exactly one card is selected: the
// stored selection's, or correction's when the selection names no style.
struct WritingStylesPageContent
{
    static constexpr int columns = 3;

    QList<WritingStyleCardContent> builtIn;
    QList<WritingStyleCardContent> custom;

    static WritingStylesPageContent make(const WritingStylePreferences &preferences);
};

} // namespace Quillo
