#pragma once

#include "Localization/InterfaceLanguage.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

namespace Quillo {

// The translations the windows are read and looked at in: German for its long words, Japanese for
// lines broken between any two characters, Arabic for right to left.
inline constexpr InterfaceLanguage checkedTranslations[]
    = {InterfaceLanguage::german, InterfaceLanguage::japanese, InterfaceLanguage::arabic};

// The texts of the English table that a translated interface must not show: each English text,
// its placeholders standing for any text, unless the language's own table has the same text (a
// word both languages share, a brand name) or it is a language's name in itself ("English" in the
// list of languages). Texts without a letter of their own ("“%@”", "%1$@ · %2$@") are left out.
class EnglishTexts
{
public:
    // `language` is the identifier of a table ("de", "zh-Hans").
    explicit EnglishTexts(const QString &language);

    // The English text that `shown` reads as, or an empty string.
    QString matching(const QString &shown) const;

private:
    struct Text
    {
        QString english;
        QRegularExpression pattern;
    };
    QList<Text> texts;
};

} // namespace Quillo
