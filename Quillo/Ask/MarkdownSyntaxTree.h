#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Quillo {

// A node of a Markdown text as the parser module reads it, in plain values: only the module links
// the parser (MarkdownParserModule loads it).
struct MarkdownSyntaxNode
{
    enum class Kind {
        paragraph,
        heading,
        codeBlock,
        htmlBlock,
        thematicBreak,
        list,
        item,
        taskItem,
        blockQuote,
        table,
        text,
        softBreak,
        lineBreak,
        code,
        htmlInline,
        customInline,
        emphasis,
        strong,
        link,
        image,
        strikethrough,
        // What the parser's extensions make besides (table rows and cells among them).
        other,
    };

    Kind kind = Kind::other;
    // Of a leaf that has one (text, code, HTML), in UTF-8.
    std::string literal;
    // Of a link or image: its destination, in UTF-8.
    std::string url;
    // Of a heading: 1 to 6.
    int headingLevel = 0;
    // Of an ordered list: its first number.
    std::optional<int> orderedListStart;
    // Where the node is in the source: lines (MarkdownSyntaxTree::lines) and byte columns counted
    // from 1, the end column being the last byte's.
    int startLine = 0;
    int startColumn = 0;
    int endLine = 0;
    int endColumn = 0;
    // False when the parser gives the node no range within the source (autolinks, a few HTML
    // blocks): its source is then what MarkdownSyntaxTree::printed makes of it.
    bool hasSourceRange = false;
    // Indices in MarkdownSyntaxTree::nodes, in order.
    std::vector<std::size_t> children;
};

// Whether a node of this kind is inline content (of a paragraph, heading or table cell).
inline bool isInlineMarkdown(MarkdownSyntaxNode::Kind kind)
{
    using Kind = MarkdownSyntaxNode::Kind;
    switch (kind) {
    case Kind::text:
    case Kind::softBreak:
    case Kind::lineBreak:
    case Kind::code:
    case Kind::htmlInline:
    case Kind::customInline:
    case Kind::emphasis:
    case Kind::strong:
    case Kind::link:
    case Kind::image:
    case Kind::strikethrough:
        return true;
    default:
        return false;
    }
}

// The block quotes and list items a line of text may be nested in. The parser's time to add a
// node grows with the node's depth, so that a text of thousands of nested quotes would take
// seconds; a marker that would nest a line deeper than this reads as the text it is written as
// (and so does the rest of its line). It is so read only where it lies in a node this deep
// (nested maximumMarkdownNesting - 1 times), which the reader shows as its own source text: what
// an answer shows never changes.
inline constexpr int maximumMarkdownNesting = 33;

// A Markdown text read as CommonMark with the table, strikethrough, autolink, tag-filter and
// task-list extensions and no smart punctuation, no deeper than maximumMarkdownNesting. A table
// makes no more cells than the bytes of its lines: the table extension pads every row to the width
// of its header, and a table whose header would pad short rows into more cells than that is read
// as the paragraphs of text it is written as. Made by the parser module, which keeps the parser's
// own tree alive with it for `printed`.
class MarkdownSyntaxTree
{
public:
    virtual ~MarkdownSyntaxTree() = default;

    // One of `nodes` printed back as Markdown by the parser, without the line feed that ends a
    // printed block.
    virtual std::string printed(const MarkdownSyntaxNode &node) const = 0;

    // The document, then its nodes in document order: a flat list, so that no depth of nesting
    // makes building, walking or freeing the tree recurse.
    std::vector<MarkdownSyntaxNode> nodes;
    // The source's lines as the parser counts them (ended by LF, CR LF or CR; an empty last line
    // counts): each line's first byte and length, line endings left out.
    std::vector<std::pair<std::size_t, std::size_t>> lines;
};

// The parser module's one entry point, looked up by this name: `size` bytes of UTF-8 read into a
// tree. Never fails; the caller owns what it returns.
using ParseMarkdownSyntax = MarkdownSyntaxTree *(*)(const char *utf8, std::size_t size);
inline constexpr char parseMarkdownSyntaxSymbol[] = "quillo_parse_markdown_syntax";

} // namespace Quillo
