#pragma once

#include <QString>
#include <QtGlobal>

namespace Quillo {

// How an application's AT-SPI bridge counts text: Qt's counts offsets and inserted lengths in
// UTF-16 units; the others count offsets in characters (code points) and inserted lengths in
// UTF-8 bytes.
enum class AtspiTextCounting { utf16, codePoints };

// The bridge of the toolkit named by the application's "ToolkitName".
AtspiTextCounting atspiTextCounting(const char *toolkitName);
// How many offsets `text` spans in the bridge's count.
qsizetype atspiOffsetLength(const QString &text, AtspiTextCounting counting);
// The length argument of an insertion of `text`, as the bridge reads it.
qsizetype atspiInsertionLength(const QString &text, AtspiTextCounting counting);

} // namespace Quillo
