#pragma once

#include "Localization/InterfaceLanguage.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace Quillo {

class InterfaceLanguageNotifier;

// Resolves dotted localization keys in the interface language in force. The user's choice is
// process-wide and thread-safe; every lookup resolves the language afresh, and the first lookup in
// a language reads its tables, which serve until the language in force changes.
class L10n
{
public:
    L10n() = delete;

    // Stores the choice; a change announces itself on the main thread after the call returns.
    static void setInterfaceLanguage(InterfaceLanguage language);
    static QString currentLanguageCode();
    static QString localeIdentifier();
    static QString string(QStringView key);
    // The text of `key` with its "%@" / "%1$@" placeholders filled in order, formatted for
    // localeIdentifier().
    static QString format(QStringView key, const QStringList &arguments);

    // Where "QuilloInterfaceLanguageDidChange" is announced; lives on the main thread.
    static InterfaceLanguageNotifier *notifier();

    // Test seams: the system's preferred languages (QLocale::system().uiLanguages() by default)
    // and the folder that holds the <locale>.lproj tables (the installed resources by default),
    // whose tables are read again on the next lookup.
    static void setPreferredLanguagesProvider(std::function<QStringList()> provider);
    static void setResourceDirectory(const QString &directory);
};

// The text of a value that is exactly the string of its key, in the interface language in force.
// Values whose text needs arguments have a localizedDescription() of their own, which overload
// resolution prefers.
template<typename T>
auto localizedDescription(const T &value) -> decltype(L10n::string(localizationKey(value)))
{
    return L10n::string(localizationKey(value));
}

} // namespace Quillo
