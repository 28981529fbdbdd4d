/*
 * Reads the user's choices from the preference database and saves the ones that need checking,
 * shortcuts and writing styles. Loading does not report errors: a missing or unreadable value is
 * replaced by a default, and keys of older versions are consulted only when the current key is
 * absent. load gathers the single loaders into one DictationPreferences value. Saving refuses an
 * invalid set before anything is written.
 */
#include "App/DictationPreferencesStore.h"

#include "Support/Json.h"

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

// Works on its own copy of the list, so the caller's defaults stay whole.
QList<GlobalShortcut> withoutConflicts(QList<GlobalShortcut> shortcuts, const GlobalShortcut &kept)
{
    shortcuts.removeIf([&](const GlobalShortcut &shortcut) { return shortcut.conflicts(kept); });
    return shortcuts;
}

} // namespace

DictationPreferencesStore::DictationPreferencesStore(PreferenceDatabase &userDefaults)
    : database(userDefaults)
{ }

InterfaceLanguage DictationPreferencesStore::loadInterfaceLanguage() const
{
    const auto text = database.string(PreferenceKey::interfaceLanguage);
    if (!text)
        return InterfaceLanguage::system;
    // Both Chinese codes are accepted on reading and left as stored. Any other text that is no
    // known raw value means the system language.
    if (*text == u"zh-Hans" || *text == u"zh-CN")
        return InterfaceLanguage::simplifiedChinese;
    return fromRawValue<InterfaceLanguage>(*text).value_or(InterfaceLanguage::system);
}

ActionShortcuts DictationPreferencesStore::loadActionShortcuts(bool askAnythingEnabled) const
{
    // Presence is tested apart from decoding. A stored set that is damaged or invalid gives the
    // defaults and does not bring back the older single shortcut.
    if (database.object(PreferenceKey::actionShortcuts)) {
        const auto json = database.data(PreferenceKey::actionShortcuts);
        const auto decoded = json ? ActionShortcuts::fromJson(*json) : std::nullopt;
        if (decoded && decoded->isValid(askAnythingEnabled))
            return *decoded;
        return ActionShortcuts::defaults();
    }
    // Older versions kept only the dictation shortcut. The result is not written back: it is
    // stored when the shortcuts are next saved.
    const GlobalShortcut dictation = loadLegacyDictationShortcut();
    // The user's old dictation shortcut wins over the defaults of the other actions. If it
    // conflicts with the only default for translation, that list starts out empty.
    const ActionShortcuts defaults = ActionShortcuts::defaults();
    return {
        .dictation = {dictation},
        .translation = withoutConflicts(defaults.translation, dictation),
        .askAnything = withoutConflicts(defaults.askAnything, dictation),
    };
}

// Any failed step, whether a missing key, broken JSON or an invalid shortcut, leads to the
// function key alone, so the dictation list is never empty after migration.
GlobalShortcut DictationPreferencesStore::loadLegacyDictationShortcut() const
{
    const auto json = database.data(PreferenceKey::legacyDictationShortcut);
    const auto document = json ? Json::parseObject(*json) : std::nullopt;
    const auto shortcut = document ? GlobalShortcut::fromJson(*document) : std::nullopt;
    if (shortcut && shortcut->validation() == ShortcutValidationResult::valid)
        return *shortcut;
    return GlobalShortcut::functionAlone();
}

// The newer switch wins when present. Otherwise only the stored word "toggle" turns press and hold
// off; a missing value compares unequal to it and gives true.
bool DictationPreferencesStore::loadPressAndHoldEnabled() const
{
    if (database.object(PreferenceKey::pressAndHoldEnabled))
        return database.boolValue(PreferenceKey::pressAndHoldEnabled);
    return database.string(PreferenceKey::legacyTriggerMode) != u"toggle"_s;
}

// Cues are on until the user turns them off, although the field in DictationPreferences starts as
// false; load always overwrites it.
bool DictationPreferencesStore::loadAudioCuesEnabled() const
{
    if (database.object(PreferenceKey::audioCuesEnabled))
        return database.boolValue(PreferenceKey::audioCuesEnabled);
    return true;
}

// As with the shortcuts, a stored set that cannot be decoded or sanitized yields the defaults
// without a look at the older switch. That switch counts only if it holds a boolean true.
WritingStylePreferences DictationPreferencesStore::loadWritingStyles() const
{
    if (database.object(PreferenceKey::writingStyles)) {
        const auto json = database.data(PreferenceKey::writingStyles);
        const auto decoded = json ? WritingStylePreferences::fromJson(*json) : std::nullopt;
        const auto sanitized = decoded ? decoded->sanitized() : std::nullopt;
        return sanitized.value_or(WritingStylePreferences::defaults());
    }
    WritingStylePreferences preferences = WritingStylePreferences::defaults();
    // Older versions had one switch between plain correction and light rewriting.
    if (database.object(PreferenceKey::legacyTextProcessingEnabled) == PreferenceValue(true))
        preferences.selectedID = u"light"_s;
    return preferences;
}

// Off unless a boolean true is stored; a missing value or one of another type compares unequal.
bool DictationPreferencesStore::loadRemoveTrailingPeriod() const
{
    return database.object(PreferenceKey::removeTrailingPeriod) == PreferenceValue(true);
}

// Not const, because it may replace an old code in the database. An unknown code gives English but
// stays stored as it is.
TranslationTargetLanguage DictationPreferencesStore::loadTranslationTargetLanguage()
{
    const auto code = database.string(PreferenceKey::translationTargetLanguage);
    if (!code)
        return TranslationTargetLanguage::english;
    const auto language = translationTargetLanguageFromStoredCode(*code);
    // Older versions stored the script-qualified Chinese code. Should the rewrite fail, the
    // next load tries again.
    if (*code == u"zh-Hans" && language)
        (void)database.set(PreferenceKey::translationTargetLanguage, rawValue(*language));
    return language.value_or(TranslationTargetLanguage::english);
}

SystemAudioBehavior DictationPreferencesStore::loadSystemAudioBehavior() const
{
    const auto text = database.string(PreferenceKey::systemAudioBehavior);
    const auto behavior = text ? fromRawValue<SystemAudioBehavior>(*text) : std::nullopt;
    return behavior.value_or(SystemAudioBehavior::mute);
}

// Must match what AppModel writes: 1 on acceptance, 0 on withdrawal. Any other number counts as no
// consent, so changing the accepted number makes users answer again.
bool DictationPreferencesStore::loadAskAnythingDataConsent() const
{
    return database.integerValue(PreferenceKey::askAnythingDataConsentVersion) == 1;
}

// Not const, since loading the translation language may write. The press-and-hold choice is not
// part of the value and has its own loader.
DictationPreferences DictationPreferencesStore::load(bool askAnythingEnabled)
{
    return {
        .shortcuts = loadActionShortcuts(askAnythingEnabled),
        .audioCuesEnabled = loadAudioCuesEnabled(),
        .systemAudioBehavior = loadSystemAudioBehavior(),
        .interfaceLanguage = loadInterfaceLanguage(),
        .writingStyles = loadWritingStyles(),
        .removeTrailingPeriod = loadRemoveTrailingPeriod(),
        .translationTargetLanguage = loadTranslationTargetLanguage(),
        .askConsentAccepted = loadAskAnythingDataConsent(),
    };
}

// Applies the same validity check as loadActionShortcuts, so a set saved here is not thrown away
// at the next load with the same Ask setting.
bool DictationPreferencesStore::saveActionShortcuts(
    const ActionShortcuts &shortcuts, bool askAnythingEnabled)
{
    if (!shortcuts.isValid(askAnythingEnabled))
        return false;
    return database.set(PreferenceKey::actionShortcuts, shortcuts.toJson());
}

std::optional<WritingStyleError> DictationPreferencesStore::saveWritingStyles(
    const WritingStylePreferences &preferences)
{
    // A set that sanitizing would alter, or cannot repair at all, is refused instead of being
    // quietly corrected. What is stored is therefore exactly what the caller passed.
    if (preferences.sanitized() != preferences)
        return WritingStyleError::invalidCard;
    const QByteArray json = preferences.toJson();
    const bool written = database.set(PreferenceKey::writingStyles, json);
    // Reads the value back and compares the bytes, so success is reported only when the database
    // returns what was written.
    if (!written || database.data(PreferenceKey::writingStyles) != json)
        return WritingStyleError::saveFailed;
    return std::nullopt;
}

} // namespace Quillo
