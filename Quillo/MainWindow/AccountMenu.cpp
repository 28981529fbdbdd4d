/*
 * Builds and runs the account menu: a header with avatar, name and email above sections of command
 * rows, on a shadowed panel near the bottom-leading corner. The menu widget is the layer around
 * that panel, so it can report a press outside as a dismissal. Account signals lead to refresh(),
 * a language change to localize(), which sizes the panel to its rows, refreshes the header and
 * places the panel again. enter() and leave() drive a transition whose looks go to a graphics
 * effect on the frame, and the menu deletes itself once leaving has ended.
 */
#include "MainWindow/AccountMenu.h"

#include "App/AppModel.h"
#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "MainWindow/AccountInitialsAvatar.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PanelShadow.h"
#include "Views/PageBlocks/RoundedPanel.h"
#include "Views/PageBlocks/SymbolImage.h"
#include "Views/WindowScope/SidebarFocusAppearance.h"

#include <QAbstractButton>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Quillo {

// One command row: its symbol and title, a quiet background while hovered.
class SidebarAccountMenuAction final : public QAbstractButton
{
public:
    SidebarAccountMenuAction(SidebarAccountMenuItem item, QWidget *parent)
        : QAbstractButton(parent), item(item)
    {
        localize();
        setObjectName(accessibilityIdentifier(item));
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint the row when the pointer enters or leaves, which the background in
        // paintEvent() depends on.
        setAttribute(Qt::WA_Hover);
        setFont(MainPageTypography::regular14());
        setMinimumHeight(34);
    }

    // The title, and the name it carries, in the interface language in force.
    void localize()
    {
        setText(L10n::string(titleKey(item)));
        setAccessibleName(text());
        // The size hint follows the title, so the layout has to ask for it again.
        updateGeometry();
    }

    // Wide enough for the whole title, in every language.
    QSize sizeHint() const override
    {
        // Rounded up so that a fraction of a pixel does not elide the title. A title 120.3 wide
        // counts as 121, and 36 + 121 + 8 = 165 leaves the minimum of 174; one of 150 makes the
        // row 194 wide.
        const int title = qCeil(QFontMetricsF(font()).horizontalAdvance(text()));
        return {std::max(174, titleInset + title + inset), 34};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor primary = palette().color(QPalette::WindowText);
        if (!isEnabled())
            primary = palette().color(QPalette::Disabled, QPalette::WindowText);
        if (underMouse() && isEnabled()) {
            QColor hover = primary;
            hover.setAlphaF(0.075f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(hover);
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        const QRect content = rect().adjusted(inset, 0, -inset, 0);
        // Boxes are written for left-to-right and mirrored here. In a row 200 wide, the symbol's
        // box at 8 with width 18 moves to 200 - 8 - 18 = 174 in a right-to-left layout.
        const auto visual = [this](const QRect &box) {
            return QStyle::visualRect(layoutDirection(), rect(), box);
        };
        SymbolImage::draw(painter, symbolName(item),
            QRectF(visual({content.left(), 0, 18, height()})), primary,
            MainPageTypography::systemFont(14), locale());
        painter.setFont(font());
        painter.setPen(primary);
        const QRect title = visual({titleInset, 0, width() - titleInset - inset, height()});
        painter.drawText(title,
            int(QStyle::visualAlignment(layoutDirection(), Qt::AlignVCenter | Qt::AlignLeading)),
            painter.fontMetrics().elidedText(text(), Qt::ElideRight, title.width()));
        SidebarFocusAppearance::draw(painter, *this);
    }

private:
    // Before and after the content, and before the title: the inset and the symbol's column.
    static constexpr int inset = 8;
    // The 28 covers the symbol's 18 and a gap of 10.
    static constexpr int titleInset = inset + 28;

    SidebarAccountMenuItem item;
};

// Draws its widget at the account menu's look: faded, and scaled towards an anchor point. It
// draws a picture of the widget at every look, full presence included.
class TransitionEffect final : public QGraphicsEffect
{
public:
    using QGraphicsEffect::QGraphicsEffect;

    void setLook(AccountMenuTransition::Look newLook)
    {
        look = newLook;
        update();
    }
    void setAnchor(QPointF newAnchor)
    {
        anchor = newAnchor;
        update();
    }

protected:
    void draw(QPainter *painter) override
    {
        QPoint offset;
        // The offset receives the picture's top-left corner in the same logical coordinates that
        // the anchor uses.
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset);
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setOpacity(look.opacity);
        // Scales about the anchor, which itself stays put. With the anchor at x = 18 and a scale
        // of 0.5, a point at 118 lands at (118 - 18) * 0.5 + 18 = 68.
        painter->translate(anchor);
        painter->scale(look.scale, look.scale);
        painter->translate(-anchor);
        painter->drawPixmap(offset, picture);
        painter->restore();
    }

private:
    AccountMenuTransition::Look look = AccountMenuTransition::lookAt(0);
    QPointF anchor;
};

namespace {

// The panel's width, unless a row's title needs more.
constexpr int panelWidth = 190;
// Around each section's rows.
constexpr int rowGroupInset = 6;
// Measured from the layer's edges to the panel itself; the room for the shadow lies outside the
// panel and takes up part of this distance.
constexpr int leadingInset = 18;
constexpr int bottomInset = 76;
// Radius and drop set both the painted shadow and the room kept for it, so the two change
// together. The drop shifts the shadow down: 18 - 8 = 10 is kept above the panel and 18 + 8 = 26
// below. A drop larger than the radius would make the upper margin negative.
constexpr int shadowRadius = 18;
constexpr int shadowDrop = 8;
// Around the panel, the room its shadow takes.
constexpr QMargins shadowRoom {
    shadowRadius, shadowRadius - shadowDrop, shadowRadius, shadowRadius + shadowDrop};

// The menu's panel, with the room around it where it paints the panel's shadow.
class AccountMenuFrame final : public QWidget
{
public:
    explicit AccountMenuFrame(QWidget *parent)
        : QWidget(parent)
        , panel(new RoundedPanel({.cornerRadius = 18, .outlineOpacity = 0.13f}, this))
    { }

    RoundedPanel *const panel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Painted by the frame because a widget cannot paint outside its own rectangle; the panel,
        // as its child, is then drawn on top.
        shadow.paint(painter, panel->geometry(), devicePixelRatioF());
    }

private:
    PanelShadow shadow {{.cornerRadius = 18,
        .colour = QColor::fromRgbF(0, 0, 0, 0.18f),
        .blurRadius = shadowRadius,
        .offset = {0, shadowDrop}}};
};

} // namespace

// A text on one line that ends in an ellipsis when it does not fit.
class AccountMenuHeaderText final : public QWidget
{
public:
    AccountMenuHeaderText(const QFont &font, QPalette::ColorRole role, QWidget *parent)
        : QWidget(parent)
    {
        setFont(font);
        setForegroundRole(role);
        // A plain QWidget has no size hint for its text, so the line height has to be set from the
        // font.
        setFixedHeight(QFontMetrics(font).height());
        // The text's width has no say in the layout: a long name or email is elided instead of
        // widening the panel.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    void setText(const QString &newText)
    {
        if (text == newText)
            return;
        text = newText;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(rect(),
            int(QStyle::visualAlignment(layoutDirection(), Qt::AlignVCenter | Qt::AlignLeading)),
            fontMetrics().elidedText(text, Qt::ElideRight, width()));
    }

private:
    QString text;
};

namespace {

QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    // The fill uses the palette's Window role, which is why the faded text colour is stored there.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(0.1f);
    palette.setColor(QPalette::Window, colour);
    line->setPalette(palette);
    return line;
}

} // namespace

// Members are initialized in the order the class declares them, so the frame has to be declared
// before the panel and the effect, which are made from it.
AccountMenu::AccountMenu(AppModel &model, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , model(model)
    , frame(new AccountMenuFrame(this))
    , panel(static_cast<AccountMenuFrame *>(frame)->panel)
    , effect(new TransitionEffect(frame))
    , transition(clock, [this](AccountMenuTransition::Look look) { effect->setLook(look); })
{
    setObjectName(u"sidebar.account.menu.layer"_s);
    // Set on the frame and not on the panel, so that the shadow fades and scales along with it.
    frame->setGraphicsEffect(effect);
    panel->setObjectName(u"sidebar.account.menu"_s);

    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(0);

    header = new QWidget(panel);
    header->setObjectName(u"sidebar.account.menu.user"_s);
    header->setFixedHeight(60);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(12, 0, 12, 0);
    headerLayout->setSpacing(10);
    avatar = new AccountInitialsAvatar(38, 14, header);
    headerLayout->addWidget(avatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch();
    nameText
        = new AccountMenuHeaderText(MainPageTypography::semibold14(), QPalette::WindowText, header);
    texts->addWidget(nameText);
    emailText = new AccountMenuHeaderText(
        MainPageTypography::regular12(), QPalette::PlaceholderText, header);
    texts->addWidget(emailText);
    texts->addStretch();
    headerLayout->addLayout(texts, 1);
    layout->addWidget(header);
    parkedFocus.emplace(*header);

    // Every section starts with a divider, so the first one parts the header from the rows.
    for (const QList<SidebarAccountMenuItem> &section : accountMenuSections()) {
        auto *dividerRow = new QHBoxLayout;
        dividerRow->setContentsMargins(10, 0, 10, 0);
        dividerRow->addWidget(divider(panel));
        layout->addLayout(dividerRow);
        auto *group = new QVBoxLayout;
        group->setContentsMargins(rowGroupInset, rowGroupInset, rowGroupInset, rowGroupInset);
        group->setSpacing(2);
        for (const SidebarAccountMenuItem item : section) {
            auto *row = new SidebarAccountMenuAction(item, panel);
            connect(row, &QAbstractButton::clicked, this, [this, item] {
                // leave() shuts out the mouse, but a focused row can still be clicked from the
                // keyboard while the menu goes away.
                if (!transition.isLeaving())
                    Q_EMIT itemChosen(item);
            });
            group->addWidget(row);
            rows.append(row);
            // Kept for refresh(), which updates whether this row is enabled.
            if (item == SidebarAccountMenuItem::signOut)
                signOutRow = row;
        }
        layout->addLayout(group);
    }
    // The header follows the account, and the texts the interface language, while the menu is
    // open.
    const AccountSessionFlow &account = model.accountSession();
    for (const auto changed : {&AccountSessionFlow::nameChanged, &AccountSessionFlow::emailChanged,
             &AccountSessionFlow::initialsChanged})
        connect(&account, changed, this, &AccountMenu::refresh);
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &AccountMenu::localize);
    // Comes last, since it needs the rows, the header's widgets and parkedFocus to exist.
    localize();
}

// The order matters: the titles decide the row widths, these decide the panel's width, and
// placePanel() needs the final size.
void AccountMenu::localize()
{
    int widestRow = 0;
    for (SidebarAccountMenuAction *row : std::as_const(rows)) {
        row->localize();
        widestRow = std::max(widestRow, row->sizeHint().width());
    }
    // The row group's inset counts on both sides: a widest row of 174 needs 186, so 190 stands,
    // while one of 194 makes the panel 206 wide.
    panel->setFixedWidth(std::max(panelWidth, widestRow + 2 * rowGroupInset));
    refresh();
    placePanel();
}

void AccountMenu::refresh()
{
    const AccountSessionFlow &account = model.accountSession();
    parkedFocus->setEnabled({signOutRow}, account.canChange());
    header->setAccessibleName(
        L10n::format(u"account.menu.accessibility", {account.name(), account.email()}));
    avatar->setInitials(account.initials());
    nameText->setText(account.name());
    emailText->setText(account.email());
}

// Links each row behind the one before it, so that Tab goes from the given widget through the rows
// in order. That widget must be in the menu's window, as setTabOrder() requires.
void AccountMenu::followInFocusChain(QWidget &previous)
{
    QWidget *before = &previous;
    for (QWidget *row : std::as_const(rows)) {
        setTabOrder(before, row);
        before = row;
    }
}

void AccountMenu::enter()
{
    transition.enter();
}

// Mouse input passes through to what lies beneath from the first moment, not only when the
// transition ends. The deletion is deferred because the callback belongs to the transition, a
// member that deleting the menu directly would destroy during its own call. Callers must not hold
// on to the menu beyond that point.
void AccountMenu::leave(std::chrono::nanoseconds duration)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    transition.leave(duration, [this] {
        hide();
        deleteLater();
    });
}

void AccountMenu::mousePressEvent(QMouseEvent *event)
{
    // Clicks on the panel that no row takes end here too, and leave the menu open.
    event->accept();
    // Tested against the panel and not the frame, so a press on the shadow around it counts as
    // outside.
    if (!panel->rect().contains(panel->mapFrom(this, event->position().toPoint())))
        Q_EMIT dismissed();
}

void AccountMenu::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The panel keeps to the leading corner, where the account row is.
    if (event->type() == QEvent::LayoutDirectionChange)
        placePanel();
}

// The panel's place is reckoned from the layer's bottom edge, and from its right edge in a
// right-to-left layout, so a new size moves it.
void AccountMenu::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePanel();
}

void AccountMenu::placePanel()
{
    // Settles the panel's height first, as its top is derived from it.
    panel->adjustSize();
    // In a layer 600 high, a panel 300 high starts at 600 - 76 - 300 = 224. With the shadow's room
    // the frame starts at 18 - 18 = 0 across and 224 - 10 = 214 down.
    const QRect place(
        leadingInset, height() - bottomInset - panel->height(), panel->width(), panel->height());
    frame->setGeometry(QStyle::visualRect(layoutDirection(), rect(), place + shadowRoom));
    // Relative to the frame. The room is equal on the left and right, so this holds in both layout
    // directions.
    panel->move(shadowRoom.left(), shadowRoom.top());
    // The panel grows from and shrinks towards its bottom-leading corner.
    const QRectF inFrame(panel->geometry());
    // Taken from a QRectF because the right and bottom of a QRect lie one pixel inside the true
    // edge.
    effect->setAnchor(
        layoutDirection() == Qt::RightToLeft ? inFrame.bottomRight() : inFrame.bottomLeft());
}

} // namespace Quillo
