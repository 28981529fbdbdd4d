#pragma once

#include <QLabel>

namespace Quillo {

// A text the user selects and copies with the keyboard as with the mouse: a Tab stop of its own
// (Qt's label takes the focus only from a click), which draws the focus ring inside its margins
// while it has the focus.
class SelectableText final : public QLabel
{
    Q_OBJECT

public:
    explicit SelectableText(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Quillo
