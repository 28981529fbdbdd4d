/*
 * Names the interface languages and matches a system language tag to one of them. Names come from
 * ICU, from fixed text or from the string tables, depending on whose language they are shown in.
 * The system choice is no language, so the naming functions give it a translated label instead.
 */
#include "Localization/InterfaceLanguage.h"

#include "Localization/L10n.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// ICU's name of the language `code` in the language of `displayLocale`; the code itself when
// ICU has no name for it (ICU then answers with the code).
QString icuLanguageName(const QString &code, const icu::Locale &displayLocale)
{
    const QByteArray ascii = code.toLatin1();
    icu::UnicodeString name;
    icu::Locale(ascii.constData()).getDisplayLanguage(displayLocale, name);
    if (name.isBogus() || name.isEmpty())
        return code;
    // Both sides hold UTF-16 units. The length is passed because ICU's buffer need not end in a
    // zero, and QString makes its own copy.
    return QString(reinterpret_cast<const QChar *>(name.getBuffer()), name.length());
}

QString systemChoiceName()
{
    return L10n::string(u"settings.interface_language.system");
}

} // namespace

bool isRightToLeft(InterfaceLanguage language)
{
    switch (language) {
    case InterfaceLanguage::arabic:
    case InterfaceLanguage::hebrew:
    case InterfaceLanguage::persian:
    case InterfaceLanguage::urdu:
        return true;
    // The system choice lands here too and answers false, whatever language the system uses.
    default:
        return false;
    }
}

QString nativeName(InterfaceLanguage language)
{
    switch (language) {
    case InterfaceLanguage::system:
        return systemChoiceName();
    case InterfaceLanguage::simplifiedChinese:
        return u"简体中文"_s;
    case InterfaceLanguage::english:
        return u"English"_s;
    default: {
        const QString code = rawValue(language);
        // The language's own code serves as the display locale, so ICU names it in itself.
        return icuLanguageName(code, icu::Locale(code.toLatin1().constData()));
    }
    }
}

QString englishName(InterfaceLanguage language)
{
    if (language == InterfaceLanguage::system)
        return systemChoiceName();
    return icuLanguageName(rawValue(language), icu::Locale("en"));
}

QString localizedName(InterfaceLanguage language)
{
    if (language == InterfaceLanguage::system)
        return nativeName(language);
    return L10n::string(QString(u"translation.language."_s + rawValue(language)));
}

std::optional<InterfaceLanguage> matchingPreferredLanguage(QStringView preferredLanguage)
{
    // Accepts both "zh_TW" and "zh-TW". The string must stay alive as long as `primary`, which is
    // a view into it.
    const QString normalized = preferredLanguage.toString().replace(u'_', u'-').toLower();
    // Without a hyphen indexOf gives -1, and left(-1) returns the whole view, so "en" stays "en".
    const QStringView primary = QStringView(normalized).left(normalized.indexOf(u'-'));
    // Script and region are already cut off, so "zh-TW" gives simplified Chinese as well.
    if (primary == u"zh")
        return InterfaceLanguage::simplifiedChinese;
    if (primary == u"nb" || primary == u"nn")
        return InterfaceLanguage::norwegian;
    if (primary == u"fil")
        return InterfaceLanguage::tagalog;
    // A language the interface does not offer gives nullopt, and the choice is left to the caller.
    return fromRawValue<InterfaceLanguage>(primary);
}

} // namespace Quillo
