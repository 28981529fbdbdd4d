#pragma once

#include "Platform/AccessibilityPermission.h"

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <chrono>

class QDBusConnection;
class QDBusMessage;

namespace Quillo {

// Accessibility on an X11 desktop: the AT-SPI bus reachable with "org.a11y.Status" IsEnabled
// true (toolkits then expose their text fields), and an X display that offers XTest (posting
// keys) and XInput 2 (observing keys). The display is checked once, at construction; the AT-SPI
// status follows the bus's change signals, so answering costs a load.
//
// Threads: made, used and destroyed on one thread with an event loop (the interface thread),
// except isGranted(), which any thread may call. Nothing here waits for the bus: construction
// sends the first reading and returns; its answer, the change signals and later readings arrive
// on that thread's event loop. A reading the bus leaves unanswered for `readingBound` counts as
// not granted until a later reading answers: readAgain() and request() read again. One reading is
// under way at a time; a change while one is under way is read once it has ended.
class AtspiAccessibilityPermission final
    : public QObject
    , public AccessibilityPermission
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultReadingBound {3000};

    // `displayName` names the X display; empty means there is none. The AT-SPI status is read
    // on the session bus, or on `bus`.
    explicit AtspiAccessibilityPermission(const QByteArray &displayName = qgetenv("DISPLAY"));
    AtspiAccessibilityPermission(const QByteArray &displayName, const QDBusConnection &bus,
        std::chrono::milliseconds readingBound = defaultReadingBound);
    ~AtspiAccessibilityPermission() override;

    AtspiAccessibilityPermission(const AtspiAccessibilityPermission &) = delete;
    AtspiAccessibilityPermission &operator=(const AtspiAccessibilityPermission &) = delete;

    // Any thread.
    bool isGranted() const override;
    QCoro::Task<> firstAnswer() override;
    // Sets IsEnabled, starting the AT-SPI bus if the session can, then reads it; one request at a
    // time, each bounded by `readingBound`.
    void request() override;
    void readAgain() override;

Q_SIGNALS:
    // isGranted() may answer otherwise: a reading or a change came in.
    void changed();
    // The first reading has answered, or its bound has passed.
    void firstAnswerRead();

private Q_SLOTS:
    void statusPropertiesChanged(const QDBusMessage &message);

private:
    // Asks for IsEnabled, without waiting and without starting the bus; asked while a reading is
    // under way, it reads once that one has ended.
    void read();
    void ownerChanged(const QString &newOwner);
    void store(bool value);
    QDBusConnection bus() const;

    const bool displayOffersInputExtensions;
    // The name of the connection to the bus.
    const QString busName;
    const std::chrono::milliseconds readingBound;
    // Unset while the bus has no owner, and until the first reading answers.
    std::atomic<bool> enabled = false;
    bool answered = false;
    bool reading = false;
    bool readingWanted = false;
    bool requesting = false;
};

} // namespace Quillo
