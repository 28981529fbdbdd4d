#pragma once

#include <QWidget>

namespace Quillo {

// The account's initials, exactly as published, in white on a round brand-blue gradient.
// Hidden from accessibility: the row or header around it carries the label.
class AccountInitialsAvatar final : public QWidget
{
    Q_OBJECT

public:
    AccountInitialsAvatar(int size, int fontSize, QWidget *parent = nullptr);

    void setInitials(const QString &initials);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString initials;
    int fontSize;
};

} // namespace Quillo
