/*
 * Builds three stacked cards and keeps them in step with the model and the history store. The
 * constructor makes the widgets first, then connects the change signals to three show methods and
 * runs each once, so those methods may count on their widgets existing. The user's choices go the
 * other way, as calls to the store or the model, and the cards are then filled by reading these
 * again. Fixed texts are handed to showLocalized() with their key, while texts put together from
 * data are written again when the interface language changes.
 */
#include "Settings/AccountPane/AccountPane.h"

#include "App/AppModel.h"
#include "History/HistoryStore.h"
#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Settings/AccountPane/HistoryRetentionCardContent.h"
#include "Settings/SettingsBlocks/SettingsCard.h"
#include "Views/Brand/BrandColors.h"
#include "Views/PageBlocks/ActivityIndicator.h"
#include "Views/PageBlocks/LabelledListAccessible.h"
#include "Views/PageBlocks/LeadingTextAlignment.h"
#include "Views/PageBlocks/LocalizedText.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageButtonStyle.h"
#include "Views/PageBlocks/QuilloTextLabel.h"
#include "Views/PageBlocks/SingleAccessibleElement.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

QLabel *textLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    // Without this QLabel guesses the format, and a text that looks like markup would be rendered
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    keepTextOnLeadingSide(*label, Qt::AlignVCenter);
    return label;
}

QLabel *secondaryText(const QString &text, QWidget *parent)
{
    QLabel *label = textLabel(text, MainPageTypography::regular13(), parent);
    // A palette role instead of a fixed colour lets the text follow a change of palette.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A text on one line, cut at its end when it does not fit.
class ElidedLabel final : public QLabel
{
public:
    using QLabel::QLabel;

    // QLabel's own minimum is as wide as an unwrapped text, so a long name would push the row
    // wider instead of being cut. A minimum width of 0 lets the layout squeeze the label; the
    // height stays QLabel's.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // Replaces QLabel's painting, which clips a long text without an ellipsis. The cut is worked
    // out from the current width at each paint, so a resize needs no further handling and text()
    // still returns the whole string.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.setFont(font());
        const Qt::Alignment leading = Qt::AlignLeading | Qt::AlignVCenter;
        // visualAlignment() resolves the leading side to left or right for the label's layout
        // direction, so right-to-left languages start at the right edge.
        painter.drawText(rect(), int(QStyle::visualAlignment(layoutDirection(), leading)),
            fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

// The initials in white on a brand-blue circle.
class InitialsBadge final : public QLabel
{
public:
    explicit InitialsBadge(QWidget *parent) : QLabel(parent)
    {
        // Equal sides make the ellipse painted over the whole rectangle a circle.
        setFixedSize(38, 38);
        setFont(MainPageTypography::semibold14Alternate());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(brandBlue());
        painter.drawEllipse(QRectF(rect()));
        // The pen was off so that the circle has no outline; text is drawn with the pen, so it has
        // to be set again first.
        painter.setPen(Qt::white);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

SettingsCard *card(SettingsCard::Fill fill, int spacing, QWidget *parent)
{
    auto *card = new SettingsCard(fill, parent);
    card->contentLayout()->setSpacing(spacing);
    return card;
}

} // namespace

AccountPane::AccountPane(AppModel &model, HistoryStore &history, QWidget *parent)
    : QWidget(parent), model(model), history(history)
{
    auto *cards = new QVBoxLayout(this);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(32);
    cards->addWidget(makeSummary());
    cards->addWidget(makeHistoryCard());
    cards->addWidget(makeDangerZone());

    const AccountSessionFlow &account = model.accountSession();
    // The braced list needs signals of one and the same member pointer type; one with other
    // parameters must be connected separately. Each signal refreshes the whole summary, because
    // its accessible name joins the name and the e-mail.
    for (const auto changed : {&AccountSessionFlow::nameChanged, &AccountSessionFlow::emailChanged,
             &AccountSessionFlow::initialsChanged})
        connect(&account, changed, this, &AccountPane::showAccount);
    for (const auto changed : {&HistoryStore::retentionChanged, &HistoryStore::refreshingChanged,
             &HistoryStore::updatingRetentionChanged, &HistoryStore::loadedRetentionChanged,
             &HistoryStore::errorMessageChanged})
        connect(&history, changed, this, &AccountPane::showHistory);
    // Both cards enable their controls by what the model allows, so each of these three signals
    // refreshes both of them.
    for (const auto show : {&AccountPane::showHistory, &AccountPane::showDeletion}) {
        connect(&account, &AccountSessionFlow::statusChanged, this, show);
        connect(&model.accountDeletion(), &AccountDeletionFlow::stateChanged, this, show);
        connect(&model, &AppModel::canChangeSettingsChanged, this, show);
    }
    // The picker's items hold finished strings, so they are retitled in place, which keeps their
    // data and the current choice. The summary's accessible name and the Delete button's
    // description are also plain strings and are rebuilt by their show methods. With the pane as
    // context object, the connection ends when the pane is destroyed.
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this, [this] {
        for (int index = 0; index < retention->count(); ++index)
            retention->setItemText(
                index, title(retention->itemData(index).value<HistoryRetention>()));
        showAccount();
        showDeletion();
    });
    // The signals report later changes only, so the first contents have to be filled in here.
    showAccount();
    showHistory();
    showDeletion();
}

QWidget *AccountPane::makeSummary()
{
    auto *summaryCard = card(SettingsCard::Fill::controlBackground, 14, this);
    summaryCard->contentLayout()->addWidget(
        showLocalized(textLabel(QString(), MainPageTypography::semibold16(), summaryCard),
            u"account.settings.signed_in"_s, &QLabel::setText));

    summary = new QWidget(summaryCard);
    summary->setObjectName(u"settings.account.summary"_s);
    // Read as one sentence with the name and the e-mail; the initials are not read.
    markAsSingleAccessibleElement(*summary);
    initials = new InitialsBadge(summary);
    name = new ElidedLabel(summary);
    name->setFont(MainPageTypography::semibold14());
    email = new ElidedLabel(summary);
    email->setFont(MainPageTypography::regular12());
    email->setForegroundRole(QPalette::PlaceholderText);
    auto *identity = new QVBoxLayout;
    identity->setSpacing(3);
    identity->addWidget(name);
    identity->addWidget(email);
    auto *row = new QHBoxLayout(summary);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(initials);
    // The stretch gives the spare width to the name and e-mail, so they are cut only when the row
    // is really too narrow.
    row->addLayout(identity, 1);
    summaryCard->contentLayout()->addWidget(summary);
    return summaryCard;
}

QWidget *AccountPane::makeHistoryCard()
{
    auto *historyCard = card(SettingsCard::Fill::controlBackground, 12, this);
    historyCard->setObjectName(u"settings.history"_s);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel *heading
        = showLocalized(textLabel(QString(), MainPageTypography::semibold14(), historyCard),
            u"history.retention.title"_s, &QLabel::setText);
    texts->addWidget(heading);
    texts->addWidget(showLocalized(
        secondaryText(QString(), historyCard), u"history.retention.detail"_s, &QLabel::setText));

    activity = new ActivityIndicator(16, historyCard);
    retention = new QComboBox(historyCard);
    retention->setObjectName(u"settings.history.retention"_s);
    nameByItsLabel(*retention);
    // Screen readers name the list by its title, not by the value it shows.
    heading->setBuddy(retention);
    showLocalized(retention, u"history.retention.title"_s, &QWidget::setAccessibleName);
    retention->setFixedWidth(150);
    // Each item carries its retention value as data. showHistory() finds the current item by it
    // and the handler below reads the choice from it, so neither depends on the titles or on the
    // order of the items.
    for (const HistoryRetention value : allHistoryRetentions)
        retention->addItem(title(value), QVariant::fromValue(value));
    refresh = showLocalized(
        new QPushButton(historyCard), u"history.refresh"_s, &QAbstractButton::setText);
    historyError = textLabel(QString(), MainPageTypography::regular11(), historyCard);
    setMainPageForeground(*historyError, mainPageWarningColor());

    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    row->addLayout(texts, 1);
    row->addWidget(activity);
    row->addWidget(retention);
    row->addWidget(refresh);
    historyCard->contentLayout()->addLayout(row);
    historyCard->contentLayout()->addWidget(historyError);
    historyCard->contentLayout()->addWidget(showLocalized(secondaryText(QString(), historyCard),
        u"history.retention.hard_delete_detail"_s, &QLabel::setText));

    // activated is emitted for the user's choices and not for setCurrentIndex(), so showing a
    // value cannot start an update. It also comes when the current item is picked again, hence the
    // comparison with the store.
    connect(retention, &QComboBox::activated, this, [this](int index) {
        const auto chosen = retention->itemData(index).value<HistoryRetention>();
        if (chosen != this->history.retention())
            this->history.updateRetention(chosen);
        // The picker already displays the choice; this sets it back to what the store holds, which
        // matters if the store still has the old value.
        showHistory();
    });
    // The kind of store is asked at the click, not when the card is built, so the call suits the
    // store as it is then.
    connect(refresh, &QPushButton::clicked, this, [this] {
        if (this->history.isCloudBacked())
            this->history.refresh();
        else
            this->history.reload();
    });
    return historyCard;
}

QWidget *AccountPane::makeDangerZone()
{
    auto *dangerCard = card(SettingsCard::Fill::danger, 12, this);
    dangerCard->setObjectName(u"settings.account.danger-zone"_s);
    auto *heading
        = showLocalized(new QuilloTextLabel(QString(), u"exclamationmark.triangle"_s,
                            MainPageTypography::semibold16(),
                            MainPageTypography::systemFont(14, QFont::DemiBold), dangerCard),
            u"account.deletion.danger_zone"_s, &QuilloTextLabel::setTitle);
    setMainPageForeground(*heading, Qt::red);
    deletion = showLocalized(
        new QPushButton(dangerCard), u"account.deletion.button"_s, &QAbstractButton::setText);
    deletion->setObjectName(u"settings.account.delete"_s);
    styleBorderedButton(*deletion, Qt::red);
    dangerCard->contentLayout()->addWidget(heading, 0, Qt::AlignLeading);
    dangerCard->contentLayout()->addWidget(showLocalized(secondaryText(QString(), dangerCard),
        u"account.deletion.danger_detail"_s, &QLabel::setText));
    // The alignment keeps the button at its natural width; without it the layout would stretch it
    // across the card.
    dangerCard->contentLayout()->addWidget(deletion, 0, Qt::AlignLeading);
    connect(deletion, &QPushButton::clicked, &model, &AppModel::beginAccountDeletion);
    return dangerCard;
}

void AccountPane::showAccount()
{
    const AccountSessionFlow &account = model.accountSession();
    initials->setText(account.initials());
    name->setText(account.name());
    email->setText(account.email());
    // Built from the full values, not from what the labels paint, so a screen reader gets the
    // whole name and e-mail even when they are cut on screen.
    summary->setAccessibleName(
        L10n::format(u"account.settings.accessibility", {account.name(), account.email()}));
}

// Applies the decisions of HistoryRetentionCardContent::of() to the widgets, so a rule about what
// is shown or enabled belongs there and not here.
void AccountPane::showHistory()
{
    const auto content = HistoryRetentionCardContent::of({
        .hasLoadedRetention = history.hasLoadedRetention(),
        .isUpdatingRetention = history.isUpdatingRetention(),
        .isRefreshing = history.isRefreshing(),
        .errorMessage = history.errorMessage(),
        .canChangeSettings = model.canChangeSettings(),
    });
    activity->setVisible(content.showsActivity);
    {
        // setCurrentIndex() emits currentIndexChanged when the index moves; blocking it keeps a
        // refresh from the store from being announced as a change.
        const QSignalBlocker quiet(retention);
        // findData() returns -1 for a value without an item, which leaves the picker with nothing
        // selected.
        retention->setCurrentIndex(retention->findData(QVariant::fromValue(history.retention())));
    }
    retention->setVisible(content.showsPicker);
    // Qt takes the keyboard focus from a widget that is disabled. This pane switches the picker,
    // the refresh button and the Delete button through parkedFocus, not by calling setEnabled() on
    // them, and a new control should do the same.
    parkedFocus.setEnabled({retention}, content.pickerEnabled);
    refresh->setVisible(content.showsRefresh);
    parkedFocus.setEnabled({refresh}, content.refreshEnabled);
    historyError->setVisible(content.error.has_value());
    // Without an error the text is emptied too, so the hidden label keeps no old message.
    historyError->setText(content.error.value_or(QString()));
}

void AccountPane::showDeletion()
{
    const bool canBegin = model.accountDeletion().canBegin();
    parkedFocus.setEnabled({deletion}, canBegin);
    // While the button is disabled its description changes to the busy text, giving screen readers
    // a reason; otherwise it repeats the card's warning.
    deletion->setAccessibleDescription(
        L10n::string(canBegin ? u"account.deletion.danger_detail" : u"account.deletion.busy"));
}

} // namespace Quillo
