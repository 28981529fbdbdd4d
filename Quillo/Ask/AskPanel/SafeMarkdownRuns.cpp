#include "Ask/AskPanel/SafeMarkdownRuns.h"

#include <QFontDatabase>
#include <QPalette>
#include <QTextCharFormat>
#include <QTextCursor>

namespace Quillo {

namespace {

QTextCharFormat runFormat(const SafeMarkdownRun &run, const QFont &font, const QPalette &palette)
{
    QTextCharFormat format;
    QFont runFont = font;
    if (run.code) {
        runFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        runFont.setPixelSize(14);
        QColor background = palette.color(QPalette::PlaceholderText);
        background.setAlphaF(0.12f);
        format.setBackground(background);
    }
    if (run.stronglyEmphasized)
        runFont.setWeight(QFont::Bold);
    if (run.emphasized)
        runFont.setItalic(true);
    format.setFont(runFont);
    if (!run.link.isEmpty()) {
        format.setAnchor(true);
        format.setAnchorHref(run.link.toString(QUrl::FullyEncoded));
        format.setForeground(palette.color(QPalette::Link));
        format.setFontUnderline(true);
    }
    return format;
}

} // namespace

void insertSafeMarkdownRuns(QTextCursor &cursor, const SafeMarkdownText &text, const QFont &font,
    const QPalette &palette, int linesPerBlock)
{
    int lines = 0;
    for (const SafeMarkdownRun &run : text.runs()) {
        QString shown = run.text;
        if (linesPerBlock > 0) {
            for (QChar &character : shown) {
                if (character == u'\n' && ++lines % linesPerBlock != 0)
                    character = QChar::LineSeparator;
            }
        }
        cursor.insertText(shown, runFormat(run, font, palette));
    }
}

} // namespace Quillo
