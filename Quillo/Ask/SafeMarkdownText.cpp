/*
 * Builds inline text as a list of runs in which none is empty and no two neighbours share a look.
 * Text is added through the single-run append, which keeps both rules; a change of look is set on
 * every run, and the list is then rebuilt through that append.
 */
#include "Ask/SafeMarkdownText.h"

namespace Quillo {

// Compares everything but the text. A look left out here would be lost when neighbours merge.
bool SafeMarkdownRun::sameLook(const SafeMarkdownRun &other) const
{
    return emphasized == other.emphasized && stronglyEmphasized == other.stronglyEmphasized
        && code == other.code && link == other.link;
}

SafeMarkdownText::SafeMarkdownText(const QString &plain)
{
    appendPlain(plain);
}

void SafeMarkdownText::appendPlain(const QString &text)
{
    SafeMarkdownRun run;
    run.text = text;
    append(run);
}

void SafeMarkdownText::appendCode(const QString &code)
{
    SafeMarkdownRun run;
    run.text = code;
    run.code = true;
    append(run);
}

void SafeMarkdownText::append(const SafeMarkdownRun &run)
{
    if (run.text.isEmpty())
        return;
    if (!parts.isEmpty() && parts.last().sameLook(run))
        parts.last().text += run.text;
    else
        parts.append(run);
}

void SafeMarkdownText::append(const SafeMarkdownText &other)
{
    for (const SafeMarkdownRun &run : other.parts)
        append(run);
}

void SafeMarkdownText::emphasize()
{
    for (SafeMarkdownRun &run : parts)
        run.emphasized = true;
    mergeNeighbours();
}

void SafeMarkdownText::emphasizeStrongly()
{
    for (SafeMarkdownRun &run : parts)
        run.stronglyEmphasized = true;
    mergeNeighbours();
}

void SafeMarkdownText::link(const QUrl &url)
{
    for (SafeMarkdownRun &run : parts)
        run.link = url;
    mergeNeighbours();
}

QString SafeMarkdownText::toString() const
{
    QString text;
    for (const SafeMarkdownRun &run : parts)
        text += run.text;
    return text;
}

void SafeMarkdownText::mergeNeighbours()
{
    QList<SafeMarkdownRun> merged;
    merged.reserve(parts.size());
    // Emptying `parts` first lets append() refill it: a plain "a" and an emphasized "b" become one
    // run "ab" after emphasize().
    std::swap(merged, parts);
    for (const SafeMarkdownRun &run : std::as_const(merged))
        append(run);
}

} // namespace Quillo
