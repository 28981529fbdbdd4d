#pragma once

#include "Platform/AccessibleElement.h"

#include <QByteArray>
#include <QHash>

#include <chrono>
#include <optional>

using AtspiAccessible = struct _AtspiAccessible;

namespace Quillo {

// An element of another application's accessibility tree on the AT-SPI bus, through libatspi.
// Each call is one or a few synchronous messages to the application, each bounded by the
// messaging time-out; an element of this process answers every call as absent or failed without
// sending anything, since this process could not answer while it waits.
//
// Text offsets count what the application's toolkit counts: UTF-16 units for Qt, characters
// for the others. The length of inserted text is given the same way for Qt and in UTF-8 bytes
// for the others, as each toolkit's bridge reads it.
class AtspiElement final : public AccessibleElement
{
public:
    // How long one call may wait for its answer.
    static constexpr std::chrono::milliseconds messagingTimeout {1000};

    // A stretch of calls to the application behind an element. Allowed unless that is this
    // process, the application has gone, or it lately kept calls waiting as long as the
    // messaging time-out: such an application is left alone for a few seconds, so that one
    // that hangs costs the main thread one time-out instead of one per call.
    class Calls
    {
    public:
        explicit Calls(AtspiAccessible *accessible);
        // The application with that unique name on the AT-SPI bus, and its process; empty or
        // none when unknown.
        Calls(const QByteArray &uniqueName, std::optional<qint64> processId);
        ~Calls();

        Calls(const Calls &) = delete;
        Calls &operator=(const Calls &) = delete;

        bool allowed() const { return permitted; }

    private:
        QByteArray application;
        bool permitted = false;
        std::chrono::steady_clock::time_point start;
    };

    // Takes a reference of its own to `accessible`.
    explicit AtspiElement(AtspiAccessible *accessible);
    ~AtspiElement() override;

    AtspiElement(const AtspiElement &) = delete;
    AtspiElement &operator=(const AtspiElement &) = delete;

    // The process on the AT-SPI bus behind `accessible`, asked of the bus (never of the
    // application) once per application.
    static std::optional<qint64> processIdOf(AtspiAccessible *accessible);
    // The processes learnt so far, by unique name on the AT-SPI bus: such a name is never given
    // twice while the bus runs.
    static QHash<QByteArray, qint64> &knownProcessIds();

    AtspiAccessible *accessible() const { return handle; }

    AccessibleRole role() const override;
    std::shared_ptr<AccessibleElement> parent() const override;
    std::shared_ptr<AccessibleElement> window() const override;
    std::optional<qint64> processId() const override;
    bool isSameElement(const AccessibleElement &other) const override;
    Result<bool, AccessibilityError> isTextSettable() const override;
    std::optional<AccessibilityError> replaceSelectedText(const QString &text) override;
    bool isFocused() const override;
    bool canTakeFocus() const override;
    bool takeFocus() override;

private:
    AccessibilityError failure() const;

    AtspiAccessible *const handle;
};

} // namespace Quillo
