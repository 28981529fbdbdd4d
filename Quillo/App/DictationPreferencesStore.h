#pragma once

#include "App/DictationPreferences.h"
#include "Audio/SystemAudioBehavior.h"
#include "Localization/InterfaceLanguage.h"
#include "Platform/PreferenceDatabase.h"
#include "Shortcuts/ActionShortcuts.h"
#include "Shortcuts/GlobalShortcut.h"
#include "TextProcessing/TranslationTargetLanguage.h"
#include "TextProcessing/WritingStyleError.h"
#include "TextProcessing/WritingStylePreferences.h"

#include <QStringView>

#include <optional>

namespace Quillo {

// Every key the program keeps in the user defaults, whoever reads or writes it.
namespace PreferenceKey {
inline constexpr QStringView interfaceLanguage = u"interfaceLanguage";
inline constexpr QStringView actionShortcuts = u"actionShortcuts";
// Replaced by actionShortcuts; read only while that is absent, never written.
inline constexpr QStringView legacyDictationShortcut = u"dictationShortcut";
inline constexpr QStringView pressAndHoldEnabled = u"dictationPressAndHoldEnabled";
// Replaced by dictationPressAndHoldEnabled; read only while that is absent, never written.
inline constexpr QStringView legacyTriggerMode = u"dictationTriggerMode";
inline constexpr QStringView audioCuesEnabled = u"dictationAudioCuesEnabled";
inline constexpr QStringView writingStyles = u"dictationWritingStyles";
// Replaced by dictationWritingStyles; read only while that is absent, never written.
inline constexpr QStringView legacyTextProcessingEnabled = u"dictationTextProcessingEnabled";
inline constexpr QStringView removeTrailingPeriod = u"dictationRemoveTrailingPeriod";
inline constexpr QStringView translationTargetLanguage = u"dictationTranslationTargetLanguage";
inline constexpr QStringView systemAudioBehavior = u"dictationSystemAudioBehavior";
inline constexpr QStringView askAnythingDataConsentVersion = u"askAnythingDataConsentVersion";
} // namespace PreferenceKey

// Typed access to the user's choices in the user defaults. Nothing is cached: each load reads
// the database again, and every unusable stored value loads as its default.
class DictationPreferencesStore final
{
public:
    explicit DictationPreferencesStore(PreferenceDatabase &userDefaults);

    // Exposed because some settings are written straight through it.
    PreferenceDatabase &userDefaults() const { return database; }

    InterfaceLanguage loadInterfaceLanguage() const;
    // `askAnythingEnabled`: whether Ask's shortcuts are validated; when off, its list is kept as
    // it was stored.
    ActionShortcuts loadActionShortcuts(bool askAnythingEnabled) const;
    GlobalShortcut loadLegacyDictationShortcut() const;
    bool loadPressAndHoldEnabled() const;
    bool loadAudioCuesEnabled() const;
    WritingStylePreferences loadWritingStyles() const;
    bool loadRemoveTrailingPeriod() const;
    // Rewrites a stored "zh-Hans" as "zh".
    TranslationTargetLanguage loadTranslationTargetLanguage();
    SystemAudioBehavior loadSystemAudioBehavior() const;
    bool loadAskAnythingDataConsent() const;
    // Every choice of the value at once, each loaded as above.
    DictationPreferences load(bool askAnythingEnabled);

    // Stores a valid set; false when the set is invalid (nothing is written) or the preferences
    // refused it.
    [[nodiscard]] bool saveActionShortcuts(
        const ActionShortcuts &shortcuts, bool askAnythingEnabled);
    // invalidCard for a value not already in sanitized form (nothing is written); saveFailed
    // when the stored bytes do not read back identical.
    [[nodiscard]] std::optional<WritingStyleError> saveWritingStyles(
        const WritingStylePreferences &preferences);

private:
    PreferenceDatabase &database;
};

} // namespace Quillo
