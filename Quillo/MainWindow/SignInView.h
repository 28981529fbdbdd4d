#pragma once

#include "Backend/QuilloAuthenticationMethod.h"
#include "Views/PageBlocks/PanelShadow.h"
#include "Views/PageBlocks/ParkedFocus.h"

#include <QUrl>
#include <QWidget>

#include <array>
#include <optional>

class QAbstractButton;
class QLabel;

namespace Quillo {

class AppModel;
class AuthenticationMethodButton;
class URLOpening;

// The screen the main window shows while nobody counts as signed in: the brand, a welcome, the
// three ways to sign in through the browser, the progress of a sign-in or of the restore at
// launch, the last failure, and links to the terms and privacy pages. It keeps no state: all it
// shows follows the account session's values and the model's settings message.
class SignInView final : public QWidget
{
    Q_OBJECT

public:
    // `website`: the product's website, whose "/terms" and "/privacy" pages the links open.
    SignInView(AppModel &model, URLOpening &browser, QUrl website, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void localize();
    void refresh();
    void fitCard();
    void focusFirstMethod();

    AppModel &model;
    URLOpening &browser;
    QUrl website;
    QWidget *card;
    // Painted beneath the card by this view.
    PanelShadow cardShadow;
    QLabel *title;
    QLabel *detail;
    QWidget *restoring;
    QLabel *restoringText;
    QWidget *methods;
    std::array<AuthenticationMethodButton *, 3> methodButtons {};
    // On the methods, named by the welcome, while a sign-in disables them.
    std::optional<ParkedFocus> parkedFocus;
    QLabel *openingLine;
    QWidget *waitingLine;
    QLabel *waitingText;
    QLabel *failureLine;
    QLabel *privacyNote;
    QAbstractButton *termsLink;
    QAbstractButton *privacyLink;
};

} // namespace Quillo
