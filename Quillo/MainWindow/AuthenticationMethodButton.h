#pragma once

#include <QAbstractButton>

class QTimer;

namespace Quillo {

// One sign-in method on the sign-in screen: its symbol and title (already localized), and at the
// trailing end an arrow, or a spinner while this method's sign-in is being opened. The prominent
// button is filled with the brand gradient.
class AuthenticationMethodButton final : public QAbstractButton
{
    Q_OBJECT

public:
    AuthenticationMethodButton(
        const QString &title, const QString &symbol, bool prominent, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    bool isLoading() const { return loading; }
    void setLoading(bool loading);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString symbol;
    bool prominent;
    bool loading = false;
    // Turns the spinner; runs only while loading.
    QTimer *spinner;
    int spinnerStep = 0;
};

} // namespace Quillo
