/*
 * Turns the leading side into a fixed left or right alignment for a label, and does so again when
 * its layout direction changes. The helper object is the label's child, so it needs no other
 * owner.
 */
#include "Views/PageBlocks/LeadingTextAlignment.h"

#include <QEvent>
#include <QLabel>
#include <QStyle>

namespace Quillo {

namespace {

class LeadingTextAlignment final : public QObject
{
public:
    LeadingTextAlignment(QLabel &label, Qt::Alignment vertical)
        : QObject(&label), label(label), vertical(vertical)
    {
        align();
        label.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &label && event->type() == QEvent::LayoutDirectionChange)
            align();
        // The event is only observed; the label still handles it.
        return false;
    }

private:
    void align()
    {
        // visualAlignment also adds AlignAbsolute, which keeps the side from being flipped again
        // for right-to-left text.
        label.setAlignment(
            QStyle::visualAlignment(label.layoutDirection(), vertical | Qt::AlignLeading));
    }

    QLabel &label;
    const Qt::Alignment vertical;
};

} // namespace

void keepTextOnLeadingSide(QLabel &label, Qt::Alignment vertical)
{
    new LeadingTextAlignment(label, vertical);
}

} // namespace Quillo
