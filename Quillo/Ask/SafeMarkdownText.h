#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace Quillo {

// A stretch of an answer's inline text that shares one look.
struct SafeMarkdownRun
{
    QString text;
    bool emphasized = false;
    bool stronglyEmphasized = false;
    // Inline code: drawn monospaced on a faint background.
    bool code = false;
    // Empty unless the run belongs to a link that passed the safe-link rule.
    QUrl link;

    bool sameLook(const SafeMarkdownRun &other) const;
    bool operator==(const SafeMarkdownRun &) const = default;
};

// Inline text with its runs; neighbouring runs of the same look are kept as one.
class SafeMarkdownText
{
public:
    SafeMarkdownText() = default;
    explicit SafeMarkdownText(const QString &plain);

    void append(const SafeMarkdownRun &run);
    void append(const SafeMarkdownText &other);
    // A run without any look.
    void appendPlain(const QString &text);
    void appendCode(const QString &code);

    // Every run gets the flag, keeping those it had.
    void emphasize();
    void emphasizeStrongly();
    void link(const QUrl &url);

    const QList<SafeMarkdownRun> &runs() const { return parts; }
    QString toString() const;
    bool isEmpty() const { return parts.isEmpty(); }

    bool operator==(const SafeMarkdownText &) const = default;

private:
    void mergeNeighbours();

    QList<SafeMarkdownRun> parts;
};

} // namespace Quillo
