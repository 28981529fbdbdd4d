/*
 * Builds the pages of the account deletion sheet once, up front, and afterwards only changes what
 * they show. The page-making functions fill the members with controls, wire the clicks to the
 * class's signals and, apart from the waiting page, hand content and buttons to `framedPage`. From
 * then on `present` is the way state comes in: it writes a page's changing texts, visibility and
 * enabled flags, then switches to it. Fixed texts follow the interface language through
 * `showLocalized`; texts that depend on state are renewed when `present` runs again.
 */
#include "Settings/AccountDeletion/AccountDeletionPages.h"

#include "Localization/L10n.h"
#include "Settings/AccountDeletion/DeletionCodeValidator.h"
#include "Views/Brand/BrandColors.h"
#include "Views/PageBlocks/AccessibleHeading.h"
#include "Views/PageBlocks/ActivityIndicator.h"
#include "Views/PageBlocks/Divider.h"
#include "Views/PageBlocks/FocusedControlInView.h"
#include "Views/PageBlocks/LeadingTextAlignment.h"
#include "Views/PageBlocks/LocalizedText.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageButtonStyle.h"
#include "Views/PageBlocks/PageText.h"
#include "Views/PageBlocks/QuilloTextLabel.h"
#include "Views/PageBlocks/ScrollAreaFollowsContent.h"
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

// Looks the text up once, for the language of the moment. Whoever sets it must ask again after a
// language change, as `present` and the waiting page's accessible name do.
QString text(const char16_t *key)
{
    return L10n::string(QStringView(key));
}

// The label `label` showing the text of `key`, in the interface's language as it changes.
QLabel *localized(QLabel *label, const char16_t *key)
{
    return showLocalized(label, QString::fromUtf16(key), &QLabel::setText);
}

// A button that no key is given to, never the dialog's default: Return presses it only while it
// has the focus.
QPushButton *button(const char16_t *key, QWidget *parent)
{
    // The parent may be null: the button then gets one when the row it sits in joins a page in
    // `framedPage`.
    auto *pushButton
        = showLocalized(new QPushButton(parent), QString::fromUtf16(key), &QAbstractButton::setText);
    // Qt turns auto-default on for push buttons inside a dialog unless told otherwise, and Return
    // could then press one that has no focus.
    pushButton->setAutoDefault(false);
    return pushButton;
}

// A scroll area that asks for its content's size as the content is now: the toolkit's keeps the
// size the content first asked for, so that a sheet fitted to it after a language change would
// keep the old language's height.
class ContentSizedScrollArea final : public QScrollArea
{
public:
    ContentSizedScrollArea(QWidget *content, QWidget *parent) : QScrollArea(parent)
    {
        setWidget(content);
        ScrollAreaFollowsContent::keep(*this);
    }

    QSize sizeHint() const override
    {
        // The toolkit's bound: no more than 36 × 24 lines.
        const int line = fontMetrics().height();
        const int frame = 2 * frameWidth();
        return (widget()->sizeHint() + QSize(frame, frame)).boundedTo(QSize(36 * line, 24 * line));
    }
};

// The frame of the notice, verification and success pages: the content scrolling above a
// divider, the buttons in a row under it.
QWidget *framedPage(QWidget *content, QHBoxLayout *buttons, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *scroll = new ContentSizedScrollArea(content, page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FocusedControlInView::keep(*scroll);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(scroll, 1);
    column->addWidget(makeDivider(Qt::Horizontal, page));
    buttons->setContentsMargins(18, 18, 18, 18);
    // Joining the column gives the buttons their parent: Qt hands the widgets of a nested layout
    // to the widget that owns the outer one. The callers rely on this, as they create them without
    // a parent.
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

// The symbol and title at the top of a page; only the symbol takes `colour`. Both are made without
// a parent and get one when the caller adds the row to its content's column.
QHBoxLayout *header(const char16_t *symbol, const QColor &colour, const char16_t *title)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *icon = new SymbolView(
        QString::fromUtf16(symbol), MainPageTypography::systemFont(26, QFont::DemiBold));
    setMainPageForeground(*icon, colour);
    auto *heading = localized(makeLeadingPageText(QString(), MainPageTypography::semibold22(),
                                  false, Qt::AlignVCenter, nullptr),
        title);
    // The text passed here is that of the moment, so the next line ties the accessible name to the
    // key as well; otherwise a screen reader could go on reading the old language.
    markAsAccessibleHeading(*heading, heading->text());
    showLocalized(heading, QString::fromUtf16(title), &QWidget::setAccessibleName);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addWidget(heading, 1);
    return row;
}

// One notice: a symbol beside a text that may run over several lines. Both sit at the top, so the
// symbol stays level with the first line.
QHBoxLayout *noticeRow(const char16_t *symbol, const char16_t *key)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *icon = new SymbolView(
        QString::fromUtf16(symbol), MainPageTypography::systemFont(13, QFont::DemiBold));
    icon->setForegroundRole(QPalette::PlaceholderText);
    // Symbols differ in width; a fixed 18 lines up the texts of the rows, at 24 + 18 + 12 = 54
    // from the content's edge.
    icon->setFixedWidth(18);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(localized(makeLeadingPageText(QString(), MainPageTypography::regular14(),
                                 false, Qt::AlignTop, nullptr),
                       key),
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

// No error hides the line, and a hidden widget takes no room in its layout, so the page closes up.
// What counts is whether an error is present: one with an empty text would still show the symbol.
void showError(QuilloTextLabel &line, const std::optional<QString> &error)
{
    line.setTitle(error.value_or(QString()));
    line.setVisible(error.has_value());
}

// The provider's notice of the success page: orange at 10 % behind it, in a rounded rectangle.
class AppleNotice final : public QWidget
{
public:
    // Takes over `label`, which comes without a parent; the layout then sizes the notice to the
    // title plus 14 on each side.
    AppleNotice(QuilloTextLabel *label, QWidget *parent) : QWidget(parent)
    {
        label->setParent(this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(14, 14, 14, 14);
        layout->addWidget(label);
    }

protected:
    // Painted beneath the label, since a parent widget paints before its children. The colour is
    // fetched at every paint, so no copy is kept here that could go stale.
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
    // Added first, so the stack shows it until `present` names a page.
    empty = new QWidget(this);
    addWidget(empty);
    notice = makeNoticePage();
    verification = makeVerificationPage();
    deleting = makeDeletingPage();
    success = makeSuccessPage();
    for (QWidget *page : {notice, verification, deleting, success})
        addWidget(page);
    // The sheet is as high as its highest page. A hidden page's layouts keep the sizes its
    // widgets asked for before, as no layout request passes through them: once every text is in
    // the new language (their own handlers come first), each widget and layout asks again.
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this, [this] {
        // The search goes through the whole tree, hidden pages included. Qt calls slots in the
        // order they were connected, so this connection has to be made after the pages are built;
        // moved above them, it would measure the old texts.
        for (QWidget *widget : findChildren<QWidget *>())
            widget->updateGeometry();
        for (QLayout *layout : findChildren<QLayout *>())
            layout->invalidate();
        // Passes the new size on to the sheet's layout, from where it reaches
        // `AccountDeletionSheet::event` as a layout request.
        updateGeometry();
    });
}

void AccountDeletionPages::changeEvent(QEvent *event)
{
    QStackedWidget::changeEvent(event);
    if (event->type() != QEvent::LayoutDirectionChange)
        return;
    // A right-to-left interface turns `AlignLeading` into the right edge, a left-to-right one
    // leaves it at the left. The labels receive a fixed side, so it has to be worked out again at
    // each change of direction.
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
    sendProgress = new ActivityIndicator(12, sendCode);
    // A layout inside the button keeps the indicator centred at whatever width the title and
    // language give. The button's own size request still comes from its title.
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
    codeSection->addWidget(localized(makeLeadingPageText(QString(),
                                         MainPageTypography::semibold14(), false,
                                         Qt::AlignVCenter, content),
        u"account.deletion.verify.code"));
    code = new QLineEdit(content);
    code->setObjectName(u"account.deletion.code"_s);
    showLocalized(code, u"account.deletion.verify.placeholder"_s, &QLineEdit::setPlaceholderText);
    showLocalized(code, u"account.deletion.verify.code"_s, &QWidget::setAccessibleName);
    QFont monospaced = MainPageTypography::systemFont(16);
    monospaced.setFamilies({u"DejaVu Sans Mono"_s, u"monospace"_s});
    // If neither family is installed, the style hint lets Qt look for another fixed-width font.
    monospaced.setStyleHint(QFont::Monospace);
    code->setFont(monospaced);
    code->setMaximumWidth(240);
    // The line edit owns the validator. Qt emits `returnPressed` only while the validator finds
    // the text acceptable, so Return on a text it does not accept as final sends nothing.
    code->setValidator(new DeletionCodeValidator(code));
    connect(code, &QLineEdit::returnPressed, this, &AccountDeletionPages::codeSubmitted);
    codeSection->addWidget(code);
    codeSection->addWidget(localized(makeLeadingPageText(QString(), MainPageTypography::regular11(),
                                         true, Qt::AlignVCenter, content),
        u"account.deletion.verify.expiry"));
    column->addLayout(codeSection);

    auto *resendRow = new QHBoxLayout;
    resendRow->setSpacing(8);
    // The link, the countdown and the sending row share this place; `present` shows one of them at
    // most.
    resend = button(u"account.deletion.verify.resend", content);
    resend->setObjectName(u"account.deletion.resend"_s);
    stylePlainButton(*resend, brandBlue());
    resend->setFont(MainPageTypography::regular11());
    connect(resend, &QPushButton::clicked, this, &AccountDeletionPages::resendClicked);
    resendCountdown = makeLeadingPageText(
        QString(), MainPageTypography::regular11(), true, Qt::AlignVCenter, content);
    resendCountdown->setObjectName(u"account.deletion.resend-countdown"_s);
    // A widget of its own, so that one `setVisible` shows or hides the indicator and its text
    // together.
    resendSending = new QWidget(content);
    auto *sending = new QHBoxLayout(resendSending);
    sending->setContentsMargins(0, 0, 0, 0);
    sending->setSpacing(8);
    sending->addWidget(new ActivityIndicator(12, resendSending));
    sending->addWidget(localized(makeLeadingPageText(QString(), MainPageTypography::regular11(),
                                     true, Qt::AlignVCenter, resendSending),
                           u"account.deletion.sending"),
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

// The wait offers nothing to press, so this page does without the frame and its button row. Equal
// stretches above and below keep the indicator and the texts in the middle.
QWidget *AccountDeletionPages::makeDeletingPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(u"account.deletion.deleting"_s);
    const auto name = [page] {
        page->setAccessibleName(text(u"account.deletion.deleting") + u"\n"_s
            + text(u"account.deletion.deleting_detail"));
    };
    // The notifier only speaks up at a change, so the first name is set by hand. The connection
    // has the page as its context and ends with it.
    name();
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, page, name);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(36, 36, 36, 36);
    column->setSpacing(18);
    column->addStretch();
    column->addWidget(new ActivityIndicator(32, page), 0, Qt::AlignHCenter);
    auto *title = localized(makePageText(QString(), MainPageTypography::semibold22(), false, page),
        u"account.deletion.deleting");
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *detail = localized(makePageText(QString(), MainPageTypography::regular13(), true, page),
        u"account.deletion.deleting_detail");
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
    auto *title
        = localized(makePageText(QString(), MainPageTypography::semibold22(), false, content),
            u"account.deletion.success.title");
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *detail
        = localized(makePageText(QString(), MainPageTypography::regular13(), true, content),
            u"account.deletion.success.detail");
    detail->setAlignment(Qt::AlignCenter);
    column->addWidget(detail);
    auto *appleLabel = showLocalized(new QuilloTextLabel(QString(), u"apple.logo"_s,
                                         MainPageTypography::regular13(),
                                         MainPageTypography::systemFont(12)),
        u"account.deletion.success.apple"_s, &QuilloTextLabel::setTitle);
    leadingTitles.append(appleLabel);
    appleNotice = new AppleNotice(appleLabel, content);
    column->addWidget(appleNotice);
    column->addStretch();

    auto *buttons = new QHBoxLayout;
    // Made directly and not with `button`, because this one is to be the default: Return presses
    // it even when it does not have the focus.
    auto *done = showLocalized(
        new QPushButton, u"account.deletion.done"_s, &QAbstractButton::setText);
    done->setObjectName(u"account.deletion.done"_s);
    done->setDefault(true);
    styleProminentButton(*done);
    connect(done, &QPushButton::clicked, this, &AccountDeletionPages::doneClicked);
    buttons->addStretch();
    buttons->addWidget(done);
    return framedPage(content, buttons, this);
}

// May be called again and again with the same content; during code entry the sheet does so every
// second. Each case that has something to fill in does it before switching, so a page does not
// come up with stale content. Controls of the other pages keep their last state until their turn
// comes.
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
        // While the request runs the button keeps the width of its title and shows the
        // indicator alone.
        sendCode->setText(text(u"account.deletion.send_code"));
        sendCode->setMinimumWidth(0);
        // Measured while the title is set, before it may be emptied. If the title asks for 140,
        // the button stays at least 140 wide with the indicator alone. The title has to be put
        // back first because an earlier call may have cleared it; measured empty, the button would
        // shrink.
        sendCode->setMinimumWidth(sendCode->sizeHint().width());
        if (content.requesting)
            sendCode->setText(QString());
        // An empty title leaves a screen reader nothing to say, so the name tells of the sending
        // while it lasts and is cleared afterwards.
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
