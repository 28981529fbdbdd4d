/*
 * Collects the accessibility events of this process as an outside listener hears them, through a
 * Python script that prints one JSON object per line. Since events arrive with a delay, the class
 * sends a numbered mark of its own and reads until that mark comes back; what was heard on the way
 * gathers in `pending`. The constructor uses the same round trip to find out when listening works,
 * and heardThrough() to know that it has caught up.
 */
#include "Fakes/ScreenReaderEvents.h"

#include "Fakes/EventLoop.h"
#include "Fakes/OwnAccessibilityTree.h"

#include <QAccessibleObject>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Events with this name are taken for marks and never handed to the test.
const QString markName = u"screen-reader-mark"_s;

bool isMark(const HeardAccessibilityEvent &event)
{
    return event.name == markName;
}

} // namespace

// The mark as screen readers meet it: a text named `markName` whose description is the number of
// the last mark sent.
class ScreenReaderEvents::MarkAccessible final : public QAccessibleObject
{
public:
    using QAccessibleObject::QAccessibleObject;

    // Hangs the mark under the application's root, though the application does not list it as a
    // child.
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(QCoreApplication::instance());
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return markName;
        return kind == QAccessible::Description ? description : QString();
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override { return {}; }

    QString description;
};

ScreenReaderEvents::ScreenReaderEvents()
    : markObject(std::make_unique<QObject>()), mark(new MarkAccessible(markObject.get()))
{
    // Registering hands the interface to Qt, which deletes it along with `markObject`; `mark` is
    // just a borrowed pointer.
    QAccessible::registerAccessibleInterface(mark);
    if (!findOwnAccessibilityApplication())
        return;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(QStringLiteral(QUILLO_SYSTEM_PYTHON),
        {QStringLiteral(QUILLO_TESTS_SOURCE_DIR "/Fakes/screen-reader-events.py"),
            QString::number(QCoreApplication::applicationPid())});
    // The wait also ends when the script exits, so a script that fails to run does not cost the
    // whole hang limit.
    if (!processEventsUntil(
            [this] { return reader.canReadLine() || reader.state() == QProcess::NotRunning; })
        || reader.readLine().trimmed() != "listening")
        return;
    // The toolkit's bridge sends events only once it has heard from the registry that someone
    // listens, which it learns on its own: marks are sent until one is heard.
    const QDeadlineTimer hang(hangLimit);
    // Each try gets 200 ms, because a mark sent before the bridge is ready is lost and waiting
    // longer for it would not help.
    while (!isListening && !hang.hasExpired() && reader.state() != QProcess::NotRunning)
        isListening = sendMarkAndWait(std::chrono::milliseconds(200));
    // Events heard during the start-up do not belong to the test's first heardThrough().
    pending.clear();
}

ScreenReaderEvents::~ScreenReaderEvents()
{
    if (reader.state() == QProcess::NotRunning)
        return;
    reader.closeWriteChannel();
    if (!processEventsUntil([this] { return reader.state() == QProcess::NotRunning; })) {
        reader.kill();
        reader.waitForFinished(hangLimitMsecs);
    }
}

QList<HeardAccessibilityEvent> ScreenReaderEvents::heardThrough()
{
    if (!sendMarkAndWait(hangLimit))
        ADD_FAILURE() << "the screen reader stopped hearing this process";
    // Empties the list, so the next call returns only what is heard after this one.
    return std::exchange(pending, {});
}

// Sends a mark and reads what arrives until the mark is heard, or `limit` passed; the mark is not
// kept.
bool ScreenReaderEvents::sendMarkAndWait(std::chrono::milliseconds limit)
{
    // The number is set before the event goes out, so a listener asking for the description gets
    // the new one.
    mark->description = QString::number(++marks);
    QAccessibleEvent sent(mark, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&sent);
    bool heardMark = false;
    processEventsUntil(
        [&] {
            for (HeardAccessibilityEvent &event : readLines()) {
                // A late mark from an earlier try is dropped without ending the wait: with `marks`
                // at 3, hearing "2" changes nothing and "3" ends it.
                if (isMark(event))
                    heardMark = heardMark || event.description == QString::number(marks);
                else
                    pending.append(std::move(event));
            }
            return heardMark || reader.state() == QProcess::NotRunning;
        },
        limit);
    return heardMark;
}

QList<HeardAccessibilityEvent> ScreenReaderEvents::readLines()
{
    QList<HeardAccessibilityEvent> events;
    // Takes complete lines only; a half-arrived one stays in the process's buffer for the next
    // call.
    while (reader.canReadLine()) {
        const QJsonObject line = QJsonDocument::fromJson(reader.readLine()).object();
        events.append({
            .type = line.value(u"type"_s).toString(),
            .detail1 = line.value(u"detail1"_s).toInt(),
            .roleName = line.value(u"role"_s).toString(),
            .name = line.value(u"name"_s).toString(),
            .description = line.value(u"description"_s).toString(),
        });
    }
    return events;
}

} // namespace Quillo
