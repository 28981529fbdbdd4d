/*
 * Shows one transcript result as a card of fixed width, with buttons to copy it, to copy and
 * close, and to close. `presentation` is the lasting source: relocalize derives `shown` from it
 * and writes the labels, then showState adds what the copy attempts left in `state`, arranges the
 * buttons and has the layout measured. A copy changes only `state` and so goes straight to
 * showState, while a new language or a late history result passes through relocalize. Both paths
 * end in contentChanged, emitted once the new layout is in force.
 */
#include "Panels/TranscriptResultView.h"

#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Panels/PanelButton.h"
#include "Panels/PanelText.h"
#include "Panels/VoiceBarSurface.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/QuilloTextLabel.h"
#include "Views/PageBlocks/SymbolImage.h"
#include "Views/WindowScope/SidebarFocusAppearance.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

constexpr int padding = 18;
constexpr int spacing = 10;
// Keeps the centred title clear of the close button: the button covers 8 to 36 from the card's
// edge, and the title row starts at 18 + 22 = 40.
constexpr int titlePadding = 22;
constexpr int closeInset = 8;
constexpr int closeSize = 28;
constexpr qreal cornerRadius = 9;
// Used for both measuring and painting, so the height reserved matches the lines drawn.
constexpr int resultLines = 2;

QLabel *columnLabel(const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    // Plain text, so that markup characters in a message appear as they are and are not
    // interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    PanelText::setColour(*label, colour);
    return label;
}

// The "xmark" in the top-trailing corner; clickable over its whole square.
class CloseButton final : public QAbstractButton
{
public:
    explicit CloseButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(closeSize, closeSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        static const QFont font = MainPageTypography::systemFont(14, QFont::DemiBold);
        QPainter painter(this);
        SymbolImage::draw(
            painter, u"xmark", QRectF(rect()), VoiceBarSurface::white(0.50), font, locale());
        SidebarFocusAppearance::draw(painter, *this);
    }
};

} // namespace

// The result text: at most two lines, the second ending in an ellipsis when the text goes on.
class TranscriptResultView::ClampedText final : public QWidget
{
public:
    explicit ClampedText(QWidget *parent) : QWidget(parent)
    {
        setFont(MainPageTypography::regular14());
        // The fixed vertical policy with height-for-width makes the layout ask for the height at
        // the actual width and not stretch the text beyond it.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setText(const QString &newText, Qt::Alignment newAlignment)
    {
        text = newText;
        alignment = newAlignment;
        // Assistive tools get the whole text, including what the two-line limit cuts off on
        // screen.
        setAccessibleName(text);
        updateGeometry();
        update();
    }

    bool hasHeightForWidth() const override { return true; }
    // Breaks the text at `width` and stops counting at the limit: a text of five lines counts as
    // two and takes two line spacings. At least one line is reserved, whatever the text.
    int heightForWidth(int width) const override
    {
        QTextLayout layout(text, font());
        int lines = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid() && lines < resultLines;
             line = layout.createLine()) {
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
        return std::max(lines, 1) * QFontMetrics(font()).lineSpacing();
    }
    QSize sizeHint() const override
    {
        // The height is measured at the width the column leaves for the text, the card's less 18
        // on each side.
        return {
            TranscriptResultView::width, heightForWidth(TranscriptResultView::width - 2 * padding)};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Leading and trailing are those of the interface's direction, not the application's.
        painter.setLayoutDirection(layoutDirection());
        PanelText::draw(painter, QRectF(rect()), text, font(), VoiceBarSurface::white(0.82),
            resultLines, alignment | Qt::AlignTop);
    }

private:
    QString text;
    Qt::Alignment alignment = Qt::AlignLeading;
};

TranscriptResultView::TranscriptResultView(const TranscriptResultPresentation &presentation,
    std::function<bool()> onCopy, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , presentation(presentation)
    , onCopy(std::move(onCopy))
    , onClose(std::move(onClose))
    , title(new QuilloTextLabel(QString(), QString(),
          MainPageTypography::systemFont(16, QFont::DemiBold), MainPageTypography::systemFont(15),
          this))
    , targetLabel(columnLabel(MainPageTypography::regular11(), VoiceBarSurface::white(0.70), this))
    , notInsertedHeading(columnLabel(MainPageTypography::semibold11(), PanelText::orange(), this))
    , notInsertedReason(
          columnLabel(MainPageTypography::regular11(), VoiceBarSurface::white(0.80), this))
    , resultText(new ClampedText(this))
    , historyNotSaved(columnLabel(MainPageTypography::regular11(), PanelText::orange(), this))
    , buttonRow(new QBoxLayout(QBoxLayout::LeftToRight))
    , copyButton(new PanelButton(VoiceBarSurface::white(0.14), this))
    , copyAndCloseButton(new PanelButton(VoiceBarSurface::white(0.22), this))
    , copyFailed(columnLabel(MainPageTypography::regular11(), PanelText::orange(), this))
    , closeButton(new CloseButton(this))
{
    // `width` is the class's constant here and in the arithmetic below, not QWidget's width().
    setFixedWidth(width);
    PanelText::setColour(*title, VoiceBarSurface::white(0.94));
    title->setTitleAlignment(Qt::AlignHCenter);
    copyButton->setObjectName(u"transcript_result.copy"_s);
    copyAndCloseButton->setObjectName(u"transcript_result.copy_and_close"_s);
    closeButton->setObjectName(u"transcript_result.close"_s);
    historyNotSaved->setObjectName(u"transcript_result.history_not_saved"_s);
    resultText->setObjectName(u"transcript_result.text"_s);
    // The failure message keeps its room while hidden, so a failed copy reveals it without
    // shifting the rows above.
    QSizePolicy keepsItsLine = copyFailed->sizePolicy();
    keepsItsLine.setRetainSizeWhenHidden(true);
    copyFailed->setSizePolicy(keepsItsLine);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    // With its counterpart at the end of the column, this centres the rows vertically when the
    // card is taller than they need.
    column->addStretch();
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(titlePadding, 0, titlePadding, 0);
    titleRow->addWidget(title, 0, Qt::AlignHCenter);
    column->addLayout(titleRow);
    column->addWidget(targetLabel);
    column->addWidget(notInsertedHeading);
    column->addWidget(notInsertedReason);
    column->addWidget(resultText);
    column->addWidget(historyNotSaved);
    buttonRow->setSpacing(8);
    buttonRow->addWidget(copyButton, 0, Qt::AlignHCenter);
    buttonRow->addWidget(copyAndCloseButton, 0, Qt::AlignHCenter);
    auto *centredButtons = new QHBoxLayout;
    centredButtons->addStretch();
    centredButtons->addLayout(buttonRow);
    centredButtons->addStretch();
    column->addLayout(centredButtons);
    column->addWidget(copyFailed);
    column->addStretch();

    connect(copyButton, &QAbstractButton::clicked, this, [this] { copyResult(false); });
    connect(copyAndCloseButton, &QAbstractButton::clicked, this, [this] { copyResult(true); });
    connect(closeButton, &QAbstractButton::clicked, this, &TranscriptResultView::requestClose);
    // Qt reports the main Return key and the keypad's Enter as different keys; both copy and leave
    // the card open.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter})
        connect(
            new QShortcut(key, this), &QShortcut::activated, this, [this] { copyResult(false); });
    connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, this,
        &TranscriptResultView::requestClose);
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &TranscriptResultView::relocalize);
    // Comes last, because it writes to all the labels and activates the layout, which must be
    // complete by then.
    relocalize();
}

// `onClose` can run inside this call, and showState still uses the view afterwards, so closing
// must not destroy the view before control returns here.
void TranscriptResultView::copyResult(bool thenClose)
{
    state.copyResult(thenClose, onCopy, onClose);
    showState();
}

// Takes the first save result for the session shown and returns true. A result for another
// session, or one arriving after the outcome is known, changes nothing and returns false.
bool TranscriptResultView::settleHistorySave(const QUuid &sessionID, HistorySaveResult saved)
{
    if (presentation.historySaveResult || presentation.sessionID != sessionID)
        return false;
    presentation.historySaveResult = saved;
    relocalize();
    return true;
}

void TranscriptResultView::requestClose()
{
    onClose();
}

// Rebuilds every text from `presentation` in the current language. `state` is left alone, so a
// card already copied from still says so after a language change.
void TranscriptResultView::relocalize()
{
    shown = TranscriptResultContent::of(presentation);
    title->setTitle(shown.title);
    title->setSystemImage(shown.titleSymbol);
    // Unlike the copy failure message, the optional rows give up their room when hidden, and the
    // card can shrink.
    targetLabel->setVisible(shown.targetLabel.has_value());
    targetLabel->setText(shown.targetLabel.value_or(QString()));
    notInsertedHeading->setVisible(shown.notInsertedReason.has_value());
    notInsertedReason->setVisible(shown.notInsertedReason.has_value());
    notInsertedHeading->setText(L10n::string(u"transcript_result.not_inserted"));
    notInsertedReason->setText(shown.notInsertedReason.value_or(QString()));
    resultText->setText(shown.quotedText, shown.rightToLeft ? Qt::AlignTrailing : Qt::AlignLeading);
    historyNotSaved->setVisible(shown.historyNotSaved);
    historyNotSaved->setText(L10n::string(u"transcript_result.history_not_saved"));
    copyFailed->setText(L10n::string(u"transcript_result.copy_failed"));
    const QString closeText = L10n::string(u"common.close");
    closeButton->setToolTip(closeText);
    closeButton->setAccessibleName(closeText);
    showState();
}

// The order matters: the button texts come first because arrangeButtons measures them, and
// remeasure comes last because the arrangement changes the height.
void TranscriptResultView::showState()
{
    copyButton->setText(shown.copyTitle(state.copied));
    copyAndCloseButton->setText(shown.copyAndCloseTitle());
    // Only this button is greyed out while closing; a press of the plain copy button is ignored by
    // the copy state itself.
    copyAndCloseButton->setEnabled(!state.closing);
    copyFailed->setVisible(state.copyFailed);
    arrangeButtons();
    remeasure();
}

// Every row measures its texts anew, now rather than on the next turn of the event loop: Qt
// keeps the sizes a layout took from a widget until the widget says they changed, which a label
// does not do when only its direction does.
void TranscriptResultView::remeasure()
{
    for (QWidget *child : findChildren<QWidget *>())
        child->updateGeometry();
    // activate() does nothing for a layout that is not marked as changed, hence the invalidation
    // before it.
    layout()->invalidate();
    layout()->activate();
    Q_EMIT contentChanged();
}

// Puts the buttons side by side if both fit in the column, otherwise one above the other. Buttons
// 120 and 150 wide need 120 + 8 + 150 = 278; a column of exactly that width still takes them in a
// row.
void TranscriptResultView::arrangeButtons()
{
    const int room = width - 2 * padding;
    const bool fits = copyButton->sizeHint().width() + buttonRow->spacing()
            + copyAndCloseButton->sizeHint().width()
        <= room;
    buttonRow->setDirection(fits ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    copyButton->updateGeometry();
    copyAndCloseButton->updateGeometry();
}

void TranscriptResultView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The window's scope switches the locale and direction of a new language after the texts
    // were looked up, or before: the card is measured again either way.
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::LocaleChange) {
        // The layout mirrors its own rows, but the close button belongs to no layout and has to be
        // moved by hand.
        placeCloseButton();
        remeasure();
    }
}

// Qt delivers a resize event before a widget is first shown, so this also gives the close button
// its initial place.
void TranscriptResultView::resizeEvent(QResizeEvent *)
{
    placeCloseButton();
}

// In the top-trailing corner.
void TranscriptResultView::placeCloseButton()
{
    // move() takes plain left-based coordinates that Qt does not mirror. Left to right, x is
    // `width` - 8 - 28, which leaves 8 beyond the button; right to left, x is 8.
    const int x
        = layoutDirection() == Qt::RightToLeft ? closeInset : width - closeInset - closeSize;
    closeButton->move(x, closeInset);
    // Keeps the button above its siblings, so that none overlapping the corner covers it or takes
    // its clicks.
    closeButton->raise();
}

void TranscriptResultView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.075f, 0.069f, 0.069f));
    painter.drawRoundedRect(card, cornerRadius, cornerRadius);
    painter.setPen(QPen(VoiceBarSurface::white(0.28), 0.75));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the path, so the outline is inset by half its width, 0.75 / 2 = 0.375;
    // otherwise its outer half would be clipped at the widget's edge.
    painter.drawRoundedRect(
        card.adjusted(0.375, 0.375, -0.375, -0.375), cornerRadius, cornerRadius);
}

} // namespace Quillo
