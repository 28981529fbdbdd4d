#include "App/DictationPreferencesStore.h"
#include "FuzzInput.h"
#include "Platform/Linux/JsonPreferenceFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// Stored values without a file, for the stores' decoding of the values themselves.
class StoredValues final : public PreferenceDatabase
{
public:
    std::optional<PreferenceValue> object(QStringView key) const override
    {
        const auto found = values.constFind(key.toString());
        return found == values.cend() ? std::nullopt : std::optional(*found);
    }
    bool set(QStringView key, PreferenceValue value) override
    {
        values.insert(key.toString(), std::move(value));
        return true;
    }
    bool remove(QStringView key) override
    {
        values.remove(key.toString());
        return true;
    }

private:
    QHash<QString, PreferenceValue> values;
};

void loadEverything(PreferenceDatabase &database)
{
    DictationPreferencesStore store(database);
    (void)store.loadInterfaceLanguage();
    (void)store.loadActionShortcuts(false);
    (void)store.loadActionShortcuts(true);
    (void)store.loadLegacyDictationShortcut();
    (void)store.loadPressAndHoldEnabled();
    (void)store.loadAudioCuesEnabled();
    (void)store.loadWritingStyles();
    (void)store.loadRemoveTrailingPeriod();
    (void)store.loadTranslationTargetLanguage();
    (void)store.loadSystemAudioBehavior();
    (void)store.loadAskAnythingDataConsent();
}

} // namespace

// The input as the preferences file, read and written back as at a launch; then as each stored
// value that holds a document of its own.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // In memory where the system has it: every write is flushed to the disk.
    static const QTemporaryDir folder(QFileInfo(u"/dev/shm"_s).isDir()
            ? u"/dev/shm/quillo-fuzz-XXXXXX"_s
            : QDir::tempPath() + u"/quillo-fuzz-XXXXXX"_s);
    const QString path = folder.filePath(u"preferences.json"_s);
    QFile::remove(path);
    QFile::remove(path + u".corrupt"_s);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(Fuzz::bytes(data, size)) != qint64(size))
            return 0;
    }
    JsonPreferenceFile preferences(path);
    loadEverything(preferences);
    (void)preferences.set(u"fuzz"_s, true);

    StoredValues values;
    const QByteArray document(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QStringView key : {PreferenceKey::actionShortcuts,
             PreferenceKey::legacyDictationShortcut, PreferenceKey::writingStyles})
        (void)values.set(key, document);
    (void)values.set(PreferenceKey::interfaceLanguage, Fuzz::text(data, size));
    (void)values.set(PreferenceKey::translationTargetLanguage, Fuzz::text(data, size));
    (void)values.set(PreferenceKey::systemAudioBehavior, Fuzz::text(data, size));
    loadEverything(values);
    return 0;
}
