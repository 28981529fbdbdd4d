#pragma once

#include <QLabel>

namespace Quillo {

// A plain text on one line on the leading side, shortened with an ellipsis where `mode` says
// when it does not fit; the whole text stays the label's text.
class ElidedTextLabel final : public QLabel
{
    Q_OBJECT

public:
    ElidedTextLabel(const QString &text, Qt::TextElideMode mode, QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::TextElideMode mode;
};

} // namespace Quillo
