/*
 * Builds a settings row whose button shows the native name of the interface language held in the
 * model's preferences and opens a popover to pick another. The button has no text of its own: a
 * label and a chevron are laid out inside it. A choice goes to the model only; the label, the
 * accessible name and an open popover are refreshed when the L10n notifier reports the change. The
 * popover pointer doubles as the open or closed state that togglePicker acts on.
 */
#include "Settings/SettingsWindow/InterfaceLanguageRow.h"

#include "App/AppModel.h"
#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Settings/SettingsWindow/InterfaceLanguagePicker.h"
#include "Settings/SettingsWindow/InterfaceLanguageRowLayout.h"
#include "Views/PageBlocks/LeadingTextAlignment.h"
#include "Views/PageBlocks/LocalizedText.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageText.h"
#include "Views/PageBlocks/SymbolView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// From this width on, text and button stand side by side: at 440 the text gets 440 - 220 - 20 =
// 200, while at 439 the button moves below and the text gets all 439.
constexpr int horizontalMinimum = 440;
constexpr int pickerWidth = 220;

} // namespace

// The label is created as a child of the button, so button must stay declared before languageName
// in the class: members initialise in declaration order.
InterfaceLanguageRow::InterfaceLanguageRow(AppModel &model, QWidget *parent)
    : QWidget(parent), model(model), button(new QPushButton(this)), languageName(new QLabel(button))
{
    setObjectName(u"settings.interface-language"_s);

    auto *texts = new QWidget(this);
    texts->setObjectName(u"settings.interface-language.text"_s);
    auto *column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(showLocalized(makeLeadingPageText(QString(), MainPageTypography::semibold14(),
                                        false, Qt::AlignVCenter, texts),
        u"settings.interface_language.title"_s, &QLabel::setText));
    column->addWidget(showLocalized(makeLeadingPageText(QString(), MainPageTypography::regular13(),
                                        true, Qt::AlignVCenter, texts),
        u"settings.interface_language.detail"_s, &QLabel::setText));

    button->setObjectName(u"settings.interface-language.picker"_s);
    // Named by its label and the language it shows, as the pop-up lists are.
    const auto showLanguage = [this] {
        languageName->setText(nativeName(this->model.preferences().interfaceLanguage));
        // Reads the label back, so this must follow setText.
        button->setAccessibleName(L10n::format(u"accessibility.labelled_value",
            {L10n::string(u"settings.interface_language.title"), languageName->text()}));
        // Null on the first call, made before any popover exists.
        if (popover)
            popover->setSelected(this->model.preferences().interfaceLanguage);
    };
    showLanguage();
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        showLanguage);
    languageName->setTextFormat(Qt::PlainText);
    // Lets mouse events over the label reach the button beneath, which handles the press.
    languageName->setAttribute(Qt::WA_TransparentForMouseEvents);
    keepTextOnLeadingSide(*languageName, Qt::AlignVCenter);
    auto *chevron = new SymbolView(
        u"chevron.up.chevron.down"_s, MainPageTypography::systemFont(10, QFont::DemiBold), button);
    chevron->setForegroundRole(QPalette::PlaceholderText);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *label = new QHBoxLayout(button);
    label->setContentsMargins(9, 0, 9, 0);
    label->setSpacing(8);
    label->addWidget(languageName, 1);
    label->addSpacing(4);
    label->addWidget(chevron);
    // QPushButton derives its size hint from its own text and icon, not from the layout inside it,
    // so this floor is the style's height for an empty button.
    button->setMinimumHeight(button->sizeHint().height());

    new InterfaceLanguageRowLayout(texts, button, horizontalMinimum, pickerWidth, this);
    connect(button, &QPushButton::clicked, this, &InterfaceLanguageRow::togglePicker);
}

void InterfaceLanguageRow::togglePicker()
{
    if (popover) {
        popover->close();
        return;
    }
    popover = new InterfaceLanguagePicker(model.preferences().interfaceLanguage, this);
    connect(popover, &InterfaceLanguagePicker::languageChosen, this,
        [this](InterfaceLanguage language) {
            // The row is the receiver and language is a copy, so applying the choice does not
            // depend on the popover once it has closed.
            popover->close();
            model.setInterfaceLanguage(language);
        });
    popover->showBeside(*button);
}

} // namespace Quillo
