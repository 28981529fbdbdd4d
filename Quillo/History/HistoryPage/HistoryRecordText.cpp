/*
 * Draws one history text in a plain-text label that knows two directions: the text's own, set as
 * the label's layout direction, and the page's, read from the parent widget. Construction, a new
 * presentation and a change of the interface language go through display(), which stores the
 * state, aligns the label and then fills it. A change of the parent's direction needs align()
 * alone. The optional line limit touches neither text nor alignment; it only caps the heights
 * reported to the layout.
 */
#include "History/HistoryPage/HistoryRecordText.h"

#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"

#include <QEvent>
#include <QGuiApplication>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Quillo {

HistoryRecordText::HistoryRecordText(const HistoryRecordTextPresentation &presentation, bool isRTL,
    std::optional<int> lineLimit, bool allowsSelection, QWidget *parent)
    : QLabel(parent), lineLimit(lineLimit), allowsSelection(allowsSelection)
{
    // Dictated text is shown as typed characters, so markup in it, such as "<b>", is not
    // interpreted.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The text keeps its own direction; the page's follows the interface language.
    if (parent)
        parent->installEventFilter(this);
    // Called directly rather than through setPresentation(): a left-to-right missing text equals
    // the members' initial state and would be skipped as unchanged, leaving the label empty.
    display(presentation, isRTL);
    // The line said in place of a missing text follows the interface language.
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this, [this] {
        if (!this->presentation.transcript)
            display(this->presentation, this->isRTL);
    });
}

bool HistoryRecordText::eventFilter(QObject *watched, QEvent *event)
{
    // The label has a direction set on it, so it does not inherit the parent's and would not
    // notice this change by itself. The event is only observed and still reaches the parent.
    if (watched == parentWidget() && event->type() == QEvent::LayoutDirectionChange)
        align();
    return QLabel::eventFilter(watched, event);
}

void HistoryRecordText::align()
{
    // Trailing for a right-to-left text, else leading, as the page's direction sees the edges;
    // written as the absolute edge, because the label's own direction is the text's.
    const Qt::LayoutDirection page
        = parentWidget() ? parentWidget()->layoutDirection() : QGuiApplication::layoutDirection();
    // Right when exactly one of text and page runs right to left: Arabic in an English page gives
    // true, Arabic in an Arabic page false, English in an Arabic page true. Without AlignAbsolute
    // Qt would mirror the edge again for a right-to-left label.
    const bool right = isRTL != (page == Qt::RightToLeft);
    setAlignment(Qt::AlignTop | Qt::AlignAbsolute | (right ? Qt::AlignRight : Qt::AlignLeft));
}

void HistoryRecordText::setPresentation(
    const HistoryRecordTextPresentation &newPresentation, bool newIsRTL)
{
    // Setting a label's text again would drop the reader's selection, hence the early return.
    if (newPresentation == presentation && newIsRTL == isRTL)
        return;
    display(newPresentation, newIsRTL);
}

void HistoryRecordText::display(const HistoryRecordTextPresentation &newPresentation, bool newIsRTL)
{
    presentation = newPresentation;
    isRTL = newIsRTL;
    setLayoutDirection(isRTL ? Qt::RightToLeft : Qt::LeftToRight);
    align();
    // Both branches set the name, font and interaction, since one label can pass from a transcript
    // to the missing-text line and back.
    if (presentation.transcript) {
        setObjectName(u"history.record.transcript"_s);
        setText(*presentation.transcript);
        setFont(MainPageTypography::body());
        setStyleSheet(QString());
        setTextInteractionFlags(allowsSelection
                ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                : Qt::NoTextInteraction);
    } else {
        setObjectName(u"history.record.no_text"_s);
        setText(L10n::string(u"history.record.no_text"));
        setFont(MainPageTypography::medium13());
        setMainPageForeground(*this, mainPageWarningColor());
        setTextInteractionFlags(Qt::NoTextInteraction);
    }
    setAccessibleName(text());
}

int HistoryRecordText::heightForWidth(int width) const
{
    // With a limit of 3 and a line spacing of 16, a text needing 80 reports 48, and one needing 32
    // keeps 32.
    const int full = QLabel::heightForWidth(width);
    if (!lineLimit)
        return full;
    const QFontMetrics metrics(font());
    return std::min(full, *lineLimit * metrics.lineSpacing());
}

QSize HistoryRecordText::sizeHint() const
{
    const QSize natural = QLabel::sizeHint();
    // The height is asked for again at the natural width so that the line limit holds here too.
    return {natural.width(), heightForWidth(natural.width())};
}

QSize HistoryRecordText::minimumSizeHint() const
{
    // Width 0 lets the layout narrow the label freely, as the text wraps; one line of height
    // always remains.
    return {0, QFontMetrics(font()).lineSpacing()};
}

} // namespace Quillo
