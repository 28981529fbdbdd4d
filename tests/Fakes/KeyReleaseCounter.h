#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QObject>

#include <functional>

namespace Quillo {

// Counts the releases of one key anywhere in the application, whichever object receives them:
// the key as Qt names it, or the server's key code, for keys Qt names alike (Left and Right Ctrl).
// Auto-repeat releases do not count.
#pragma push_macro("KeyRelease")
#undef KeyRelease
class KeyReleaseCounter final : public QObject
{
public:
    explicit KeyReleaseCounter(Qt::Key key)
        : matches([key](const QKeyEvent &event) { return event.key() == key; })
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    explicit KeyReleaseCounter(quint32 keyCode)
        : matches([keyCode](const QKeyEvent &event) { return event.nativeScanCode() == keyCode; })
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyRelease) {
            const auto &key = *static_cast<QKeyEvent *>(event);
            if (!key.isAutoRepeat() && matches(key))
                ++count;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const std::function<bool(const QKeyEvent &)> matches;
};
#pragma pop_macro("KeyRelease")

} // namespace Quillo
