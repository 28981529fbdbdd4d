/*
 * Turns the runs of a parsed text into formatted text in a document. Each run gets one character
 * format, built on the font that safeMarkdownRunFont() also gives to callers measuring text, and
 * is inserted in pieces wherever a new block is due.
 */
#include "Ask/AskPanel/SafeMarkdownRuns.h"

#include <QFontDatabase>
#include <QPalette>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

namespace Quillo {

namespace {

constexpr int linesPerBlock = 64;

QTextCharFormat runFormat(const SafeMarkdownRun &run, const QFont &font, const QPalette &palette)
{
    QTextCharFormat format;
    if (run.code) {
        QColor background = palette.color(QPalette::PlaceholderText);
        background.setAlphaF(0.12f);
        format.setBackground(background);
    }
    format.setFont(safeMarkdownRunFont(run, font));
    if (!run.link.isEmpty()) {
        format.setAnchor(true);
        format.setAnchorHref(run.link.toString(QUrl::FullyEncoded));
        format.setForeground(palette.color(QPalette::Link));
        format.setFontUnderline(true);
    }
    return format;
}

} // namespace

QFont safeMarkdownRunFont(const SafeMarkdownRun &run, const QFont &font)
{
    QFont runFont = font;
    // Code replaces the text's font, size included, so this comes before weight and slant, which
    // then apply to code too.
    if (run.code) {
        runFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        runFont.setPixelSize(14);
    }
    if (run.stronglyEmphasized)
        runFont.setWeight(QFont::Bold);
    if (run.emphasized)
        runFont.setItalic(true);
    return runFont;
}

void insertSafeMarkdownRuns(
    QTextCursor &cursor, const SafeMarkdownText &text, const QFont &font, const QPalette &palette)
{
    // Copied from the cursor's block, so that settings such as tab positions carry over to the
    // blocks started here.
    QTextBlockFormat continuation = cursor.blockFormat();
    continuation.setTopMargin(0);
    int lines = 0;
    for (const SafeMarkdownRun &run : text.runs()) {
        const QTextCharFormat format = runFormat(run, font, palette);
        QString shown = run.text;
        qsizetype written = 0;
        for (qsizetype at = 0; at < shown.size(); ++at) {
            if (shown[at] != u'\n')
                continue;
            // The count runs on across runs: line feeds 1 to 63 become separators, and the 64th
            // starts a block.
            if (++lines % linesPerBlock != 0) {
                shown[at] = QChar::LineSeparator;
                continue;
            }
            cursor.insertText(shown.mid(written, at - written), format);
            cursor.insertBlock(continuation, format);
            written = at + 1;
        }
        cursor.insertText(shown.mid(written), format);
    }
}

} // namespace Quillo
