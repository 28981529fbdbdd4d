/*
 * Builds a history row once and then updates it from successive contents. The constructor lays out
 * the fixed parts and calls apply() with nothing shown before; setContent() calls it again with
 * the previous content to compare against. Optional parts are created the first time a content has
 * them, inserted at their place in the line, and from then on hidden rather than deleted. Clicks
 * and menu items meet in perform(), which handles copying and emits a signal for the rest.
 */
#include "History/HistoryPage/HistoryRow.h"

#include "History/HistoryPage/HistoryRecordText.h"
#include "History/TranscriptionRecord.h"
#include "Localization/L10n.h"
#include "Views/PageBlocks/LocalizedText.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/QuilloTextLabel.h"
#include "Views/PageBlocks/SymbolImage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Secondary, or orange for what went wrong.
void setCaptionColour(QWidget *widget, bool warns)
{
    if (warns) {
        setMainPageForeground(*widget, mainPageWarningColor());
        return;
    }
    setMainPagePaletteForeground(*widget, QPalette::PlaceholderText);
}

// Starts without title or symbol; setLabel() supplies both once the caption has something to say.
QuilloTextLabel *caption(QWidget *parent)
{
    return new QuilloTextLabel(QString(), QString(), MainPageTypography::regular11(),
        MainPageTypography::systemFont(10), parent);
}

void setLabel(QuilloTextLabel &widget, const HistoryRowLabel &label)
{
    widget.setTitle(label.title);
    widget.setSystemImage(label.symbol);
}

QToolButton *borderlessButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFont(MainPageTypography::medium11());
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void setSymbol(QToolButton &button, const QString &symbol, const QWidget &parent)
{
    const QFont iconFont = MainPageTypography::systemFont(10, QFont::Medium);
    button.setIcon(SymbolImage::icon(
        symbol, parent.palette().color(QPalette::ButtonText), iconFont, parent.locale()));
    button.setIconSize(SymbolImage::size(iconFont).toSize());
    button.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

// The number of parts made so far among `parts`: where the next one goes in its line.
int madeBefore(std::initializer_list<const QWidget *> parts)
{
    // With a device but no source, {source, device} counts 1, so the state goes in at index 1,
    // after the device and before the closing stretch. Hidden parts count as well, because they
    // keep their place in the layout.
    int count = 0;
    for (const QWidget *part : parts)
        count += part != nullptr;
    return count;
}

} // namespace

// The argument is moved into m_content, which is declared before the text label and so is ready
// when that label reads it. The constructor must read m_content from there on, not `content`.
HistoryRow::HistoryRow(
    std::shared_ptr<TranscriptionRecord> record, HistoryRowContent content, QWidget *parent)
    : QWidget(parent)
    , m_record(std::move(record))
    , m_content(std::move(content))
    , time(new QLabel(this))
    , column(new QVBoxLayout)
    , text(new HistoryRecordText(m_content.text, m_content.isRightToLeft, std::nullopt, true, this))
    , captions(new QHBoxLayout)
    , actions(new QHBoxLayout)
    , more(new QToolButton(this))
{
    setObjectName(u"history.record"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);

    time->setObjectName(u"history.record.time"_s);
    time->setFont(MainPageTypography::regular11());
    time->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // A fixed width makes the texts of different rows start at the same edge, whatever the length
    // of their times.
    time->setFixedWidth(66);
    setCaptionColour(time, false);
    row->addWidget(time, 0, Qt::AlignTop);

    column->setSpacing(6);
    column->addWidget(text);
    captions->setSpacing(10);
    // The stretch stays last and pushes the captions to the leading edge; captions are inserted
    // before it by index, never appended. The actions line works the same way.
    captions->addStretch();
    column->addLayout(captions);
    actions->setSpacing(8);
    actions->addStretch();
    column->addLayout(actions);
    row->addLayout(column, 1);

    more->setObjectName(u"history.record.actions"_s);
    showLocalized(more, u"history.record.actions"_s, &QWidget::setAccessibleName);
    more->setAutoRaise(true);
    // The symbol's frame is 24 × 22; the button is as high as the symbol and its border need.
    more->setFixedWidth(24);
    more->setMinimumHeight(22);
    more->setIcon(SymbolImage::icon(u"ellipsis", palette().color(QPalette::PlaceholderText),
        MainPageTypography::systemFont(13), locale()));
    connect(more, &QToolButton::clicked, this,
        [this] { Q_EMIT menuRequested(QRect(more->mapToGlobal(QPoint(0, 0)), more->size())); });
    row->addWidget(more, 0, Qt::AlignTop);

    // With this policy Qt emits a signal in place of opening a menu, and the row passes the
    // position on in global coordinates.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { Q_EMIT menuRequested(QRect(mapToGlobal(at), QSize(0, 0))); });
    // A null previous content makes each comparison count as changed, so everything is written
    // once.
    apply(m_content, nullptr);
}

void HistoryRow::setContent(std::shared_ptr<TranscriptionRecord> record, HistoryRowContent content)
{
    // Replaced even when the content is equal, because copying reads the text from the record and
    // must use the latest one.
    m_record = std::move(record);
    if (content == m_content)
        return;
    // The old content is kept until apply() has compared it with the new one, already in
    // m_content.
    const HistoryRowContent shown = std::exchange(m_content, std::move(content));
    apply(m_content, &shown);
}

// `shown` is what the widgets display now, or null the first time. The order of the blocks
// matters: each optional caption or button counts the ones made before it to find its index.
void HistoryRow::apply(const HistoryRowContent &content, const HistoryRowContent *shown)
{
    if (!shown || shown->time != content.time)
        time->setText(content.time);
    // The row and each of its buttons say which record they act on.
    if (!shown || shown->identity != content.identity) {
        setAccessibleName(content.identity);
        more->setAccessibleDescription(content.identity);
        if (play)
            play->setAccessibleDescription(content.identity);
        if (retry)
            retry->setAccessibleDescription(content.identity);
    }

    if (content.translationCaption && !translation) {
        translation = caption(this);
        translation->setObjectName(u"history.record.translation"_s);
        // Index 0 puts the caption above the text, which was added to the column first.
        column->insertWidget(0, translation, 0, Qt::AlignLeading);
    }
    if (translation) {
        if (content.translationCaption) {
            setLabel(*translation, *content.translationCaption);
            setCaptionColour(translation, content.translationFailed);
        }
        translation->setVisible(content.translationCaption.has_value());
    }

    // Leaves an unchanged text alone, so this needs no comparison with `shown`.
    text->setPresentation(content.text, content.isRightToLeft);

    if (content.sourceApplication && !source) {
        source = new QLabel(this);
        source->setObjectName(u"history.record.source"_s);
        source->setTextFormat(Qt::PlainText);
        source->setFont(MainPageTypography::regular11());
        captions->insertWidget(0, source);
    }
    if (source) {
        source->setText(content.sourceApplication.value_or(QString()));
        setCaptionColour(source, content.captionsWarn);
        source->setVisible(content.sourceApplication.has_value());
    }
    if (content.deviceName && !device) {
        device = caption(this);
        device->setObjectName(u"history.record.device"_s);
        captions->insertWidget(madeBefore({source}), device);
    }
    if (device) {
        setLabel(*device, {content.deviceName.value_or(QString()), u"laptopcomputer"_s});
        setCaptionColour(device, content.captionsWarn);
        device->setVisible(content.deviceName.has_value());
    }
    if (content.state && !state) {
        state = caption(this);
        state->setObjectName(u"history.record.state"_s);
        captions->insertWidget(madeBefore({source, device}), state);
    }
    if (state) {
        if (content.state)
            setLabel(*state, *content.state);
        setCaptionColour(state, content.captionsWarn);
        state->setVisible(content.state.has_value());
    }

    if (content.playButton && !play) {
        play = borderlessButton(this);
        play->setObjectName(u"history.record.play"_s);
        // The action the button shows when it is pressed, not when it was made.
        connect(play, &QToolButton::clicked, this, [this] { perform(m_content.playbackAction); });
        // Set here as well as above, since the identity may not change again after the button is
        // made and the block above would then never reach it.
        play->setAccessibleDescription(content.identity);
        actions->insertWidget(0, play);
    }
    if (play) {
        // The icon is drawn anew only when the label differs. A button that comes back after being
        // hidden differs from the empty value before it, so it is refreshed too.
        if (content.playButton && (!shown || shown->playButton != content.playButton)) {
            play->setText(content.playButton->title);
            setSymbol(*play, content.playButton->symbol, *this);
        }
        play->setVisible(content.playButton.has_value());
    }
    if (content.retryButton && !retry) {
        retry = borderlessButton(this);
        retry->setObjectName(u"history.record.retry"_s);
        connect(retry, &QToolButton::clicked, this, [this] { perform(HistoryRecordAction::retry); });
        retry->setAccessibleDescription(content.identity);
        // Retry follows Play if that was ever made, at index 1, and otherwise takes index 0.
        actions->insertWidget(madeBefore({play}), retry);
    }
    if (retry) {
        retry->setText(content.retryButton.value_or(QString()));
        retry->setVisible(content.retryButton.has_value());
    }
}

// Clearing first lets one menu serve several rows in turn. The connections have the row as
// context, so they end with it, even if the menu is still open.
void HistoryRow::fillMenu(QMenu &menu)
{
    menu.clear();
    for (const HistoryRowMenuItem &item : m_content.menu) {
        QAction *action = menu.addAction(item.title);
        action->setEnabled(item.isEnabled);
        // The action is fixed when the menu is filled, unlike the play button's, which is looked
        // up at the click.
        connect(action, &QAction::triggered, this, [this, which = item.action] { perform(which); });
    }
}

// Buttons not yet made are skipped, as are controls that Tab does not reach under their focus
// policy. Hidden buttons stay in the list; Qt passes over them when Tab moves.
QList<QWidget *> HistoryRow::focusOrder() const
{
    QList<QWidget *> order;
    for (QWidget *control : std::initializer_list<QWidget *> {text, play, retry, more}) {
        if (control && (control->focusPolicy() & Qt::TabFocus))
            order.append(control);
    }
    return order;
}

void HistoryRow::perform(HistoryRecordAction action)
{
    if (action != HistoryRecordAction::copy) {
        Q_EMIT actionTriggered(action);
        return;
    }
    // A record without text leaves the clipboard as it was, since this comes before the clear.
    if (!m_record->hasText())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_record->text);
}

} // namespace Quillo
