/*
 * Builds the Ask settings pane and keeps its consent row in step with the model. Changes of the
 * consent, of the permission to change settings and of the interface language all lead to
 * showConsent, which works out the whole row through AskPaneContent. The review button only hands
 * the withdrawal to the model; the row is redrawn by the consent's change connection, not by the
 * click.
 */
#include "Settings/SettingsWindow/AskPane.h"

#include "App/AppModel.h"
#include "App/PreferenceChange.h"
#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Settings/SettingsBlocks/SettingsMessageLine.h"
#include "Settings/SettingsPresentation.h"
#include "Settings/SettingsWindow/AskPaneContent.h"
#include "Views/PageBlocks/Divider.h"
#include "Views/PageBlocks/LocalizedText.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageText.h"
#include "Views/PageBlocks/QuilloTextLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

AskPane::AskPane(AppModel &model, SettingsPresentation &presentation, QWidget *parent)
    : QWidget(parent), model(model), presentation(presentation)
{
    auto *items = new QVBoxLayout(this);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(14);
    items->addLayout(makeHeader());
    for (const char16_t *key : {u"ask.settings.detail", u"ask.data_use"})
        items->addWidget(
            showLocalized(makeLeadingPageText(QString(), MainPageTypography::regular13(), true,
                              Qt::AlignVCenter, this),
                QString::fromUtf16(key), &QLabel::setText));
    items->addWidget(makeDivider(Qt::Horizontal, this));
    // Creates status and review, which showConsent uses without a null check, so this has to come
    // before the first showConsent at the end of the constructor.
    items->addLayout(makeConsentRow());
    items->addWidget(
        new SettingsMessageLine(model, presentation, SettingsDestination::askAnything, this));

    connectPreferenceChange(
        model, &DictationPreferences::askConsentAccepted, this, &AskPane::showConsent);
    connect(&model, &AppModel::canChangeSettingsChanged, this, &AskPane::showConsent);
    // The status line's key depends on the consent, so it isn't tied to one key through
    // showLocalized as the fixed texts are. Without this connection it would stay in the old
    // language.
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &AskPane::showConsent);
    showConsent();
}

QLayout *AskPane::makeHeader()
{
    auto *header = new QHBoxLayout;
    header->addWidget(showLocalized(
        new QuilloTextLabel(QString(), u"sparkles"_s, MainPageTypography::semibold16(),
            MainPageTypography::systemFont(15, QFont::DemiBold), this),
        u"ask.title"_s, &QuilloTextLabel::setTitle));
    header->addStretch();
    auto *service = showLocalized(makeLeadingPageText(QString(), MainPageTypography::semibold11(),
                                      true, Qt::AlignVCenter, this),
        u"ask.service_label"_s, &QLabel::setText);
    service->setWordWrap(false);
    header->addWidget(service);
    return header;
}

QLayout *AskPane::makeConsentRow()
{
    status = makeLeadingPageText({}, MainPageTypography::regular11(), true, Qt::AlignVCenter, this);
    status->setObjectName(u"settings.ask.consent-status"_s);
    review
        = showLocalized(new QPushButton(this), u"ask.consent.review"_s, &QAbstractButton::setText);
    review->setObjectName(u"settings.ask.review-consent"_s);
    connect(review, &QPushButton::clicked, this, [this] {
        // The message section is chosen before the model is called, so a message set during the
        // withdrawal already has its place in this pane's message line, which shows only for
        // askAnything.
        presentation.setMessageDestination(SettingsDestination::askAnything);
        model.revokeAskConsent();
    });
    auto *row = new QHBoxLayout;
    // The stretch gives the status line the spare width and keeps the button at the trailing edge.
    row->addWidget(status, 1);
    row->addWidget(review);
    return row;
}

void AskPane::showConsent()
{
    const AskPaneContent content
        = AskPaneContent::of({.consentAccepted = model.preferences().askConsentAccepted,
            .canChangeSettings = model.canChangeSettings()});
    status->setText(L10n::string(content.statusKey));
    // Pressing the button can withdraw the consent and so disable the button while it has the
    // focus. Qt moves the focus away from a widget that is disabled, so the change goes through
    // parkedFocus instead of a plain setEnabled.
    parkedFocus.setEnabled({review}, content.reviewEnabled);
}

} // namespace Quillo
