/*
 * Shows either the sign-in screen or a sidebar beside one page, as the account session and the
 * navigation model dictate. A click on a section button only changes the navigation's selection;
 * the signal that follows leads to showSelectedPage, which marks the buttons and swaps the page.
 * Changes to the account arrive as signals too and end in chooseRoot and refreshAccountRow. The
 * account menu is a layer laid by hand over the sidebar layout and held in a guarded pointer, so
 * it is tested before use. The sidebar has to be built before the first localize, showSelectedPage
 * and chooseRoot, which work on its widgets.
 */
#include "MainWindow/MainView.h"

#include "App/AppModel.h"
#include "History/HistoryPage/HistoryView.h"
#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "MainWindow/AccountInitialsAvatar.h"
#include "MainWindow/AccountMenu.h"
#include "MainWindow/HomePage/HomeView.h"
#include "MainWindow/Navigation/MainNavigationModel.h"
#include "MainWindow/Navigation/MainWindowPresentation.h"
#include "MainWindow/SignInView.h"
#include "TextProcessing/TranslationPage/TranslationView.h"
#include "TextProcessing/WritingStylesPage/WritingStyleView.h"
#include "Views/Brand/QuilloMark.h"
#include "Views/PageBlocks/LeadingTextAlignment.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/QuilloWordmark.h"
#include "Views/PageBlocks/RetiredWidget.h"
#include "Views/PageBlocks/RoundedPanel.h"
#include "Views/PageBlocks/SearchFieldToRows.h"
#include "Views/PageBlocks/SidebarToolButton.h"
#include "Views/WindowScope/AppFocusScope.h"
#include "Views/WindowScope/SidebarFocusAppearance.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Ties a section to the symbol on its button. The pointers refer to string literals, so nothing
// here owns or frees them, and the order of the table below is the order of the buttons from top
// to bottom.
struct SectionLook
{
    MainSection section;
    const char16_t *symbol;
    // The locale the symbol is resolved in, when not the interface language's.
    const char *symbolLocale = nullptr;
};

// The writing-style symbol keeps its English form in every interface language.
constexpr std::array sectionLooks {
    SectionLook {MainSection::home, u"house"},
    SectionLook {MainSection::writingStyle, u"waveform.path.ecg.text", "en"},
    SectionLook {MainSection::translation, u"translate"},
    SectionLook {MainSection::vocabulary, u"text.book.closed"},
    SectionLook {MainSection::history, u"clock.arrow.circlepath"},
};

} // namespace

// The account row at the bottom of the sidebar: who is signed in; it opens the account menu.
class SidebarAccountRow final : public QAbstractButton
{
public:
    explicit SidebarAccountRow(QWidget *parent)
        : QAbstractButton(parent), avatar(new AccountInitialsAvatar(32, 13, this))
    {
        // Takes the focus by click as well as by Tab, so the row can have it back when its menu
        // closes.
        setObjectName(u"sidebar.account"_s);
        setFocusPolicy(Qt::StrongFocus);
        // Has Qt repaint the row when the pointer enters or leaves; without it the hover tint in
        // paintEvent could go stale.
        setAttribute(Qt::WA_Hover);
        // The 32 high avatar sits at y = 8, which leaves 8 below it as well.
        setFixedHeight(48);
    }

    // Keeps the texts for paintEvent, which draws them itself. The button has no text of its own,
    // so the accessible name is all a screen reader gets; it is formatted in the current interface
    // language, and the call has to be repeated when that changes.
    void setAccount(
        const QString &accountName, const QString &accountEmail, const QString &initials)
    {
        name = accountName;
        email = accountEmail;
        avatar->setInitials(initials);
        setAccessibleName(L10n::format(u"account.menu.accessibility", {name, email}));
        update();
    }
    // Keeps the strongest tint on the row while its menu is open. The flag is the row's own, so
    // the repaint has to be asked for here.
    void setMenuPresented(bool presented)
    {
        menuPresented = presented;
        update();
    }

protected:
    void resizeEvent(QResizeEvent *) override { placeAvatar(); }

    void changeEvent(QEvent *event) override
    {
        // The interface language may turn the row round while it is shown.
        if (event->type() == QEvent::LayoutDirectionChange)
            placeAvatar();
        QAbstractButton::changeEvent(event);
    }

    // Draws in the order fill, texts, focus mark, so that nothing covers the focus mark. Positions
    // are worked out for a left-to-right row and mirrored at the end.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = palette().color(QPalette::WindowText);
        // An open menu wins over hovering, and hovering over the resting tint.
        tint.setAlphaF(menuPresented ? 0.085f : underMouse() ? 0.065f : 0.045f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);

        // The texts start after a margin of 10, the avatar's 32 and a gap of 10. In a row 190 wide
        // that is x = 52, and 190 - 52 - 10 leaves 128 for the text; longer names and addresses
        // are elided to that width.
        const int textStart = 10 + 32 + 10;
        const int textWidth = width() - textStart - 10;
        const QFontMetrics nameMetrics(MainPageTypography::semibold13());
        const QFontMetrics emailMetrics(MainPageTypography::regular12());
        // Centres the two lines and the gap of 2 as one block: with line heights of 16 and 15, (48
        // - 16 - 2 - 15) / 2 gives 7.
        const int top = (height() - nameMetrics.height() - 2 - emailMetrics.height()) / 2;
        // Mirrors a box within the row for right-to-left languages: in a row 190 wide, a box 128
        // wide at x = 52 moves to x = 10.
        const auto visual = [this](const QRect &box) {
            return QStyle::visualRect(layoutDirection(), rect(), box);
        };
        const QRect nameBox = visual({textStart, top, textWidth, nameMetrics.height()});
        const QRect emailBox
            = visual({textStart, top + nameMetrics.height() + 2, textWidth, emailMetrics.height()});
        painter.setFont(MainPageTypography::semibold13());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(nameBox,
            int(QStyle::visualAlignment(layoutDirection(), Qt::AlignVCenter | Qt::AlignLeading)),
            nameMetrics.elidedText(name, Qt::ElideRight, textWidth));
        painter.setFont(MainPageTypography::regular12());
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(emailBox,
            int(QStyle::visualAlignment(layoutDirection(), Qt::AlignVCenter | Qt::AlignLeading)),
            emailMetrics.elidedText(email, Qt::ElideRight, textWidth));
        SidebarFocusAppearance::draw(painter, *this);
    }

private:
    // Has to run again whenever the row's width or direction changes, since the mirrored position
    // depends on both. visualPos mirrors a point, not a box, so right to left it yields the
    // avatar's right edge, and its width less one is taken off: in a row 190 wide, 189 - 10 = 179,
    // less 31 is 148, and the avatar covers 148 to 179 with 10 free beside it.
    void placeAvatar()
    {
        avatar->move(QStyle::visualPos(layoutDirection(), rect(), QPoint(10, 8))
            - (layoutDirection() == Qt::RightToLeft ? QPoint(avatar->width() - 1, 0) : QPoint()));
    }

    AccountInitialsAvatar *avatar;
    QString name;
    QString email;
    bool menuPresented = false;
};

MainView::MainView(AppModel &model, HistoryStore &historyStore,
    const PersonalVocabularyView::Services &vocabulary, MainNavigationModel &navigation,
    URLOpening &browser, QUrl website, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , model(model)
    , historyStore(historyStore)
    , vocabulary(vocabulary)
    , navigation(navigation)
    , clock(clock)
    , root(new QStackedLayout(this))
    , signIn(new SignInView(model, browser, std::move(website), this))
{
    sidebarLayout = makeSidebarLayout();
    setMinimumSize(920, 620);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    new AppFocusScope(this);
    // The first widget added to a stacked layout becomes the current one, so the view starts on
    // the sign-in screen and showSelectedPage below makes no page yet; chooseRoot, called last,
    // makes it if somebody is signed in.
    root->addWidget(signIn);
    root->addWidget(sidebarLayout);

    const AccountSessionFlow &account = model.accountSession();
    // The menu goes at once, before chooseRoot may hide the layout it lies on. One that stays open
    // is refreshed for the new status. The member is written as this->model because the
    // constructor's parameter has the same name and is not captured.
    connect(&account, &AccountSessionFlow::statusChanged, this, [this] {
        if (closesAccountMenu(this->model.accountSession().status()))
            closeAccountMenu(std::chrono::milliseconds::zero(), false);
        if (accountMenu)
            accountMenu->refresh();
        chooseRoot();
    });
    connect(&account, &AccountSessionFlow::emailChanged, this, &MainView::chooseRoot);
    connect(&account, &AccountSessionFlow::nameChanged, this, &MainView::refreshAccountRow);
    connect(&account, &AccountSessionFlow::emailChanged, this, &MainView::refreshAccountRow);
    connect(&account, &AccountSessionFlow::initialsChanged, this, &MainView::refreshAccountRow);
    connect(&model.dictationState(), &DictationState::phaseChanged, this, [this] {
        if (accountMenu)
            accountMenu->refresh();
    });
    connect(&navigation, &MainNavigationModel::selectionChanged, this, &MainView::showSelectedPage);
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &MainView::localize);
    refreshAccountRow();
    localize();
    showSelectedPage();
    chooseRoot();
}

// The sidebar column is 210 wide plus 8 on either side, and the stretch gives the page all the
// rest: at the minimum width of 920 that is 694.
QWidget *MainView::makeSidebarLayout()
{
    auto *layout = new QWidget(this);
    auto *row = new QHBoxLayout(layout);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(makeSidebar());
    auto *pageHolder = new QWidget(layout);
    pageArea = new QVBoxLayout(pageHolder);
    pageArea->setContentsMargins(0, 0, 0, 0);
    row->addWidget(pageHolder, 1);
    return layout;
}

// Builds the sidebar from top to bottom: brand, section buttons, a stretch, the account row. It
// sets slogan, sectionButtons and accountRow, and leaves the slogan without text until localize
// runs.
QWidget *MainView::makeSidebar()
{
    auto *column = new QWidget(this);
    auto *margins = new QVBoxLayout(column);
    margins->setContentsMargins(8, 8, 8, 8);
    auto *panel = new RoundedPanel(
        {.cornerRadius = 18, .fill = QPalette::WindowText, .fillOpacity = 0.055f}, column);
    panel->setObjectName(u"sidebar"_s);
    panel->setFixedWidth(210);
    margins->addWidget(panel);

    auto *stack = new QVBoxLayout(panel);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *brand = new QHBoxLayout;
    brand->setContentsMargins(14, 18, 14, 18);
    brand->setSpacing(8);
    brand->addWidget(new QuilloMark(32, 0.68, panel), 0, Qt::AlignVCenter);
    auto *brandTexts = new QVBoxLayout;
    brandTexts->setSpacing(2);
    auto *wordmarkLine = new QHBoxLayout;
    wordmarkLine->setSpacing(7);
    wordmarkLine->addWidget(makeQuilloWordmark(18, -0.3, panel));
    wordmarkLine->addStretch();
    brandTexts->addLayout(wordmarkLine);
    slogan = new QLabel(panel);
    slogan->setObjectName(u"sidebar.slogan"_s);
    slogan->setFont(MainPageTypography::medium12());
    slogan->setForegroundRole(QPalette::PlaceholderText);
    slogan->setTextFormat(Qt::PlainText);
    slogan->setWordWrap(true);
    keepTextOnLeadingSide(*slogan, Qt::AlignVCenter);
    brandTexts->addWidget(slogan);
    brand->addLayout(brandTexts, 1);
    stack->addLayout(brand);

    auto *sections = new QVBoxLayout;
    sections->setContentsMargins(10, 0, 10, 0);
    sections->setSpacing(4);
    for (const SectionLook &look : sectionLooks) {
        const auto symbolLocale = look.symbolLocale
            ? std::optional(QLocale(QString::fromLatin1(look.symbolLocale)))
            : std::nullopt;
        auto *button = new SidebarToolButton(
            title(look.section), QString::fromUtf16(look.symbol), 16, symbolLocale, panel);
        button->setObjectName(u"sidebar."_s + rawValue(look.section));
        // Only the model is told. The highlight and the page follow from its signal, so a
        // selection made elsewhere takes the same path as a click.
        connect(button, &QAbstractButton::clicked, this,
            [this, section = look.section] { navigation.setSelection(section); });
        sections->addWidget(button);
        sectionButtons[look.section] = button;
    }
    stack->addLayout(sections);
    stack->addStretch();

    auto *accountPlace = new QVBoxLayout;
    accountPlace->setContentsMargins(10, 0, 10, 12);
    accountRow = new SidebarAccountRow(panel);
    connect(accountRow, &QAbstractButton::clicked, this, &MainView::toggleAccountMenu);
    accountPlace->addWidget(accountRow);
    stack->addLayout(accountPlace);
    return column;
}

// Can be called at any time and as often as wanted: it acts only when the side in front is not the
// one the session calls for, or when the page is not of the selected section.
void MainView::chooseRoot()
{
    const AccountSessionFlow &account = model.accountSession();
    const bool signedIn = showsSidebarLayout(account.status(), account.email());
    // True when the right side is already in front, be it the sidebar or the sign-in screen.
    if (signedIn == (root->currentWidget() == sidebarLayout)) {
        if (signedIn && pageSection != navigation.selection())
            makeSelectedPage();
        return;
    }
    if (signedIn) {
        // The selected page is made as the sidebar comes forward, before it shows.
        makeSelectedPage();
        root->setCurrentWidget(sidebarLayout);
        return;
    }
    // Nothing the account left on its page is seen by the next one: the page goes with the
    // sidebar layout, and the keyboard focus that was on either moves to the first way to sign in.
    const bool hadFocus = sidebarLayout->isAncestorOf(window()->focusWidget());
    root->setCurrentWidget(signIn);
    if (QWidget *firstMethod = firstTabStopIn(*signIn); hadFocus && firstMethod)
        firstMethod->setFocus(Qt::OtherFocusReason);
    // Clearing both fields makes the next sign-in start without a page, and keeps makeSelectedPage
    // from retiring this one a second time.
    if (page) {
        retireWidget(*page);
        page = nullptr;
        pageSection.reset();
    }
}

// The buttons are marked even behind the sign-in screen, but a page is made only when the sidebar
// is in front.
void MainView::showSelectedPage()
{
    for (const auto &[section, button] : sectionButtons)
        button->setSelected(section == navigation.selection());
    if (root->currentWidget() == sidebarLayout)
        makeSelectedPage();
}

// Replaces the page even if the section is the same, so callers decide whether a new one is
// needed. The old page is retired before the new one joins pageArea, and pageSection changes along
// with page.
void MainView::makeSelectedPage()
{
    if (page)
        retireWidget(*page);
    pageSection = navigation.selection();
    page = makePage(*pageSection, pageArea->parentWidget());
    pageArea->addWidget(page);
}

// The new page belongs to `parent`. The history and translation pages ask for the settings by
// signal, which is turned into a navigation call here, while the home page is given the navigation
// itself.
QWidget *MainView::makePage(MainSection section, QWidget *parent)
{
    switch (section) {
    case MainSection::home:
        return new HomeView(model, historyStore, navigation, parent);
    case MainSection::history: {
        auto *history = new HistoryView(historyStore, parent);
        connect(history, &HistoryView::settingsRequested, this,
            [this] { navigation.openSettings(SettingsDestination::account); });
        return history;
    }
    case MainSection::vocabulary:
        return new PersonalVocabularyView(vocabulary, parent);
    case MainSection::translation: {
        auto *translation = new TranslationView(model, parent);
        connect(translation, &TranslationView::shortcutSettingsRequested, this,
            [this] { navigation.openSettings(SettingsDestination::shortcuts); });
        return translation;
    }
    case MainSection::writingStyle:
        return new WritingStyleView(model, parent);
    }
    // Each case above returns. A new section needs a case here as well as an entry in
    // sectionLooks, because reaching this macro in a release build is undefined behaviour.
    Q_UNREACHABLE();
    return nullptr;
}

void MainView::localize()
{
    slogan->setText(L10n::string(u"brand.slogan"));
    // At most two lines, as high as the fonts that draw the slogan's script make them.
    QTextLayout layout(slogan->text(), slogan->font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // With no limit to the width the whole slogan falls on one line, whose height then takes in
    // each font used for it.
    line.setLineWidth(std::numeric_limits<int>::max());
    layout.endLayout();
    // The line is rounded up before doubling: a height of 15.2 gives 2 * 16 = 32, where rounding
    // down would cut into the second line.
    slogan->setMaximumHeight(2 * int(std::ceil(line.height())));
    for (const auto &[section, button] : sectionButtons)
        button->setTitle(title(section));
    // The account is the same, but the row's accessible name is a translated text.
    refreshAccountRow();
}

void MainView::refreshAccountRow()
{
    const AccountSessionFlow &account = model.accountSession();
    accountRow->setAccount(account.name(), account.email(), account.initials());
}

// False during the fade although the pointer is still set, so a click on the account row at that
// time opens a new menu.
bool MainView::isAccountMenuPresented() const
{
    return accountMenu && !accountMenu->isLeaving();
}

void MainView::toggleAccountMenu()
{
    if (isAccountMenuPresented())
        closeAccountMenu(AccountMenuTransition::toggleDuration, false);
    else
        openAccountMenu();
}

void MainView::openAccountMenu()
{
    // A menu still fading out makes way at once.
    delete accountMenu;
    // The menu is a child of the sidebar layout's widget but in no layout, so its size is set here
    // and again in resizeEvent.
    accountMenu = new AccountMenu(model, clock, sidebarLayout);
    accountMenu->setGeometry(sidebarLayout->rect());
    connect(accountMenu, &AccountMenu::itemChosen, this, &MainView::performAccountMenuItem);
    connect(accountMenu, &AccountMenu::dismissed, this,
        [this] { closeAccountMenu(AccountMenuTransition::closeDuration, true); });
    accountMenu->followInFocusChain(*accountRow);
    accountMenu->show();
    accountMenu->raise();
    accountMenu->enter();
    accountRow->setMenuPresented(true);
}

// Does nothing without a presented menu, so a second request during the fade neither restarts it
// nor moves the focus.
void MainView::closeAccountMenu(std::chrono::milliseconds animation, bool returnFocus)
{
    if (!isAccountMenuPresented())
        return;
    accountMenu->leave(animation);
    accountRow->setMenuPresented(false);
    if (returnFocus) {
        // Once the key or click that closed the menu is handled; the layer is still fading out
        // then, and the row takes the focus from whichever of its rows had it.
        QTimer::singleShot(
            0, accountRow, [row = accountRow] { row->setFocus(Qt::OtherFocusReason); });
    }
}

// Closes the menu before acting and leaves the focus to whatever the item opens. If signing out
// then asks for the menu to close again, closeAccountMenu finds it leaving and returns.
void MainView::performAccountMenuItem(SidebarAccountMenuItem item)
{
    closeAccountMenu(AccountMenuTransition::closeDuration, false);
    switch (item) {
    case SidebarAccountMenuItem::preferences:
        navigation.openSettings(std::nullopt);
        break;
    case SidebarAccountMenuItem::feedback:
        navigation.openFeedback();
        break;
    case SidebarAccountMenuItem::help:
        navigation.openHelp();
        break;
    case SidebarAccountMenuItem::signOut:
        model.signOut();
        break;
    }
}

// Keeps the menu over the whole sidebar layout, also while it fades out.
void MainView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (accountMenu)
        accountMenu->setGeometry(sidebarLayout->rect());
}

// Gets the keys that the focused child left unhandled. Escape is used up only while the menu is
// presented; otherwise, like other keys, it goes to the base class, which lets it travel on to the
// parent.
void MainView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && isAccountMenuPresented()) {
        closeAccountMenu(AccountMenuTransition::closeDuration, true);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace Quillo
