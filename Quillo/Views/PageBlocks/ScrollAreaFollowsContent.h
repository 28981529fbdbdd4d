#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QScrollArea;

namespace Quillo {

// Keeps a resizable scroll area's content at the size it asks for as it changes (texts in another
// language, rows that grow): the toolkit's area sizes its content again only when the area itself
// is resized, so a content that came to need more would stay squeezed or unscrollable. The area's
// own layout is told too.
//
// In an area that scrolls only up and down, the vertical bar shows exactly when the content is
// taller at the area's full width than the area: the toolkit keeps the bar it has while the
// content fits beside it, so the same content would otherwise show with or without it depending
// on what it showed before.
class ScrollAreaFollowsContent final : public QObject
{
    Q_OBJECT

public:
    // Lives as a child of `area`, for its content of now.
    static void keep(QScrollArea &area);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    explicit ScrollAreaFollowsContent(QScrollArea &area);

    void settleVerticalBar();

    QScrollArea &area;
    // The area's content when it was given.
    const QPointer<QWidget> content;
    const bool decidesVerticalBar;
};

} // namespace Quillo
