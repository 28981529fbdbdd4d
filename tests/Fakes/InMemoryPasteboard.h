/*
 * Models a pasteboard as one current item that writes, restores and other applications replace.
 * The pasteboard's own changes also go into `history`, while foreign ones are only counted. A
 * one-shot hook lets a test act between a write and its caller's next step.
 */
#pragma once

#include "Platform/Pasteboard.h"

#include <QList>

#include <functional>
#include <utility>

namespace Quillo {

// A pasteboard holding one item in memory. Every write and restore is kept in `history`.
class InMemoryPasteboard final : public Pasteboard
{
public:
    // Leaves out representations without bytes, though `data` still returns those as empty: with
    // "a" holding 3 bytes and "b" none, only "a" is captured.
    PasteboardSnapshot capture() override
    {
        PasteboardSnapshot snapshot;
        for (const auto &representation : item.representations) {
            if (!representation.second.isEmpty())
                snapshot.representations.append(representation);
        }
        return snapshot;
    }

    // Neither `refusesWrites` nor the hook applies here.
    void restore(const PasteboardSnapshot &snapshot) override
    {
        item = snapshot;
        history.append(snapshot);
        ++restores;
    }

    bool write(const PasteboardSnapshot &written) override
    {
        // A refused write leaves the item, the history and the pending hook as they were.
        if (refusesWrites)
            return false;
        item = written;
        history.append(written);
        // The hook is cleared before it runs, so it may write again without calling itself, or set
        // a new hook for a later write. The item is already in place, so the hook can replace it
        // and the write still reports true.
        if (const auto hook = std::exchange(afterNextWrite, nullptr))
            hook();
        return true;
    }

    std::optional<QByteArray> data(const QString &type) override
    {
        for (const auto &[offered, bytes] : item.representations) {
            if (offered == type)
                return bytes;
        }
        return std::nullopt;
    }

    // What another application writes.
    void writeElsewhere(PasteboardSnapshot other)
    {
        item = std::move(other);
        ++foreignWrites;
    }

    PasteboardSnapshot item;
    QList<PasteboardSnapshot> history;
    bool refusesWrites = false;
    // Runs once, right after the next accepted write.
    std::function<void()> afterNextWrite;
    int restores = 0;
    int foreignWrites = 0;
};

} // namespace Quillo
