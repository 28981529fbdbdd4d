#pragma once

#include "Platform/Pasteboard.h"

#include <QSet>

namespace Quillo {

// The X11 CLIPBOARD selection through Qt's clipboard. What this process writes is served by Qt
// from the main thread's event loop for as long as the process owns the selection. A snapshot
// keeps the types the owner really offers: Qt's own derived types (an "application/x-qt-image"
// made up from any image type) and the selection protocol's bookkeeping targets are left out,
// so that a restore offers the same types as before. Needs a QGuiApplication.
class QClipboardPasteboard final : public Pasteboard
{
public:
    PasteboardSnapshot capture() override;
    void restore(const PasteboardSnapshot &snapshot) override;
    bool write(const PasteboardSnapshot &item) override;
    std::optional<QByteArray> data(const QString &type) override;

private:
    // The names of the targets the owner lists; none when they cannot be read.
    std::optional<QSet<QString>> offeredTargets(const QByteArray &targets) const;
};

} // namespace Quillo
