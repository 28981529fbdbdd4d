/*
 * Shows a shortcut as painted key caps, built once in the constructor from the shortcut's display
 * names. Each cap is a label that paints its own background and then lets QLabel draw the text.
 * KeyCapFlow places the caps and narrows one only when it is wider than the whole row.
 */
#include "Shortcuts/ShortcutSettings/ShortcutKeyCaps.h"

#include "Shortcuts/ShortcutSettings/KeyCapFlow.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/SingleAccessibleElement.h"

#include <QLabel>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// One key: its name on a faintly filled, outlined rounded rectangle.
class KeyCap final : public QLabel
{
public:
    KeyCap(const QString &name, QWidget *parent) : QLabel(name, parent)
    {
        setObjectName(u"shortcut.key-cap"_s);
        setTextFormat(Qt::PlainText);
        setFont(MainPageTypography::medium13());
        setWordWrap(true);
        setContentsMargins(8, 7, 8, 7);
        setAlignment(Qt::AlignCenter);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // Measures the name on one line: with word wrap on, QLabel could propose a narrower size
        // of several lines.
        return fontMetrics().size(Qt::TextSingleLine, text()).grownBy(contentsMargins());
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // The inner block ends this painter before QLabel::paintEvent() opens its own, because
            // a widget can have only one active painter at a time.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QColor fill = palette().color(QPalette::WindowText);
            QColor outline = fill;
            fill.setAlphaF(0.035f);
            outline.setAlphaF(0.18f);
            painter.setPen(QPen(outline, 1));
            painter.setBrush(fill);
            // Moving the edges in by half a pixel puts the 1-pixel outline on whole pixels, so it
            // is neither blurred nor cut off.
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        }
        QLabel::paintEvent(event);
    }
};

} // namespace

ShortcutKeyCaps::ShortcutKeyCaps(const GlobalShortcut &shortcut, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"shortcut.key-caps"_s);
    setLayoutDirection(Qt::LeftToRight);
    const QStringList names = shortcut.displayComponents();
    // The group speaks for its caps.
    setAccessibleName(names.join(u" + "_s));
    markAsSingleAccessibleElement(*this);
    auto *flow = new KeyCapFlow(spacing, this);
    for (const QString &name : names)
        flow->addWidget(new KeyCap(name, this));
}

} // namespace Quillo
