/*
 * Records a shortcut from the keyboard and paints the current one as key caps. During a recording
 * an application-wide event filter takes the key events, the translator turns them into
 * HotKeyEvents, and ShortcutRecording decides whether each is ignored, offered, refused or
 * cancels. The optional `recording` is the state the other methods check: startRecording() sets it
 * along with the keyboard grab and the filter, and endRecording() undoes all three. The title is
 * also the accessible description, so screen readers get the text that is painted while recording.
 */
#include "Shortcuts/ShortcutSettings/ShortcutRecorderButton.h"

#include "Localization/L10n.h"
#include "Platform/KeyEventTranslating.h"
#include "Views/Brand/BrandColors.h"
#include "Views/PageBlocks/LocalizedText.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PressableAccessible.h"
#include "Views/WindowScope/SidebarFocusAppearance.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// The recorder as screen readers meet it: a button, checked while it records. The toolkit's
// AT-SPI bridge passes a change of the checked state on with its new value, and a screen reader
// then reads the focused recorder again: its description says the recording prompt, or the
// shortcut once the recording ended. (A change of the name or description alone reaches screen
// readers without the new text.)
class RecorderAccessible final : public PressableAccessible
{
public:
    explicit RecorderAccessible(ShortcutRecorderButton *recorder)
        : PressableAccessible(recorder, QAccessible::Button)
    { }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = static_cast<const ShortcutRecorderButton *>(widget())->isRecording();
        return state;
    }
};

// Returning nullptr leaves other classes to the remaining factories. The recorder class is final,
// so a match on its name makes the cast valid.
QAccessibleInterface *recorderAccessible(const QString &className, QObject *object)
{
    if (className != QLatin1StringView(ShortcutRecorderButton::staticMetaObject.className()))
        return nullptr;
    return new RecorderAccessible(static_cast<ShortcutRecorderButton *>(object));
}

} // namespace

ShortcutRecorderButton::ShortcutRecorderButton(KeyEventTranslating &keys, QWidget *parent)
    : QAbstractButton(parent), keys(keys)
{
    // A function-local static installs the factory once per process, however many recorders are
    // built.
    static const bool recordersInstalled = [] {
        QAccessible::installFactory(&recorderAccessible);
        return true;
    }();
    Q_UNUSED(recordersInstalled);
    setObjectName(u"shortcut.recorder"_s);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setLayoutDirection(Qt::LeftToRight);
    setFont(MainPageTypography::systemFont(13, QFont::Medium));
    showLocalized(this, u"settings.shortcut.record_help"_s, &QWidget::setToolTip);
    setAccessibleName(L10n::string(u"settings.shortcut.record_accessibility_label"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &ShortcutRecorderButton::toggleRecording);
    refreshTitle();
}

ShortcutRecorderButton::~ShortcutRecorderButton()
{
    // A recorder destroyed while recording still has to give the keyboard back to the application.
    // Unlike endRecording(), this emits no signal.
    if (recording) {
        qApp->removeEventFilter(this);
        releaseKeyboard();
    }
}

void ShortcutRecorderButton::configure(
    const GlobalShortcut &shortcut, bool enabled, const QString &actionName, bool adding)
{
    this->adding = adding;
    setAccessibleName(
        actionName + u". "_s + L10n::string(u"settings.shortcut.record_accessibility_label"));
    // The minimum width depends on the shortcut's names. The layout measures again later from the
    // event loop, when m_shortcut already holds the new value.
    if (shortcut != m_shortcut)
        updateGeometry();
    m_shortcut = shortcut;
    // Disabling ends a running recording at once through changeEvent(), and the title is then
    // rebuilt from m_shortcut, so the new shortcut has to be stored first.
    setEnabled(enabled);
    // A running recording keeps its prompt or refusal text; endRecording() refreshes the title
    // afterwards.
    if (enabled && !recording) {
        refreshTitle();
        if (adding && !startedAdding) {
            startedAdding = true;
            // Queued because startRecording() does nothing while the control is hidden, and
            // configure() can run before it is shown. startedAdding is set first, so another
            // configure() call does not queue a second start.
            QTimer::singleShot(0, this, &ShortcutRecorderButton::startRecording);
        }
    }
    update();
}

QSize ShortcutRecorderButton::sizeHint() const
{
    return {290, 52};
}

QSize ShortcutRecorderButton::minimumSizeHint() const
{
    const QFontMetricsF metrics(MainPageTypography::systemFont(13, QFont::Medium));
    // The first 16 is the padding inside a cap, 8 on each side; the 16 in the result is the margin
    // at both edges of the control. A widest name of 40 gives 40 + 16 + 16 = 72.
    qreal widestCap = 0;
    for (const QString &name : m_shortcut.displayComponents())
        widestCap = std::max(widestCap, metrics.horizontalAdvance(name) + 16);
    return {int(std::ceil(widestCap)) + 16, 52};
}

void ShortcutRecorderButton::toggleRecording()
{
    if (recording)
        stopRecording();
    else
        startRecording();
}

void ShortcutRecorderButton::startRecording()
{
    if (!isEnabled() || recording || !isVisible())
        return;
    setFocus(Qt::OtherFocusReason);
    // In an inactive window setFocus() only marks the control for later, so a recording would wait
    // for keys that go to another window.
    if (!hasFocus() && !window()->isActiveWindow())
        return;
    keys.reset();
    // Set before announceRecording(), because the accessible state reads isRecording(). The title
    // is also changed before the announcement, so a screen reader that reads the control again
    // finds the prompt.
    recording.emplace();
    setTitle(L10n::string(u"settings.shortcut.recording"));
    announceRecording();
    Q_EMIT recordingChanged(true);
    grabKeyboard();
    qApp->installEventFilter(this);
}

void ShortcutRecorderButton::stopRecording()
{
    endRecording(true);
}

void ShortcutRecorderButton::endRecording(bool resignFocus)
{
    // One recording can be ended more than once, for example by a queued stop after Escape; the
    // later calls do nothing.
    if (!recording)
        return;
    qApp->removeEventFilter(this);
    releaseKeyboard();
    // Cleared before clearFocus(), whose focus-out event calls endRecording() again and must find
    // nothing left to end. The signal comes last, so its receivers see the recorder idle.
    recording.reset();
    refreshTitle();
    announceRecording();
    // The window keeps no focused control (also while it is inactive), so Space does not click
    // the recorder again.
    if (resignFocus && window()->focusWidget() == this)
        clearFocus();
    Q_EMIT recordingChanged(false);
}

void ShortcutRecorderButton::announceRecording()
{
    // In a state change event the bits that are set name the states that changed, not their new
    // values; those are read from RecorderAccessible::state().
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void ShortcutRecorderButton::acceptOffer()
{
    // Only sets a flag, which offer() reads once the signal has returned, so the recording does
    // not end in the middle of the owner's slot.
    offerAccepted = true;
}

bool ShortcutRecorderButton::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Every key of the application is the recorder's while it records; a key reaches the
        // filter once for each object it passes, and is taken at the first.
        handleKey(*static_cast<QKeyEvent *>(event), event->type() == QEvent::KeyPress);
        return true;
    case QEvent::ShortcutOverride:
        // An accepted override keeps the application's own shortcuts from firing; the key then
        // arrives as an ordinary KeyPress.
        event->accept();
        return true;
    case QEvent::WindowDeactivate:
        if (watched == window()) {
            // Runs from the event loop after the window has handled its deactivation. The timer is
            // bound to this object, so the call is dropped if the control is destroyed first.
            QTimer::singleShot(0, this, &ShortcutRecorderButton::stopRecording);
        }
        return false;
    default:
        return false;
    }
}

void ShortcutRecorderButton::handleKey(const QKeyEvent &event, bool press)
{
    if (!recording)
        return;
    // An event without a translation is dropped and the recording goes on.
    const auto translated = keys.translate(event.nativeScanCode(), press);
    if (!translated)
        return;
    // Qt key values below Qt::Key_Escape stand for characters, so Qt::Key_A gives "A". Keys from
    // there on, such as the arrows, pass an empty string.
    const QString characters = event.key() > 0 && event.key() < Qt::Key_Escape
        ? QString(QChar(char16_t(event.key())))
        : QString();
    // Qt's timestamps are in milliseconds: 1500 is passed on as 1.5 seconds.
    const ShortcutRecording::Step step
        = recording->handle(*translated, double(event.timestamp()) / 1000, characters);
    switch (step.kind) {
    case ShortcutRecording::Step::Kind::none:
        break;
    case ShortcutRecording::Step::Kind::offer:
        offer(step.shortcut);
        break;
    case ShortcutRecording::Step::Kind::reject:
        reject(step.messageKey);
        break;
    case ShortcutRecording::Step::Kind::cancel:
        stopRecording();
        break;
    }
}

void ShortcutRecorderButton::offer(const GlobalShortcut &shortcut)
{
    // Cleared first, so an acceptOffer() called outside an offer does not count. The owner answers
    // during the emit, which needs a direct connection, and may delete this control in its slot;
    // `alive` is therefore checked before any member is used again.
    offerAccepted = false;
    const QPointer<ShortcutRecorderButton> alive(this);
    Q_EMIT shortcutOffered(shortcut);
    if (!alive)
        return;
    if (std::exchange(offerAccepted, false)) {
        // Stored before the recording ends, because endRecording() rebuilds the title from
        // m_shortcut.
        m_shortcut = shortcut;
        stopRecording();
        return;
    }
    reject(localizationKey(ShortcutValidationResult::duplicate));
}

void ShortcutRecorderButton::reject(const QString &messageKey)
{
    QApplication::beep();
    setTitle(L10n::string(messageKey));
    Q_EMIT rejected(messageKey);
}

void ShortcutRecorderButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        stopRecording();
}

void ShortcutRecorderButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    // The focus moving to another control ends a recording; the window merely losing its
    // activation is watched on its own.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        endRecording(false);
}

void ShortcutRecorderButton::refreshTitle()
{
    // An adding recorder shows the prompt even when idle, matching paintEvent(), which then draws
    // the title instead of key caps.
    setTitle(adding ? L10n::string(u"settings.shortcut.recording")
                    : m_shortcut.displayComponents().join(u" + "_s));
}

void ShortcutRecorderButton::setTitle(const QString &title)
{
    m_title = title;
    setAccessibleDescription(title);
    update();
}

void ShortcutRecorderButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor separator = palette().color(QPalette::WindowText);
    separator.setAlphaF(0.18f);
    painter.setPen(recording ? QPen(brandBlue(), 2) : QPen(separator, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds, 12, 12);
    SidebarFocusAppearance::draw(painter, *this);

    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    if (recording || adding) {
        painter.setFont(MainPageTypography::systemFont(13));
        painter.drawText(QRectF(rect()).adjusted(12, 0, -12, 0),
            Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, m_title);
        return;
    }

    painter.setFont(MainPageTypography::systemFont(13, QFont::Medium));
    const QFontMetricsF metrics(painter.font());
    constexpr qreal capHeight = 34;
    qreal x = 8;
    // Up to a height of 60 a single row is centred: at 52, y is (52 - 34) / 2 = 9. A taller
    // control starts at 8 and leaves the space below for wrapped rows.
    qreal y = height() > 60 ? 8 : (height() - capHeight) / 2;
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.08f);
    for (const QString &name : m_shortcut.displayComponents()) {
        // A cap is at most as wide as the control less its two margins of 8; a longer name is
        // elided when drawn.
        const qreal capWidth = std::min(metrics.horizontalAdvance(name) + 16, width() - 16.0);
        // The first cap of a row does not wrap, however wide it is. Rows are 40 apart, which is
        // the cap height of 34 plus the same gap of 6 as between caps.
        if (x > 8 && x + capWidth > width() - 8) {
            x = 8;
            y += 40;
        }
        const QRectF cap(x, y, capWidth, capHeight);
        QPainterPath shape;
        shape.addRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        painter.fillPath(shape, fill);
        painter.strokePath(shape, QPen(separator, 1));
        painter.drawText(cap.adjusted(8, 0, -8, 0), Qt::AlignCenter,
            metrics.elidedText(name, Qt::ElideRight, capWidth - 16));
        x += capWidth + 6;
    }
}

} // namespace Quillo
