/*
 * Builds the widgets for a settings category on request and keeps no pointer to them. The audio,
 * ask and shortcut views pass through named, which keeps their accessible name translated, and
 * then inCard, which wraps and marks them. The account pane is named and marked without a card,
 * and the general pane gets neither here. The services are held by reference and passed on to the
 * panes, so they must outlive this object.
 */
#include "Settings/SettingsWindow/SettingsPanes.h"

#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Settings/AccountPane/AccountPane.h"
#include "Settings/SettingsBlocks/SettingsCard.h"
#include "Settings/SettingsBlocks/SettingsMessageLine.h"
#include "Settings/SettingsWindow/AskPane.h"
#include "Settings/SettingsWindow/AudioPane.h"
#include "Settings/SettingsWindow/GeneralPane.h"
#include "Settings/SettingsWindow/SettingsSection.h"
#include "Shortcuts/ShortcutSettings/ShortcutSettingsView.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// `content` in a card of `fill`, marked as the section of `destination`.
SettingsCard *inCard(
    QWidget *content, SettingsCard::Fill fill, SettingsDestination destination, QWidget *parent)
{
    auto *card = new SettingsCard(fill, parent);
    // The views passed in are made without a parent; from here the card owns them and deletes them
    // with itself.
    content->setParent(card);
    card->contentLayout()->addWidget(content);
    // The mark goes on the card, so findSettingsSection returns the whole card and not the view
    // inside it.
    markSettingsSection(*card, destination);
    return card;
}

// Names `pane` by the title of `category`: a pane keeps a control's focus while a dictation
// disables the control, and screen readers announce it by that name.
template<typename Pane>
Pane *named(Pane *pane, SettingsCategory category)
{
    // Looks the title up afresh on each call, which is what lets the name follow the language.
    const auto show = [pane, category] { pane->setAccessibleName(title(category)); };
    show();
    // The lambda holds a raw pointer to the pane. The pane is also the connection's context, so Qt
    // drops the connection when the pane is destroyed.
    QObject::connect(
        L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, pane, show);
    // Returning the concrete type lets a pane be created, named and passed on in one expression.
    return pane;
}

} // namespace

SettingsPanes::SettingsPanes(AppModel &model, SettingsPresentation &presentation,
    AccessibilityPermission &accessibility, PrivacySettingsOpening &privacySettings,
    KeyEventTranslating &keys, HistoryStore &history, AudioInputDeviceManaging &inputDevices)
    : model(model)
    , presentation(presentation)
    , accessibility(accessibility)
    , privacySettings(privacySettings)
    , keys(keys)
    , history(history)
    , inputDevices(inputDevices)
{ }

QWidget *SettingsPanes::make(SettingsCategory category, QWidget *parent) const
{
    // There is no default case, so a compiler can warn when a category is added without a pane.
    switch (category) {
    case SettingsCategory::general:
        return new GeneralPane(model, accessibility, privacySettings, parent);
    case SettingsCategory::shortcuts:
        return makeShortcuts(parent);
    case SettingsCategory::audio:
        return inCard(named(new AudioPane(model, inputDevices, presentation), category),
            SettingsCard::Fill::controlBackground, SettingsDestination::audio, parent);
    case SettingsCategory::ai:
        return inCard(named(new AskPane(model, presentation), category),
            SettingsCard::Fill::translucentWindow, SettingsDestination::askAnything, parent);
    case SettingsCategory::account: {
        auto *account = named(new AccountPane(model, history, parent), category);
        markSettingsSection(*account, SettingsDestination::account);
        return account;
    }
    }
    // Each listed category has returned by now; reaching this with another value is undefined
    // behaviour.
    Q_UNREACHABLE();
}

QWidget *SettingsPanes::makeShortcuts(QWidget *parent) const
{
    // make returns a single widget, so a plain container holds the card and the message line under
    // it. Only the card is marked as the section.
    auto *pane = new QWidget(parent);
    auto *card = inCard(named(new ShortcutSettingsView(model, keys), SettingsCategory::shortcuts),
        SettingsCard::Fill::controlBackground, SettingsDestination::shortcuts, pane);
    card->setObjectName(u"settings.keyboard-shortcuts"_s);
    auto *items = new QVBoxLayout(pane);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(24);
    items->addWidget(card);
    items->addWidget(
        new SettingsMessageLine(model, presentation, SettingsDestination::shortcuts, pane));
    return pane;
}

} // namespace Quillo
