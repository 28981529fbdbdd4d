#pragma once

#include <QAbstractButton>

class QLabel;

namespace Quillo {

// The label of a disclosure group: a disclosure triangle and a title that wraps, which open and
// close the group's content on a click or Space. Screen readers meet it as a button that is
// expanded or collapsed. The owner shows or hides the content on expandedChanged.
class DisclosureButton final : public QAbstractButton
{
    Q_OBJECT

public:
    DisclosureButton(const QFont &font, QWidget *parent = nullptr);

    bool isExpanded() const { return expanded; }
    void setExpanded(bool expanded);
    // The title, shown and read out.
    void setTitle(const QString &title);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void expandedChanged(bool expanded);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *label;
    bool expanded = false;
};

// Makes screen readers meet `toggle`, a checkable button of ours that opens and closes a group, as
// a disclosure: a button that is expanded while checked and collapsed otherwise.
void markAsDisclosure(QAbstractButton &toggle);

} // namespace Quillo
