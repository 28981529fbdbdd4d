#pragma once

#include "Ask/SafeMarkdownText.h"

#include <QPlainTextEdit>

namespace Quillo {

// A long text of an Ask answer in a box of its own that scrolls, so that its lines are laid out
// only as they come into view: selectable and read-only, with the character formats of
// SafeMarkdownTextView (emphasis, strong emphasis, inline code, links), its lines in blocks of 64,
// and its links reported when clicked. It loads no resource.
class SafeMarkdownLongTextView final : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int boxHeight = 320;

    SafeMarkdownLongTextView(
        const SafeMarkdownText &text, const QFont &font, QWidget *parent = nullptr);

Q_SIGNALS:
    void linkClicked(const QUrl &url);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The link the left button went down on.
    QString pressedLink;
};

} // namespace Quillo
