#pragma once

#include "Platform/Linux/AtspiTextOffsets.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <QCoroTask>

#include <chrono>
#include <optional>

class QDBusConnection;

namespace Quillo {

class AccessibleElement;

// A stretch of text of an element, in offsets as its application's bridge counts them.
struct AtspiTextRange
{
    qint64 start = 0;
    qint64 end = 0;

    qint64 length() const { return end - start; }
    bool operator==(const AtspiTextRange &) const = default;
};

// The states of an element as the bus carries them: bit n of the words stands for the
// AtspiStateType n.
struct AtspiStates
{
    QList<uint> words;

    bool has(uint state) const
    {
        return words.size() > qsizetype(state / 32) && words[state / 32] & (1u << (state % 32));
    }
};

// An element of another application's accessibility tree, addressed by its bus name and object
// path and asked with asynchronous D-Bus calls on a connection of its own to the AT-SPI bus: the
// calling thread goes on with its events while the application answers. Every call is given a
// deadline; an answer that has not come by then, an error or a malformed
// answer all read as absent (false for the writes). Main thread only; the element must outlive the
// calls awaited on it.
class AtspiBusElement
{
public:
    using Deadline = std::chrono::steady_clock::time_point;

    AtspiBusElement(QString service, QString path);

    // The element behind an element of the focus tracking; none for any other kind.
    static std::optional<AtspiBusElement> of(const AccessibleElement &element);
    // The connection to the AT-SPI bus, made on first use; none when the bus cannot be reached.
    static QCoro::Task<std::optional<QDBusConnection>> bus();
    // The connection when it was made; never connects.
    static std::optional<QDBusConnection> connectedBus();
    // The top of the accessibility tree, which the registry serves: its children are the
    // applications' root elements.
    static AtspiBusElement desktop();
    // The process behind a unique name on the AT-SPI bus, asked of the bus (never of the
    // application) once per name.
    static QCoro::Task<std::optional<qint64>> processIdOf(QString service, Deadline deadline);

    const QString &service() const { return m_service; }
    const QString &path() const { return m_path; }
    bool operator==(const AtspiBusElement &) const = default;

    // The AT-SPI role number (AtspiRole).
    QCoro::Task<std::optional<quint32>> role(Deadline deadline) const;
    // A password field, or inside one at most six levels up. An element whose role cannot be
    // read counts as no password field; one whose parent cannot be read ends the search.
    QCoro::Task<bool> isSecure(Deadline deadline) const;
    // None at the top of the application's tree.
    QCoro::Task<std::optional<AtspiBusElement>> parent(Deadline deadline) const;
    // In their order; a child the application names as null is left out.
    QCoro::Task<std::optional<QList<AtspiBusElement>>> children(Deadline deadline) const;
    QCoro::Task<std::optional<AtspiStates>> states(Deadline deadline) const;
    // Offers the EditableText interface and has the EDITABLE state, without the READ_ONLY one.
    QCoro::Task<std::optional<bool>> isTextSettable(Deadline deadline) const;
    // How the application's bridge counts text.
    QCoro::Task<std::optional<AtspiTextCounting>> textCounting(Deadline deadline) const;
    // The first selection, or an empty range at the caret when nothing is selected.
    QCoro::Task<std::optional<AtspiTextRange>> selectedRange(Deadline deadline) const;
    QCoro::Task<std::optional<QString>> text(AtspiTextRange range, Deadline deadline) const;

    QCoro::Task<bool> insertText(
        qint64 offset, QString text, AtspiTextCounting counting, Deadline deadline) const;
    QCoro::Task<bool> deleteText(AtspiTextRange range, Deadline deadline) const;
    QCoro::Task<bool> setCaretOffset(qint64 offset, Deadline deadline) const;

private:
    QCoro::Task<std::optional<QVariant>> property(
        QString interface, QString name, Deadline deadline) const;
    QCoro::Task<std::optional<QList<QVariant>>> call(
        QString interface, QString method, Deadline deadline, QList<QVariant> arguments = {}) const;

    QString m_service;
    QString m_path;
};

} // namespace Quillo
