#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace Quillo {

// The contents of the pasteboard: its one item, as every type it offers with that type's
// data, in the order offered. Empty for an empty pasteboard.
struct PasteboardSnapshot
{
    QList<std::pair<QString, QByteArray>> representations;

    bool operator==(const PasteboardSnapshot &) const = default;
};

// The desktop's general pasteboard (the clipboard), holding one item that other applications
// paste. Types are MIME types. Main thread only; this process must keep running its event loop
// for others to read what it wrote.
class Pasteboard
{
public:
    virtual ~Pasteboard() = default;

    // The type of plain text, UTF-8.
    static inline const QString plainTextType = QStringLiteral("text/plain");

    // Every type the current item offers, with its data; types without data are left out.
    virtual PasteboardSnapshot capture() = 0;
    // Clears the pasteboard and writes the snapshot back as its item; an empty snapshot leaves
    // the pasteboard cleared.
    virtual void restore(const PasteboardSnapshot &snapshot) = 0;
    // Clears the pasteboard and writes `item` as its one item; false when the pasteboard
    // refused it.
    virtual bool write(const PasteboardSnapshot &item) = 0;
    // The current item's data for `type`; none when it does not offer that type.
    virtual std::optional<QByteArray> data(const QString &type) = 0;
};

} // namespace Quillo
