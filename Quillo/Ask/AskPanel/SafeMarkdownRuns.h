#pragma once

#include "Ask/SafeMarkdownText.h"

class QFont;
class QPalette;
class QTextCursor;

namespace Quillo {

// Writes `text` at `cursor`, run by run with character formats (never from HTML or Markdown):
// emphasis, strong emphasis, inline code on its faint background, and links, whose targets the
// formats carry. The line feeds but every 64th become line separators: a document sets up, and
// lays out again, every block it holds, so that thousands of one-line blocks would keep the
// interface busy for tens of milliseconds. A line separator reads, selects and copies as the line
// feed it stands for; a block started at every 64th line continues the cursor's block without its
// top margin.
// The font `run` is drawn in, in a text of `font`.
QFont safeMarkdownRunFont(const SafeMarkdownRun &run, const QFont &font);

void insertSafeMarkdownRuns(
    QTextCursor &cursor, const SafeMarkdownText &text, const QFont &font, const QPalette &palette);

} // namespace Quillo
