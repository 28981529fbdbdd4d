#pragma once

#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>

#include <chrono>
#include <memory>

namespace Quillo {

// One event a screen reader heard from this process, with what the object it names said when
// the event was heard.
struct HeardAccessibilityEvent
{
    // As AT-SPI names it: "object:state-changed:selected",
    // "object:property-change:accessible-description", ...
    QString type;
    // For a state change, 1 when the state was set and 0 when it was cleared.
    int detail1 = 0;
    QString roleName;
    QString name;
    QString description;
};

// A screen reader in another process (libatspi, as screen readers use it) listening to this
// process's state changes and name and description changes over the AT-SPI bus, while this
// thread's event loop answers its questions. Events arrive in the order the toolkit's bridge sent
// them, so everything a step sent has been heard once a mark sent after it is (heardThrough()):
// a test asks what a step let a screen reader hear without waiting for a span of time.
class ScreenReaderEvents
{
public:
    // Returns once the reader hears this process, which the registry lists once a window of it
    // has been shown; listening() tells whether it does.
    ScreenReaderEvents();
    ~ScreenReaderEvents();
    ScreenReaderEvents(const ScreenReaderEvents &) = delete;
    ScreenReaderEvents &operator=(const ScreenReaderEvents &) = delete;

    bool listening() const { return isListening; }
    // Everything heard since the last call, up to a mark sent now.
    QList<HeardAccessibilityEvent> heardThrough();

private:
    bool sendMarkAndWait(std::chrono::milliseconds limit);
    QList<HeardAccessibilityEvent> readLines();

    class MarkAccessible;

    QProcess reader;
    // An object of no window whose description changes are the marks; its accessible interface
    // goes with it.
    std::unique_ptr<QObject> markObject;
    MarkAccessible *mark;
    int marks = 0;
    QList<HeardAccessibilityEvent> pending;
    bool isListening = false;
};

} // namespace Quillo
