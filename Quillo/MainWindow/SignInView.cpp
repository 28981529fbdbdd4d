/*
 * Builds a card of child widgets once and afterwards only changes them. Account and settings
 * signals lead to refresh, which derives a new AuthenticationScreenState and sets what is visible,
 * enabled and spinning; a language change leads to localize, which sets the fixed texts. Both have
 * fitCard measure the card again, since either can change its height. Clicks go out to the model
 * or the browser and change nothing on screen themselves. The view paints the background and the
 * card's shadow, and its event filter repaints them when the card moves.
 */
#include "MainWindow/SignInView.h"

#include "App/AppModel.h"
#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "MainWindow/AuthenticationMethodButton.h"
#include "MainWindow/Navigation/AuthenticationScreenState.h"
#include "Platform/URLOpening.h"
#include "Views/Brand/BrandColors.h"
#include "Views/Brand/QuilloMark.h"
#include "Views/PageBlocks/ActivityIndicator.h"
#include "Views/PageBlocks/BalancedTextWidth.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/QuilloWordmark.h"
#include "Views/PageBlocks/RoundedPanel.h"
#include "Views/PageBlocks/SymbolView.h"
#include "Views/WindowScope/SidebarFocusAppearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// What sets one sign-in button apart from the others. The title is held as a key, not as text, so
// that localize can look it up again in another language.
struct Method
{
    QuilloAuthenticationMethod method;
    const char16_t *titleKey;
    const char16_t *symbol;
    bool prominent;
};

// The order is that of the buttons from top to bottom, and an entry's index is also its button's
// index in methodButtons. That array has a fixed size of 3, so a further entry here needs a larger
// array there.
constexpr std::array methodTable {
    Method {QuilloAuthenticationMethod::google, u"account.method.google", u"g.circle.fill", true},
    Method {QuilloAuthenticationMethod::apple, u"account.method.apple", u"apple.logo", false},
    Method {QuilloAuthenticationMethod::email, u"account.method.email", u"envelope.fill", false},
};

QLabel *centredLabel(const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    // Plain text keeps a message that contains angle brackets or ampersands from being read as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

constexpr int detailLineSpacing = 4;

// `text` as rich text whose lines stand `lineSpacing` pixels apart. Qt's text layout also leaves
// that spacing below the last line.
QString withLineSpacing(const QString &text, int lineSpacing)
{
    // The text is escaped before its line breaks are put in; the other order would escape the
    // breaks as well. Both values go into one arg call, so a "%1" inside the text stays as it is.
    return u"<p style=\"line-height:%1px; -qt-line-height-type:line-distance\">%2</p>"_s.arg(
        QString::number(lineSpacing), text.toHtmlEscaped().replace(u'\n', u"<br>"_s));
}

// The hierarchical tertiary style: the secondary text colour, fainter.
QPalette tertiary(QPalette palette)
{
    QColor colour = palette.color(QPalette::PlaceholderText);
    // Scales the alpha the colour already has: 0.5 becomes 0.35. The result goes to WindowText,
    // the role a label draws its text with by default.
    colour.setAlphaF(colour.alphaF() * 0.7f);
    palette.setColor(QPalette::WindowText, colour);
    return palette;
}

// A legal link: its title in the link colour, a Tab stop named by it that Space and Return open,
// ringed after Tab like every control we paint.
class LegalLink final : public QAbstractButton
{
public:
    explicit LegalLink(QWidget *parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(MainPageTypography::medium11());
    }

    // Room around the text for the focus ring.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // Leaves 3 pixels on the left and right of the text and 2 above and below it.
        return {metrics.horizontalAdvance(text()) + 6, metrics.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Link));
        painter.drawText(rect(), Qt::AlignCenter, text());
        SidebarFocusAppearance::draw(painter, *this);
    }
};

} // namespace

// Makes all the widgets first, then connects the signals, and calls localize and refresh last,
// because those two use nearly everything made here.
SignInView::SignInView(AppModel &model, URLOpening &browser, QUrl website, QWidget *parent)
    : QWidget(parent)
    , model(model)
    , browser(browser)
    , website(std::move(website))
    , cardShadow({.cornerRadius = 28,
          .panelOpacity = 0.92f,
          .colour = QColor::fromRgbF(0, 0, 0, 0.13f),
          .blurRadius = 34,
          .offset = {0, 18}})
{
    setObjectName(u"authentication.required"_s);

    card = new RoundedPanel(
        {.cornerRadius = 28, .fillOpacity = 0.92f, .outlineOpacity = 0.08f}, this);
    card->setFixedWidth(500);
    // As tall as its content: Qt's height-for-width pass would squeeze the buttons.
    card->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    // Its shadow reaches beyond it: moved or resized, the view paints it again.
    card->installEventFilter(this);

    auto *cardLayout = new QVBoxLayout(card);
    // The card is 500 wide, so 42 on either side leaves 416 for its content. localize reads these
    // margins back to size the privacy note.
    cardLayout->setContentsMargins(42, 42, 42, 42);
    cardLayout->setSpacing(0);

    auto *brandRow = new QHBoxLayout;
    brandRow->setSpacing(11);
    brandRow->addStretch();
    brandRow->addWidget(new QuilloMark(42, 0.8, card));
    brandRow->addWidget(makeQuilloWordmark(23, 0, card));
    brandRow->addStretch();
    cardLayout->addLayout(brandRow);
    cardLayout->addSpacing(34);

    title = centredLabel(MainPageTypography::semibold31(), card);
    QFont titleFont = title->font();
    // Changed on a copy and set again, because a label gives out its font read-only.
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.8);
    title->setFont(titleFont);
    cardLayout->addWidget(title);
    cardLayout->addSpacing(12);

    detail = centredLabel(MainPageTypography::regular14(), card);
    // Replaces the plain text format set by centredLabel, since withLineSpacing sets the line
    // distance through markup.
    detail->setTextFormat(Qt::RichText);
    detail->setForegroundRole(QPalette::PlaceholderText);
    // At most 390 wide inside the card's 416: margins rather than a width of its own, so that
    // the layout measures its lines at the width they are drawn in.
    detail->setContentsMargins(13, 0, 13, 0);
    cardLayout->addWidget(detail);
    // The rich text already leaves 4 pixels below its last line, so 22 more make the gap 26.
    cardLayout->addSpacing(26 - detailLineSpacing);

    // One of its two forms is shown at a time.
    auto *statusArea = new QVBoxLayout;
    statusArea->setSpacing(0);
    restoring = new QWidget(card);
    restoring->setMinimumHeight(48);
    restoring->setForegroundRole(QPalette::PlaceholderText);
    auto *restoringLayout = new QHBoxLayout(restoring);
    restoringLayout->setSpacing(10);
    restoringLayout->addStretch();
    restoringLayout->addWidget(new ActivityIndicator(16, restoring));
    restoringText = centredLabel(MainPageTypography::regular14(), restoring);
    // Kept on one line, so that the stretches on both sides centre the indicator and the text as
    // one group.
    restoringText->setWordWrap(false);
    restoringText->setForegroundRole(QPalette::PlaceholderText);
    restoringLayout->addWidget(restoringText);
    restoringLayout->addStretch();
    statusArea->addWidget(restoring);

    methods = new QWidget(card);
    // Held in an optional because it needs the methods widget, which exists only from here on.
    parkedFocus.emplace(*methods);
    auto *methodsLayout = new QVBoxLayout(methods);
    methodsLayout->setContentsMargins(0, 0, 0, 0);
    methodsLayout->setSpacing(11);
    for (std::size_t index = 0; index < methodTable.size(); ++index) {
        const Method &entry = methodTable[index];
        // Made without a title; localize sets it before the constructor ends and again after a
        // language change.
        auto *button = new AuthenticationMethodButton(
            {}, QString::fromUtf16(entry.symbol), entry.prominent, methods);
        button->setObjectName(u"authentication."_s + rawValue(entry.method));
        // The method is captured by value, so each button keeps its own. The model is reached
        // through "this" because the bare name would mean the constructor's parameter, which the
        // lambda doesn't capture.
        connect(button, &QAbstractButton::clicked, this,
            [this, method = entry.method] { this->model.signIn(method); });
        methodsLayout->addWidget(button);
        methodButtons[index] = button;
    }
    // This line and the waiting line below share the place under the buttons. refresh shows at
    // most one of them, as the state holds a single progress line.
    openingLine = centredLabel(MainPageTypography::regular13(), methods);
    openingLine->setWordWrap(false);
    openingLine->setObjectName(u"authentication.opening"_s);
    openingLine->setForegroundRole(QPalette::PlaceholderText);
    openingLine->setContentsMargins(0, 2, 0, 0);
    methodsLayout->addWidget(openingLine);
    waitingLine = new QWidget(methods);
    waitingLine->setObjectName(u"authentication.waiting"_s);
    waitingLine->setForegroundRole(QPalette::PlaceholderText);
    auto *waitingLayout = new QHBoxLayout(waitingLine);
    waitingLayout->setContentsMargins(0, 2, 0, 0);
    waitingLayout->setSpacing(7);
    waitingLayout->addStretch();
    auto *safari = new SymbolView(u"safari"_s, MainPageTypography::systemFont(10), waitingLine);
    safari->setForegroundRole(QPalette::PlaceholderText);
    waitingLayout->addWidget(safari);
    waitingText = centredLabel(MainPageTypography::regular13(), waitingLine);
    waitingText->setWordWrap(false);
    waitingText->setForegroundRole(QPalette::PlaceholderText);
    waitingLayout->addWidget(waitingText);
    waitingLayout->addStretch();
    methodsLayout->addWidget(waitingLine);
    statusArea->addWidget(methods);
    cardLayout->addLayout(statusArea);

    failureLine = centredLabel(MainPageTypography::regular13(), card);
    failureLine->setObjectName(u"authentication.error"_s);
    QPalette orange = failureLine->palette();
    orange.setColor(QPalette::WindowText, QColor::fromRgbF(1.0f, 0.58f, 0.0f));
    failureLine->setPalette(orange);
    // The 14 pixels above the text belong to the label and not to the layout, so the gap
    // disappears along with a hidden failure line.
    failureLine->setContentsMargins(0, 14, 0, 0);
    // A Tab stop that reads the failure out, between the methods and the links.
    failureLine->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    failureLine->setFocusPolicy(Qt::StrongFocus);
    cardLayout->addWidget(failureLine);

    privacyNote = centredLabel(MainPageTypography::regular11(), card);
    privacyNote->setPalette(tertiary(privacyNote->palette()));
    cardLayout->addSpacing(24);
    // Centred by alignment because localize gives the note a fixed width, which can be less than
    // the card's 416.
    cardLayout->addWidget(privacyNote, 0, Qt::AlignHCenter);

    auto *legalLinks = new QHBoxLayout;
    legalLinks->setContentsMargins(0, 5, 0, 0);
    legalLinks->setSpacing(4);
    legalLinks->addStretch();
    termsLink = new LegalLink(card);
    termsLink->setObjectName(u"authentication.terms"_s);
    legalLinks->addWidget(termsLink);
    auto *dot = new QLabel(u"·"_s, card);
    dot->setFont(MainPageTypography::medium11());
    dot->setPalette(tertiary(dot->palette()));
    legalLinks->addWidget(dot);
    privacyLink = new LegalLink(card);
    privacyLink->setObjectName(u"authentication.privacy"_s);
    legalLinks->addWidget(privacyLink);
    legalLinks->addStretch();
    for (const auto &[link, path] :
        {std::pair {termsLink, u"/terms"_s}, std::pair {privacyLink, u"/privacy"_s}}) {
        // Each path begins with a slash, so resolving it keeps the website's scheme and host and
        // replaces its whole path. The website must be the member here: the parameter of the same
        // name was moved from in the initializer list.
        connect(link, &QAbstractButton::clicked, this, [this, page = path] {
            this->browser.openURL(this->website.resolved(QUrl(page)));
        });
    }
    cardLayout->addLayout(legalLinks);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(card, 0, Qt::AlignHCenter);
    layout->addStretch();

    // All these signals lead to the same refresh, which reads every value anew, so the order in
    // which they arrive makes no difference to the final screen.
    for (const auto signal :
        {&AccountSessionFlow::statusChanged, &AccountSessionFlow::authenticationPendingChanged,
            &AccountSessionFlow::authenticationMethodChanged})
        connect(&model.accountSession(), signal, this, &SignInView::refresh);
    connect(&model, &AppModel::settingsMessageChanged, this, &SignInView::refresh);
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &SignInView::localize);
    // The view isn't visible yet, so focusFirstMethod returns early in this first refresh;
    // showEvent calls it again.
    localize();
    refresh();
}

// Sets every text that depends only on the language. The failure text is not among them: it comes
// from the model and is set by refresh.
void SignInView::localize()
{
    title->setText(L10n::string(u"account.welcome.title"));
    methods->setAccessibleName(title->text());
    detail->setText(withLineSpacing(L10n::string(u"account.welcome.detail"), detailLineSpacing));
    restoringText->setText(L10n::string(u"account.restoring"));
    // Pairs each button with its table entry by index.
    for (std::size_t index = 0; index < methodTable.size(); ++index)
        methodButtons[index]->setTitle(L10n::string(methodTable[index].titleKey));
    openingLine->setText(L10n::string(u"account.browser.opening"));
    waitingText->setText(L10n::string(u"account.browser.complete"));
    privacyNote->setText(L10n::string(u"account.browser.privacy"));
    // In lines of about the same length: no word left alone on the last one.
    const QMargins cardMargins = card->layout()->contentsMargins();
    // 500 less 42 on each side gives 416, the widest the note may be.
    const int noteRoom = card->width() - cardMargins.left() - cardMargins.right();
    // One pixel wider than the balanced width, but never beyond the room: 300 gives 301, while 416
    // stays 416. The note's text must be set before this, as it is what gets measured.
    privacyNote->setFixedWidth(std::min(noteRoom,
        balancedTextWidth(privacyNote->text(), QFontMetrics(privacyNote->font()), noteRoom) + 1));

    termsLink->setText(L10n::string(u"legal.terms"));
    privacyLink->setText(L10n::string(u"legal.privacy"));
    // Texts of another length can wrap into more or fewer lines, so this has to follow all the
    // changes above.
    fitCard();
}

// Finishes what has to wait until the view is on screen: the focus, and a shadow made for the real
// device pixel ratio. The timer is tied to this view, so it doesn't fire once the view is
// destroyed.
void SignInView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Settles the card's height before the timer below runs, because the shadow is prepared for
    // the card's size.
    fitCard();
    // The view already counts as visible inside its show event, so the visibility check in
    // focusFirstMethod passes here.
    focusFirstMethod();
    // The card's shadow is blurred in a turn of its own, while the window is being mapped, and
    // the first paint only draws it.
    QTimer::singleShot(
        0, this, [this] { cardShadow.prepare(card->size(), devicePixelRatioF()); });
}

// Makes the card exactly as tall as its present content. Callers change texts and visibility first
// and call this afterwards, since a hidden widget takes no room in the layout.
void SignInView::fitCard()
{
    // Measured at the card's width: the box layout's own height-for-width pass, made before the
    // card is laid out, leaves its wrapped texts a line short.
    card->layout()->activate();
    // A fixed height sets both the minimum and the maximum, so the view's own layout can only
    // place the card and not stretch or squeeze it.
    card->setFixedHeight(card->layout()->totalHeightForWidth(card->width()));
}

// Brings the whole screen in line with the model, whichever signal called it. Nothing is carried
// over from the last call except whether the methods were shown, which decides about the focus at
// the end.
void SignInView::refresh()
{
    const AccountSessionFlow &account = model.accountSession();
    const auto state = AuthenticationScreenState::of(account.status(),
        account.authenticationPending(), account.authenticationMethod(),
        model.settingsMessage().text, model.settingsMessage().isSuccess);
    using StatusArea = AuthenticationScreenState::StatusArea;
    using ProgressLine = AuthenticationScreenState::ProgressLine;
    // Read before the visibility changes below, to tell whether the methods appear only now, as at
    // the end of a restore. isHidden gives the widget's own setting, while isVisible would also be
    // false when just the window is hidden.
    const bool methodsShown = !methods->isHidden();
    restoring->setVisible(state.statusArea == StatusArea::restoring);
    methods->setVisible(state.statusArea == StatusArea::methods);
    // Goes through parkedFocus and not through each button's setEnabled, because Qt moves the
    // focus on to another widget when the one that has it is disabled.
    parkedFocus->setEnabled({methodButtons.cbegin(), methodButtons.cend()}, state.methodsEnabled);
    // An empty loadingMethod compares unequal to every method, so then no button spins.
    for (std::size_t index = 0; index < methodTable.size(); ++index)
        methodButtons[index]->setLoading(state.loadingMethod == methodTable[index].method);
    openingLine->setVisible(state.progressLine == ProgressLine::opening);
    waitingLine->setVisible(state.progressLine == ProgressLine::waiting);

    failureLine->setVisible(state.failure.has_value());
    // Emptied when there is no failure, so that the buttons' descriptions below don't keep an old
    // message.
    failureLine->setText(state.failure.value_or(QString()));
    // The method that takes the focus back after a failure tells why.
    for (AuthenticationMethodButton *button : methodButtons)
        button->setAccessibleDescription(failureLine->text());
    // Comes after all the changes of visibility and text, which decide the height.
    fitCard();
    // Methods that were already on screen leave the focus alone, so an ordinary status change
    // doesn't pull it away from a link.
    if (!methodsShown)
        focusFirstMethod();
}

// Gives the first method the focus unless the user's own choice should stand. It does nothing
// while the view or the methods are hidden or the buttons are disabled, so it may be called at any
// time.
void SignInView::focusFirstMethod()
{
    // The screen comes forward, or its restore ends, with the focus on the first method: only on a
    // method or on the failure line has the user put it.
    if (!isVisible() || methods->isHidden() || !methodButtons[0]->isEnabled())
        return;
    // The window remembers its focus widget even while it isn't the active window. This is null
    // when nothing in it has had the focus.
    QWidget *const focused = window()->focusWidget();
    // A null focus matches no button and isn't the failure line, so the condition below stops
    // before it would call isVisible on it. A failure line that is now hidden doesn't keep the
    // focus either.
    const auto chosen = std::find(methodButtons.cbegin(), methodButtons.cend(), focused);
    if ((chosen != methodButtons.cend() || focused == failureLine) && focused->isVisible())
        return;
    methodButtons[0]->setFocus(Qt::OtherFocusReason);
}

// Paints from back to front: window colour, diagonal wash, glow in the upper trailing corner, then
// the shadow. The corners are swapped for right-to-left layouts, so the glow stands at the top
// right in one direction and at the top left in the other.
void SignInView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF area(rect());
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    const QPointF leadingTop = mirrored ? area.topRight() : area.topLeft();
    const QPointF trailingTop = mirrored ? area.topLeft() : area.topRight();
    const QPointF trailingBottom = mirrored ? area.bottomLeft() : area.bottomRight();

    QColor blue = brandBlue();
    QLinearGradient wash(leadingTop, trailingBottom);
    wash.setColorAt(0, palette().color(QPalette::Window));
    blue.setAlphaF(0.09f);
    wash.setColorAt(0.5, blue);
    wash.setColorAt(1, QColor::fromRgbF(0.34f, 0.69f, 1.0f, 0.08f));
    // An opaque ground comes first because the wash is translucent further on, with an alpha of
    // 0.09 at its middle and 0.08 at its end.
    painter.fillRect(area, palette().color(QPalette::Window));
    painter.fillRect(area, wash);

    QRadialGradient glow(trailingTop, 430);
    blue.setAlphaF(0.18f);
    // Gradient positions are fractions of the radius, so 20 / 430, about 0.047, lies 20 pixels
    // from the corner. Within that distance the blue keeps its full 0.18, then it fades to nothing
    // at 430.
    glow.setColorAt(20.0 / 430, blue);
    glow.setColorAt(1, Qt::transparent);
    painter.fillRect(area, glow);
    // Comes last so that it lies over the background, yet it stays beneath the card: a child
    // widget is painted after its parent.
    cardShadow.paint(painter, card->geometry(), devicePixelRatioF());
}

// Only watches the card. The event is passed to the base class, which doesn't stop it, so the card
// still handles its own move or resize.
bool SignInView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == card && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        update();
    return QWidget::eventFilter(watched, event);
}

} // namespace Quillo
