/*
 * Runs account deletion as a window-modal dialog between the pages and the model. Clicks in the
 * pages become calls on the model; changes in the deletion flow, the account's email, the typed
 * code or the language lead back to `showContent`, which builds the content afresh and hands it to
 * the pages. `date` is the time that code entry is judged by, renewed each second while a code can
 * be entered and null otherwise.
 */
#include "Settings/AccountDeletion/AccountDeletionSheet.h"

#include "App/AppModel.h"
#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Settings/AccountDeletion/AccountDeletionPages.h"
#include "Support/Clock.h"
#include "Views/PageBlocks/LocalizedText.h"
#include "Views/WindowScope/AppFocusScope.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

using Kind = QuilloAccountDeletionState::Kind;
using Page = AccountDeletionSheetContent::Page;

constexpr int sheetWidth = 520;
constexpr int sheetMinimumHeight = 340;
constexpr int sheetMaximumHeight = 460;

} // namespace

AccountDeletionSheet::AccountDeletionSheet(AppModel &model, Clock &clock, QWidget *parent)
    : QDialog(parent)
    , model(model)
    , deletion(model.accountDeletion())
    , clock(clock)
    , m_pages(new AccountDeletionPages(this))
{
    showLocalized(this, u"account.deletion.title"_s, &QWidget::setWindowTitle);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    setMinimumHeight(sheetMinimumHeight);
    setMaximumHeight(sheetMaximumHeight);
    new AppFocusScope(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    // Takes the clock's time and not `date`, which is null until code entry begins.
    connect(m_pages, &AccountDeletionPages::sendCodeClicked, this,
        [this] { this->model.requestAccountDeletionCode(this->clock.now()); });
    connect(m_pages, &AccountDeletionPages::resendClicked, this, [this] {
        // Emptying the field also runs `showContent`, so the old code is gone before the request
        // starts.
        m_pages->codeField()->clear();
        this->model.requestAccountDeletionCode(date);
    });
    connect(m_pages, &AccountDeletionPages::cancelClicked, this,
        [this] { this->model.cancelAccountDeletion(); });
    connect(m_pages, &AccountDeletionPages::deleteClicked, this,
        [this] { this->model.confirmAccountDeletion(code(), date); });
    connect(m_pages, &AccountDeletionPages::codeSubmitted, this, &AccountDeletionSheet::submitCode);
    connect(m_pages, &AccountDeletionPages::doneClicked, this,
        [this] { this->model.acknowledgeAccountDeletion(); });
    connect(
        m_pages->codeField(), &QLineEdit::textChanged, this, &AccountDeletionSheet::showContent);

    connect(
        &deletion, &AccountDeletionFlow::stateChanged, this, &AccountDeletionSheet::followState);
    connect(&deletion, &AccountDeletionFlow::inputResetRevisionChanged, this,
        &AccountDeletionSheet::resetInput);
    connect(
        &deletion, &AccountDeletionFlow::errorChanged, this, &AccountDeletionSheet::showContent);
    connect(&model.accountSession(), &AccountSessionFlow::emailChanged, this,
        &AccountDeletionSheet::showContent);
    // The pages' texts follow the language on their own; the shown state's texts are worked out
    // again, and the sheet's height follows them once they are laid out.
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &AccountDeletionSheet::showContent);
    showContent();
    fitHeight();
}

AccountDeletionSheet::~AccountDeletionSheet() = default;

// Qt calls this for Escape and for closing the window. It only tells the model and does not hide
// the dialog itself. While the server deletes, the wish is ignored; after that it counts as Done,
// before that as Cancel.
void AccountDeletionSheet::reject()
{
    switch (deletion.state().kind()) {
    case Kind::deleting:
        return;
    case Kind::deleted:
        model.acknowledgeAccountDeletion();
        return;
    default:
        model.cancelAccountDeletion();
        return;
    }
}

bool AccountDeletionSheet::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    // Shown, its texts are in the fonts and direction of the window they are shown in.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        fitHeight();
    return handled;
}

void AccountDeletionSheet::keyPressEvent(QKeyEvent *event)
{
    const bool cancelHeld
        = (shown.page == Page::notice || shown.page == Page::verification) && !shown.cancelEnabled;
    // Left to `QDialog`, Escape would reach `reject` and cancel the deletion although the Cancel
    // button is disabled.
    if (event->key() == Qt::Key_Escape && cancelHeld) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AccountDeletionSheet::showContent()
{
    const QuilloAccountDeletionState &state = deletion.state();
    const bool codeEntry = AccountDeletionSheetContent::showsCodeEntry(state);
    // The timer starts once, on entering code entry; later calls keep the `date` of the last tick.
    // A key typed at 10:00:05.7 is thus judged by the tick at 10:00:05.0, the same time the
    // countdown is worked out from.
    if (codeEntry && !timeline) {
        date = clock.now();
        timeline = clock.wakeEvery(1s, [this] {
            date = this->clock.now();
            showContent();
        });
    } else if (!codeEntry) {
        timeline.reset();
        date = QDateTime();
    }
    // Kept in a member because `keyPressEvent` needs to know which page is up and whether
    // cancelling is allowed.
    shown = AccountDeletionSheetContent::of({
        .deletion = state,
        .error = deletion.error(),
        .email = model.accountSession().email(),
        .codeAccepted = codeEntry && deletion.canSubmitCode(code(), date),
        .resendDelay = codeEntry ? deletion.resendDelay(date) : 0,
    });
    m_pages->present(shown);
}

void AccountDeletionSheet::followState()
{
    showContent();
    // The field takes the focus once the page that holds it is in place.
    if (deletion.state().kind() == Kind::awaitingCode)
        QMetaObject::invokeMethod(
            this, [this] { m_pages->codeField()->setFocus(Qt::OtherFocusReason); },
            Qt::QueuedConnection);
}

void AccountDeletionSheet::resetInput()
{
    m_pages->codeField()->clear();
    if (deletion.state().kind() == Kind::awaitingCode)
        m_pages->codeField()->setFocus(Qt::OtherFocusReason);
}

// Return does not go through the Delete button, so a disabled button cannot stop it; the code is
// checked here instead.
void AccountDeletionSheet::submitCode()
{
    if (deletion.canSubmitCode(code(), date))
        model.confirmAccountDeletion(code(), date);
}

void AccountDeletionSheet::fitHeight()
{
    // Qt holds the result to the limits set in the constructor: a hint of 300 gives 340, 400 stays
    // 400 and 600 gives 460.
    resize(sheetWidth, sizeHint().height());
}

QString AccountDeletionSheet::code() const
{
    return m_pages->codeField()->text();
}

} // namespace Quillo
