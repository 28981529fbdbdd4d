#pragma once

#include "History/HistoryPage/HistoryRecordTextPresentation.h"

#include <QLabel>

#include <optional>

namespace Quillo {

// The text block of a history entry, across the full width: a transcript verbatim in the body
// font, or "history.record.no_text" in orange. Right-to-left text is laid out right to left and
// sits at the trailing edge of the page, any other at its leading edge, the edges as the
// interface language's direction places them (a right-to-left text sits at the right of an
// English page, at the left of an Arabic one). At most `lineLimit` lines when given; selectable
// only when allowed and a transcript is shown.
class HistoryRecordText final : public QLabel
{
    Q_OBJECT

public:
    HistoryRecordText(const HistoryRecordTextPresentation &presentation, bool isRTL,
        std::optional<int> lineLimit, bool allowsSelection, QWidget *parent = nullptr);

    // Shows another text; the same one is left as it is, with its selection.
    void setPresentation(const HistoryRecordTextPresentation &presentation, bool isRTL);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void align();
    void display(const HistoryRecordTextPresentation &presentation, bool isRTL);

    std::optional<int> lineLimit;
    bool allowsSelection;
    HistoryRecordTextPresentation presentation;
    bool isRTL = false;
};

} // namespace Quillo
