#include "Settings/AccountDeletion/AccountDeletionPages.h"

#include "Localization/L10n.h"
#include "Settings/AccountDeletion/DeletionCodeValidator.h"
#include "Views/Brand/BrandColors.h"
#include "Views/PageBlocks/AccessibleHeading.h"
#include "Views/PageBlocks/ActivityIndicator.h"
#include "Views/PageBlocks/Divider.h"
#include "Views/PageBlocks/FocusedControlInView.h"
#include "Views/PageBlocks/LeadingTextAlignment.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageButtonStyle.h"
#include "Views/PageBlocks/PageText.h"
#include "Views/PageBlocks/QuilloTextLabel.h"
#include "Views/PageBlocks/SymbolView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

QString text(const char16_t *key)
{
    return L10n::string(QStringView(key));
}

// A button that no key is given to, never the dialog's default: Return presses it only while it
// has the focus.
QPushButton *button(const char16_t *key, QWidget *parent)
{
    auto *pushButton = new QPushButton(text(key), parent);
    pushButton->setAutoDefault(false);
    return pushButton;
}

// The frame of the notice, verification and success pages: the content scrolling above a
// divider, the buttons in a row under it.
QWidget *framedPage(QWidget *content, QHBoxLayout *buttons, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    FocusedControlInView::keep(*scroll);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(scroll, 1);
    column->addWidget(makeDivider(Qt::Horizontal, page));
    buttons->setContentsMargins(18, 18, 18, 18);
    column->addLayout(buttons);
    return page;
}

// The column of a framed page's content, `margin` from every edge and its items 18 apart.
QVBoxLayout *contentColumn(QWidget *content, int margin)
{
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(18);
    return column;
}

QHBoxLayout *header(const char16_t *symbol, const QColor &colour, const char16_t *title)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *icon = new SymbolView(
        QString::fromUtf16(symbol), MainPageTypography::systemFont(26, QFont::DemiBold));
    setMainPageForeground(*icon, colour);
    auto *heading = makeLeadingPageText(
        text(title), MainPageTypography::semibold22(), false, Qt::AlignVCenter, nullptr);
    markAsAccessibleHeading(*heading, text(title));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addWidget(heading, 1);
    return row;
}

QHBoxLayout *noticeRow(const char16_t *symbol, const char16_t *key)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *icon = new SymbolView(
        QString::fromUtf16(symbol), MainPageTypography::systemFont(13, QFont::DemiBold));
    icon->setForegroundRole(QPalette::PlaceholderText);
    icon->setFixedWidth(18);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(makeLeadingPageText(
                       text(key), MainPageTypography::regular14(), false, Qt::AlignTop, nullptr),
        1);
    return row;
}

QuilloTextLabel *errorLine(QWidget *parent)
{
    auto *line = new QuilloTextLabel(QString(), u"exclamationmark.circle.fill"_s,
        MainPageTypography::regular11(), MainPageTypography::systemFont(10), parent);
    line->setObjectName(u"account.deletion.error"_s);
    setMainPageForeground(*line, mainPageWarningColor());
    return line;
}

void showError(QuilloTextLabel &line, const std::optional<QString> &error)
{
    line.setTitle(error.value_or(QString()));
    line.setVisible(error.has_value());
}

// The provider's notice of the success page: orange at 10 % behind it, in a rounded rectangle.
class AppleNotice final : public QWidget
{
public:
    AppleNotice(QuilloTextLabel *label, QWidget *parent) : QWidget(parent)
    {
        label->setParent(this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(14, 14, 14, 14);
        layout->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = mainPageWarningColor();
        fill.setAlphaF(0.1f);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(shape, fill);
    }
};

} // namespace

AccountDeletionPages::AccountDeletionPages(QWidget *parent) : QStackedWidget(parent)
{
    empty = new QWidget(this);
    addWidget(empty);
    notice = makeNoticePage();
    verification = makeVerificationPage();
    deleting = makeDeletingPage();
    success = makeSuccessPage();
    for (QWidget *page : {notice, verification, deleting, success})
        addWidget(page);
}

void AccountDeletionPages::changeEvent(QEvent *event)
{
    QStackedWidget::changeEvent(event);
    if (event->type() != QEvent::LayoutDirectionChange)
        return;
    const Qt::Alignment leading
        = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeading | Qt::AlignVCenter);
    for (QuilloTextLabel *label : std::as_const(leadingTitles))
        label->setTitleAlignment(leading);
}

QPushButton *AccountDeletionPages::makeCancelButton(QWidget *parent)
{
    QPushButton *cancel = button(u"common.cancel", parent);
    cancel->setObjectName(u"account.deletion.cancel"_s);
    connect(cancel, &QPushButton::clicked, this, &AccountDeletionPages::cancelClicked);
    return cancel;
}

QWidget *AccountDeletionPages::makeNoticePage()
{
    auto *content = new QWidget;
    QVBoxLayout *column = contentColumn(content, 24);
    column->addLayout(header(u"trash.circle.fill", Qt::red, u"account.deletion.title"));
    column->addLayout(
        noticeRow(u"exclamationmark.triangle.fill", u"account.deletion.notice.irreversible"));
    column->addLayout(
        noticeRow(u"externaldrive.badge.xmark", u"account.deletion.notice.cloud_data"));
    column->addLayout(noticeRow(u"lock.shield", u"account.deletion.notice.audit"));
    column->addLayout(noticeRow(u"macbook", u"account.deletion.notice.local_history"));
    noticeError = errorLine(content);
    leadingTitles.append(noticeError);
    column->addWidget(noticeError);
    column->addStretch();

    auto *buttons = new QHBoxLayout;
    noticeCancel = makeCancelButton(nullptr);
    sendCode = button(u"account.deletion.send_code", nullptr);
    sendCode->setObjectName(u"account.deletion.send-code"_s);
    styleProminentButton(*sendCode);
    // While the request runs the button keeps its width and shows the indicator alone.
    sendCode->setMinimumWidth(sendCode->sizeHint().width());
    sendProgress = new ActivityIndicator(12, sendCode);
    auto *progressLayout = new QHBoxLayout(sendCode);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->addWidget(sendProgress, 0, Qt::AlignCenter);
    connect(sendCode, &QPushButton::clicked, this, &AccountDeletionPages::sendCodeClicked);
    buttons->addWidget(noticeCancel);
    buttons->addStretch();
    buttons->addWidget(sendCode);
    return framedPage(content, buttons, this);
}

QWidget *AccountDeletionPages::makeVerificationPage()
{
    auto *content = new QWidget;
    QVBoxLayout *column = contentColumn(content, 24);
    column->addLayout(header(u"envelope.fill", brandBlue(), u"account.deletion.verify.title"));
    sentLine = makeLeadingPageText(
        QString(), MainPageTypography::regular14(), true, Qt::AlignVCenter, content);
    column->addWidget(sentLine);

    auto *codeSection = new QVBoxLayout;
    codeSection->setSpacing(8);
    codeSection->addWidget(makeLeadingPageText(text(u"account.deletion.verify.code"),
        MainPageTypography::semibold14(), false, Qt::AlignVCenter, content));
    code = new QLineEdit(content);
    code->setObjectName(u"account.deletion.code"_s);
    code->setPlaceholderText(text(u"account.deletion.verify.placeholder"));
    code->setAccessibleName(text(u"account.deletion.verify.code"));
    QFont monospaced = MainPageTypography::systemFont(16);
    monospaced.setFamilies({u"DejaVu Sans Mono"_s, u"monospace"_s});
    monospaced.setStyleHint(QFont::Monospace);
    code->setFont(monospaced);
    code->setMaximumWidth(240);
    code->setValidator(new DeletionCodeValidator(code));
    connect(code, &QLineEdit::returnPressed, this, &AccountDeletionPages::codeSubmitted);
    codeSection->addWidget(code);
    codeSection->addWidget(makeLeadingPageText(text(u"account.deletion.verify.expiry"),
        MainPageTypography::regular11(), true, Qt::AlignVCenter, content));
    column->addLayout(codeSection);

    auto *resendRow = new QHBoxLayout;
    resendRow->setSpacing(8);
    resend = button(u"account.deletion.verify.resend", content);
    resend->setObjectName(u"account.deletion.resend"_s);
    stylePlainButton(*resend, brandBlue());
    resend->setFont(MainPageTypography::regular11());
    connect(resend, &QPushButton::clicked, this, &AccountDeletionPages::resendClicked);
    resendCountdown = makeLeadingPageText(
        QString(), MainPageTypography::regular11(), true, Qt::AlignVCenter, content);
    resendCountdown->setObjectName(u"account.deletion.resend-countdown"_s);
    resendSending = new QWidget(content);
    auto *sending = new QHBoxLayout(resendSending);
    sending->setContentsMargins(0, 0, 0, 0);
    sending->setSpacing(8);
    sending->addWidget(new ActivityIndicator(12, resendSending));
    sending->addWidget(makeLeadingPageText(text(u"account.deletion.sending"),
                           MainPageTypography::regular11(), true, Qt::AlignVCenter, resendSending),
        1);
    resendRow->addWidget(resend);
    resendRow->addWidget(resendCountdown, 1);
    resendRow->addWidget(resendSending, 1);
    column->addLayout(resendRow);
    verificationError = errorLine(content);
    leadingTitles.append(verificationError);
    column->addWidget(verificationError);
    column->addStretch();

    auto *buttons = new QHBoxLayout;
    verificationCancel = makeCancelButton(nullptr);
    deleteButton = button(u"account.deletion.delete", nullptr);
    deleteButton->setObjectName(u"account.deletion.confirm"_s);
    styleProminentButton(*deleteButton, Qt::red);
    connect(deleteButton, &QPushButton::clicked, this, &AccountDeletionPages::deleteClicked);
    buttons->addWidget(verificationCancel);
    buttons->addStretch();
    buttons->addWidget(deleteButton);
    return framedPage(content, buttons, this);
}

QWidget *AccountDeletionPages::makeDeletingPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(u"account.deletion.deleting"_s);
    page->setAccessibleName(
        text(u"account.deletion.deleting") + u"\n"_s + text(u"account.deletion.deleting_detail"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(36, 36, 36, 36);
    column->setSpacing(18);
    column->addStretch();
    column->addWidget(new ActivityIndicator(32, page), 0, Qt::AlignHCenter);
    auto *title = makePageText(
        text(u"account.deletion.deleting"), MainPageTypography::semibold22(), false, page);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *detail = makePageText(
        text(u"account.deletion.deleting_detail"), MainPageTypography::regular13(), true, page);
    detail->setAlignment(Qt::AlignCenter);
    column->addWidget(detail);
    column->addStretch();
    return page;
}

QWidget *AccountDeletionPages::makeSuccessPage()
{
    auto *content = new QWidget;
    QVBoxLayout *column = contentColumn(content, 28);
    auto *symbol = new SymbolView(
        u"checkmark.circle.fill"_s, MainPageTypography::systemFont(42, QFont::DemiBold), content);
    setMainPageForeground(*symbol, brandGreen());
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    auto *title = makePageText(
        text(u"account.deletion.success.title"), MainPageTypography::semibold22(), false, content);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *detail = makePageText(
        text(u"account.deletion.success.detail"), MainPageTypography::regular13(), true, content);
    detail->setAlignment(Qt::AlignCenter);
    column->addWidget(detail);
    auto *appleLabel = new QuilloTextLabel(text(u"account.deletion.success.apple"), u"apple.logo"_s,
        MainPageTypography::regular13(), MainPageTypography::systemFont(12));
    leadingTitles.append(appleLabel);
    appleNotice = new AppleNotice(appleLabel, content);
    column->addWidget(appleNotice);
    column->addStretch();

    auto *buttons = new QHBoxLayout;
    auto *done = new QPushButton(text(u"account.deletion.done"));
    done->setObjectName(u"account.deletion.done"_s);
    done->setDefault(true);
    styleProminentButton(*done);
    connect(done, &QPushButton::clicked, this, &AccountDeletionPages::doneClicked);
    buttons->addStretch();
    buttons->addWidget(done);
    return framedPage(content, buttons, this);
}

void AccountDeletionPages::present(const AccountDeletionSheetContent &content)
{
    using Page = AccountDeletionSheetContent::Page;
    using Resend = AccountDeletionSheetContent::Resend;
    switch (content.page) {
    case Page::none:
        setCurrentWidget(empty);
        return;
    case Page::notice:
        showError(*noticeError, content.error);
        noticeCancel->setEnabled(content.cancelEnabled);
        sendCode->setEnabled(content.sendEnabled);
        sendCode->setText(content.requesting ? QString() : text(u"account.deletion.send_code"));
        sendCode->setAccessibleName(
            content.requesting ? text(u"account.deletion.sending") : QString());
        sendProgress->setVisible(content.requesting);
        setCurrentWidget(notice);
        return;
    case Page::verification:
        sentLine->setText(content.sentLine);
        code->setEnabled(content.codeFieldEnabled);
        resend->setVisible(content.resend == Resend::link);
        resendCountdown->setVisible(content.resend == Resend::countdown);
        resendCountdown->setText(content.resendCountdown);
        resendSending->setVisible(content.resend == Resend::sending);
        showError(*verificationError, content.error);
        verificationCancel->setEnabled(content.cancelEnabled);
        deleteButton->setEnabled(content.deleteEnabled);
        setCurrentWidget(verification);
        return;
    case Page::deleting:
        setCurrentWidget(deleting);
        return;
    case Page::success:
        appleNotice->setVisible(content.showsAppleNotice);
        setCurrentWidget(success);
        return;
    }
}

} // namespace Quillo
