#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace Quillo {

// Sets an environment variable, or unsets it for a null value, and restores what it was when
// the scope ends.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const QByteArray &value)
        : name(name), previous(qgetenv(name)), wasSet(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (wasSet)
            qputenv(name, previous);
        else
            qunsetenv(name);
    }
    Q_DISABLE_COPY_MOVE(ScopedEnvironment)

private:
    const char *name;
    QByteArray previous;
    bool wasSet;
};

} // namespace Quillo
