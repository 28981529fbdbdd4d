#pragma once

#include "Ask/SafeMarkdownText.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <vector>

namespace Quillo {

class MarkdownParserModule;

// An Ask answer's Markdown turned into display blocks that can be drawn without interpreting
// HTML, loading an image or following an unchecked link. What is not a known, harmless kind of
// node (raw HTML, strikethrough, task items, links that fail the safe-link rule, anything nested
// 32 levels deep) is kept as its own Markdown source text, shown verbatim. Images become their
// description. Can be built on any thread.
class SafeMarkdownDocument
{
public:
    static constexpr int maximumDepth = 32;

    struct Block
    {
        enum class Kind { heading, item, paragraph, code, quote, list, rule, table, literal };

        // New for every block built.
        QUuid id;
        Kind kind = Kind::paragraph;
        // Of a heading: 1 to 6.
        int headingLevel = 0;
        // Of a list item: "•", or its number followed by ".".
        QString marker;
        // A paragraph's or heading's inline content; a literal's source text.
        SafeMarkdownText text;
        QString plain;
        // Of a quote, list or list item.
        std::vector<Block> children;
        // Of a table: the header row, then the body rows.
        QList<QList<SafeMarkdownText>> rows;
    };

    // Parses CommonMark with the table, strikethrough, autolink, tag-filter and task-list
    // extensions and no smart punctuation, with the installed parser module. Never fails: without
    // the module, the whole text is one literal block.
    explicit SafeMarkdownDocument(const QString &markdown);
    SafeMarkdownDocument(const QString &markdown, MarkdownParserModule &parser);

    const std::vector<Block> &blocks() const { return topBlocks; }
    // The blocks' plain texts joined by a blank line.
    QString plainText() const;

    // The URL when `destination` holds no white space and parses as an http or https URL with
    // a host and without a user or password.
    static std::optional<QUrl> safeLinkURL(const QString &destination);

private:
    std::vector<Block> topBlocks;
};

} // namespace Quillo
