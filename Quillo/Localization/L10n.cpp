#include "Localization/L10n.h"

#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/ResourceBundle.h"
#include "Localization/StringsTable.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// The user's choice (not the resolved language) and the source of the system's preferred
// languages. The lock is never held while announcing or looking strings up.
struct Storage
{
    QMutex lock;
    InterfaceLanguage language = InterfaceLanguage::system;
    std::function<QStringList()> preferredLanguages;
};

Storage &storage()
{
    static Storage instance;
    return instance;
}

InterfaceLanguage chosenLanguage()
{
    Storage &state = storage();
    const QMutexLocker locker(&state.lock);
    return state.language;
}

QStringList systemPreferredLanguages()
{
    std::function<QStringList()> provider;
    {
        Storage &state = storage();
        const QMutexLocker locker(&state.lock);
        provider = state.preferredLanguages;
    }
    return provider ? provider() : QLocale::system().uiLanguages();
}

// A .lproj folder "opens" when it is a folder we may read.
bool isOpenableFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

QString tablePath(const QString &folder)
{
    return folder + u"/Localizable.strings"_s;
}

// The table of the locale's folder when that opens, otherwise nullopt.
std::optional<QString> localizedTablePath(const QString &base, const QString &identifier)
{
    const QString folder = base + u'/' + identifier + u".lproj"_s;
    if (!isOpenableFolder(folder))
        return std::nullopt;
    return tablePath(folder);
}

// The tables of one language in one resource folder, read on the first lookup after either
// changed: the tables are part of the installed program and do not change while it runs, so that
// a lookup reads no file.
struct LanguageTables
{
    QString directory;
    QString identifier;
    StringsTable language;
    StringsTable english;
};

struct LoadedTables
{
    QMutex lock;
    // Shared with the lookups under way, so that a lookup copies no table.
    std::shared_ptr<const LanguageTables> current;
};

LoadedTables &loadedTables()
{
    static LoadedTables instance;
    return instance;
}

// Without a folder for the language, the bundle's own table stands in for it.
LanguageTables readLanguageTables(const QString &directory, const QString &identifier)
{
    return {directory, identifier,
        StringsTable::load(
            localizedTablePath(directory, identifier).value_or(tablePath(directory))),
        StringsTable::load(localizedTablePath(directory, u"en"_s).value_or(tablePath(directory)))};
}

std::shared_ptr<const LanguageTables> languageTables(
    const QString &directory, const QString &identifier)
{
    LoadedTables &loaded = loadedTables();
    {
        const QMutexLocker locker(&loaded.lock);
        if (loaded.current && loaded.current->directory == directory
            && loaded.current->identifier == identifier)
            return loaded.current;
    }
    // Read outside the lock: two threads may both read the tables of a new language, and either
    // result serves.
    auto tables = std::make_shared<const LanguageTables>(readLanguageTables(directory, identifier));
    const QMutexLocker locker(&loaded.lock);
    loaded.current = tables;
    return tables;
}

void forgetLanguageTables()
{
    LoadedTables &loaded = loadedTables();
    const QMutexLocker locker(&loaded.lock);
    loaded.current.reset();
}

// Fills "%@" (the next argument) and "%1$@" (by position); "%%" is a literal percent. A
// placeholder without its argument and any other specifier stay as written.
QString fillPlaceholders(QStringView text, const QStringList &arguments)
{
    QString result;
    result.reserve(text.size());
    qsizetype nextArgument = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u'%') {
            result.append(text[i++]);
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'%') {
            result.append(u'%');
            i += 2;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'@') {
            const qsizetype index = nextArgument++;
            result.append(index < arguments.size() ? arguments[index] : u"%@"_s);
            i += 2;
            continue;
        }
        qsizetype end = i + 1;
        while (end < text.size() && text[end] >= u'0' && text[end] <= u'9')
            ++end;
        if (end > i + 1 && end + 1 < text.size() && text[end] == u'$' && text[end + 1] == u'@') {
            bool ok = false;
            const qsizetype index = text.sliced(i + 1, end - i - 1).toLongLong(&ok) - 1;
            if (ok && index >= 0 && index < arguments.size())
                result.append(arguments[index]);
            else
                result.append(text.sliced(i, end + 2 - i));
            i = end + 2;
            continue;
        }
        result.append(text[i++]);
    }
    return result;
}

} // namespace

void L10n::setInterfaceLanguage(InterfaceLanguage language)
{
    {
        Storage &state = storage();
        const QMutexLocker locker(&state.lock);
        if (state.language == language)
            return;
        state.language = language;
    }
    notifier()->post(language);
}

QString L10n::currentLanguageCode()
{
    const InterfaceLanguage language = chosenLanguage();
    if (language != InterfaceLanguage::system)
        return rawValue(language);
    for (const QString &preferred : systemPreferredLanguages()) {
        const std::optional<InterfaceLanguage> match = matchingPreferredLanguage(preferred);
        if (match && *match != InterfaceLanguage::system)
            return rawValue(*match);
    }
    return u"en"_s;
}

QString L10n::localeIdentifier()
{
    const QString code = currentLanguageCode();
    const std::optional<InterfaceLanguage> language = fromRawValue<InterfaceLanguage>(code);
    if (!language)
        return u"en"_s;
    if (*language == InterfaceLanguage::simplifiedChinese)
        return u"zh-Hans"_s;
    return code;
}

QString L10n::string(QStringView key)
{
    const QString keyText = key.toString();
    const QString base = ResourceBundle::directory();
    if (base.isEmpty())
        return keyText;

    const auto tables = languageTables(base, localeIdentifier());
    const std::optional<QString> localized = tables->language.value(keyText);
    if (localized && *localized != keyText)
        return *localized;
    return tables->english.value(keyText).value_or(keyText);
}

QString L10n::format(QStringView key, const QStringList &arguments)
{
    return fillPlaceholders(string(key), arguments);
}

InterfaceLanguageNotifier *L10n::notifier()
{
    // Never deleted: observers may outlive any owner we could give it.
    static InterfaceLanguageNotifier *const instance = [] {
        auto *notifier = new InterfaceLanguageNotifier;
        if (const QCoreApplication *application = QCoreApplication::instance())
            notifier->moveToThread(application->thread());
        return notifier;
    }();
    return instance;
}

void L10n::setPreferredLanguagesProvider(std::function<QStringList()> provider)
{
    Storage &state = storage();
    const QMutexLocker locker(&state.lock);
    state.preferredLanguages = std::move(provider);
}

void L10n::setResourceDirectory(const QString &directory)
{
    ResourceBundle::setDirectory(directory);
    forgetLanguageTables();
}

} // namespace Quillo
