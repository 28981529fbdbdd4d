#include "Ask/MarkdownSyntaxTree.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace Quillo {

namespace {

using Kind = MarkdownSyntaxNode::Kind;

struct NodeDeleter
{
    void operator()(cmark_node *node) const { cmark_node_free(node); }
};
struct ParserDeleter
{
    void operator()(cmark_parser *parser) const { cmark_parser_free(parser); }
};
struct IteratorDeleter
{
    void operator()(cmark_iter *iterator) const { cmark_iter_free(iterator); }
};

using Lines = std::vector<std::pair<std::size_t, std::size_t>>;

// The lines as the parser counts them: ended by LF, CR LF or CR; an empty last line counts.
Lines splitLines(const char *utf8, std::size_t size)
{
    Lines lines;
    std::size_t start = 0;
    for (std::size_t at = 0; at < size; ++at) {
        const char byte = utf8[at];
        if (byte != '\n' && byte != '\r')
            continue;
        lines.emplace_back(start, at - start);
        if (byte == '\r' && at + 1 < size && utf8[at + 1] == '\n')
            ++at;
        start = at + 1;
    }
    lines.emplace_back(start, size - start);
    return lines;
}

// A line without the blanks and quote marks in front of it.
std::string_view content(const char *utf8, const std::pair<std::size_t, std::size_t> &line)
{
    std::string_view text(utf8 + line.first, line.second);
    const std::size_t start = text.find_first_not_of(" \t>");
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// The columns of a line that can be a table's delimiter row (cells of dashes and colons between
// pipes); none for any other line.
std::size_t delimiterColumns(std::string_view line)
{
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    if (line.find_first_not_of("|-: \t") != std::string_view::npos
        || line.find('|') == std::string_view::npos || line.find('-') == std::string_view::npos)
        return 0;
    if (line.front() == '|')
        line.remove_prefix(1);
    if (!line.empty() && line.back() == '|')
        line.remove_suffix(1);
    return std::size_t(std::count(line.begin(), line.end(), '|')) + 1;
}

// The Unicode scalars of a line: its bytes but those that continue a UTF-8 sequence.
std::size_t characters(const char *utf8, const std::pair<std::size_t, std::size_t> &line)
{
    const std::string_view text(utf8 + line.first, line.second);
    return text.size() - std::size_t(std::count_if(text.begin(), text.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
    }));
}

bool isBlank(char byte)
{
    return byte == ' ' || byte == '\t';
}

// What the first marker past the nesting bound on a line of paragraph text is read as: a letter,
// which starts no block.
constexpr char markerReplacement = 'x';

// A line of the source, for the markers of the containers it may open.
class ContainerLine
{
public:
    explicit ContainerLine(std::string_view text)
        : text(text)
        , lastNotDash(text.find_last_not_of("- \t"))
        , lastNotStar(text.find_last_not_of("* \t"))
    { }

    std::string_view text;

    // The bytes of the marker of a block quote (">") or list item ("-", "+", "*" or one to nine
    // digits followed by "." or ")", then a blank or the line's end) at `at`; 0 for none, and for
    // a thematic break ("- - -", "* * *"), which opens no list.
    std::size_t markerLength(std::size_t at) const
    {
        const std::string_view rest = text.substr(at);
        if (rest.empty())
            return 0;
        const char first = rest.front();
        if (first == '>')
            return 1;
        std::size_t length = 1;
        if (first != '-' && first != '+' && first != '*') {
            const std::size_t digits = rest.find_first_not_of("0123456789");
            if (digits == 0 || digits > 9 || digits == std::string_view::npos
                || (rest[digits] != '.' && rest[digits] != ')'))
                return 0;
            length = digits + 1;
        }
        if (length < rest.size() && !isBlank(rest[length]))
            return 0;
        // The rest is counted only when it holds nothing but that marker and blanks, which ends
        // the line's prefix or leaves at most two more markers: each byte is counted three
        // times at most.
        const std::size_t lastOther = first == '-' ? lastNotDash : lastNotStar;
        if ((first == '-' || first == '*')
            && (lastOther == std::string_view::npos || lastOther < at)
            && std::count(rest.begin(), rest.end(), first) >= 3)
            return 0;
        return length;
    }

private:
    // The last byte that could not be part of a thematic break of dashes, of stars.
    std::size_t lastNotDash;
    std::size_t lastNotStar;
};

// Whether the content of a line, past its containers' markers, is text of a paragraph: not empty,
// and no heading, fence, HTML or thematic break.
bool startsParagraph(std::string_view content)
{
    if (content.empty())
        return false;
    const char first = content.front();
    const std::size_t run = std::min(content.find_first_not_of(first), content.size());
    const bool endsRun = run == content.size() || isBlank(content[run]);
    if (first == '#')
        return !(run <= 6 && endsRun);
    if (first == '`' || first == '~')
        return run < 3;
    if (first == '<')
        return !(content.size() > 1
            && (std::isalpha(static_cast<unsigned char>(content[1])) || content[1] == '/'
                || content[1] == '!' || content[1] == '?'));
    if (first == '-' || first == '*' || first == '_') {
        const std::string_view marks = first == '-' ? "- \t" : first == '*' ? "* \t" : "_ \t";
        return content.find_first_not_of(marks) != std::string_view::npos
            || std::count(content.begin(), content.end(), first) < 3;
    }
    return true;
}

// The table extension pads every row to the width of its header, so that a wide header over short
// rows makes far more cells than the text has characters. A table is read as a table while it
// makes no more cells than the characters (Unicode scalars) of its lines: one that writes its
// cells always does (a cell takes a character at least, and its delimiter row two a column). A
// costlier table is read as the text it is written as: one dash of its delimiter row is given to the parser as a placeholder byte, which
// no cell can be made of, and every text the parser makes of the source has its placeholders back
// as the dashes they were.
struct BoundedTables
{
    // The placeholder; none when no table was bounded.
    std::optional<char> placeholder;
    // False when a costly table was found but no byte could serve as the placeholder (the source
    // makes all of them): the text is then read without tables.
    bool tables = true;

    void restore(std::string &text) const
    {
        if (placeholder)
            std::replace(text.begin(), text.end(), *placeholder, '-');
    }
};

// A byte that the parser makes text of and that no text of the source makes: neither a byte of
// it nor a numeric character reference in it; none when there is no such byte.
std::optional<char> placeholderFor(std::string_view source)
{
    bool made[32] = {};
    for (const char byte : source) {
        if (byte >= 0 && byte < 32)
            made[int(byte)] = true;
    }
    for (std::size_t at = source.find("&#"); at != std::string_view::npos;
         at = source.find("&#", at + 2)) {
        std::string_view digits = source.substr(at + 2);
        const bool hex = !digits.empty() && (digits.front() == 'x' || digits.front() == 'X');
        if (hex)
            digits.remove_prefix(1);
        unsigned long value = 0;
        for (std::size_t index = 0; index < digits.size() && index < 8; ++index) {
            const char digit = digits[index];
            if (std::isdigit(static_cast<unsigned char>(digit)))
                value = value * (hex ? 16 : 10) + unsigned(digit - '0');
            else if (hex && std::isxdigit(static_cast<unsigned char>(digit)))
                value = value * 16 + unsigned(std::tolower(digit) - 'a' + 10);
            else
                break;
        }
        if (value < 32)
            made[value] = true;
    }
    for (char byte = 1; byte < 32; ++byte) {
        // Tab, line ends, vertical tab and form feed mean something to the parser.
        if (byte >= '\t' && byte <= '\r')
            continue;
        if (!made[int(byte)])
            return byte;
    }
    return std::nullopt;
}

// A line as a table's rows see it: its block quote markers (each fewer than 4 columns in past
// the one before), and whether it starts another block past them, fewer than 4 columns in: a
// heading, a fence, a thematic break, or a list item's or block quote's marker. Other lines that
// may end a table (HTML, indented code) are taken as rows, so that the rows counted are never
// fewer than the parser's.
struct TableRowLine
{
    explicit TableRowLine(std::string_view line)
    {
        std::size_t at = 0;
        int columns = 0;
        for (; at < line.size() && columns < 4; ++at) {
            if (line[at] == '>') {
                ++quotes;
                columns = 0;
            } else if (isBlank(line[at])) {
                columns += line[at] == '\t' ? 4 - columns % 4 : 1;
            } else {
                break;
            }
        }
        const std::string_view rest = line.substr(at);
        startsBlock = columns < 4 && !rest.empty()
            && (!startsParagraph(rest) || ContainerLine(rest).markerLength(0) != 0);
    }

    int quotes = 0;
    bool startsBlock = false;
};

// Bounds the tables of `source` (changed in place). Each line that can be a delimiter row counts
// its columns for the line above it (the header) and for every line after it that the table can
// take as a row (up to a blank line, one that starts another block or one in other block
// quotes), as many rows as the parser could give the table; so each line is looked at a few
// times only.
BoundedTables boundedTables(std::string &source, const Lines &lines)
{
    // From each line on: the lines a table can take as rows, and their characters with their line
    // ends.
    std::vector<std::size_t> rowsFrom(lines.size() + 1, 0);
    std::vector<std::size_t> charactersFrom(lines.size() + 1, 0);
    int quotesAfter = 0;
    for (std::size_t index = lines.size(); index-- > 0;) {
        const TableRowLine line(std::string_view(source.data() + lines[index].first,
            lines[index].second));
        const bool continues = line.quotes == quotesAfter;
        quotesAfter = line.quotes;
        if (content(source.data(), lines[index]).empty() || line.startsBlock)
            continue;
        rowsFrom[index] = 1 + (continues ? rowsFrom[index + 1] : 0);
        charactersFrom[index] = characters(source.data(), lines[index]) + 1
            + (continues ? charactersFrom[index + 1] : 0);
    }
    // The last dash of each costly delimiter row (a dash that starts the line, followed by a
    // blank, is a list item's marker, which the parser reads before any table).
    std::vector<std::size_t> dashes;
    for (std::size_t index = 1; index < lines.size(); ++index) {
        const std::string_view line = content(source.data(), lines[index]);
        const std::size_t columns = delimiterColumns(line);
        if (columns == 0 || rowsFrom[index - 1] == 0)
            continue;
        // The header, then the rows after the delimiter row: as many as the lines from it on.
        const std::size_t cells = columns * rowsFrom[index];
        const std::size_t written
            = characters(source.data(), lines[index - 1]) + 1 + charactersFrom[index];
        const std::size_t dash = line.rfind('-');
        if (cells <= written || (dash == 0 && (line.size() == 1 || isBlank(line[1]))))
            continue;
        dashes.push_back(std::size_t(line.data() - source.data()) + dash);
    }
    BoundedTables bounded;
    if (dashes.empty())
        return bounded;
    bounded.placeholder = placeholderFor(source);
    if (!bounded.placeholder) {
        bounded.tables = false;
        return bounded;
    }
    for (const std::size_t dash : dashes)
        source[dash] = *bounded.placeholder;
    return bounded;
}

// Replaces the markers of `line` from `at` on in `bounded` (the line's bytes in the bounded
// source). The rest of a line that holds text of a paragraph reads as that text: its first marker
// becomes a letter, and the paragraph takes the lazy lines that follow as the one it stands for
// would. The markers of any other line become blanks, so that the line opens no paragraph where it
// stands for none: it ends as it would (empty containers, a heading, a fence, HTML), and an
// unmarked line after it stands as its own block.
void replaceMarkers(const ContainerLine &line, std::size_t at, char *bounded)
{
    std::size_t end = at;
    for (std::size_t marker = line.markerLength(end); marker != 0;
         marker = line.markerLength(end)) {
        end += marker;
        while (end < line.text.size() && isBlank(line.text[end]))
            ++end;
    }
    if (startsParagraph(line.text.substr(end))) {
        bounded[at] = markerReplacement;
        return;
    }
    for (std::size_t byte = at; byte < end; ++byte) {
        if (!isBlank(line.text[byte]))
            bounded[byte] = ' ';
    }
}

// How a line's markers are bounded. A marker nests at least as deep as the markers before it on
// the line, plus itself, and can nest deeper by the containers the line's other blanks continue
// (a list item for two columns at least, and no more than any earlier line could have opened;
// the blanks a marker is followed by up to its content are its own).
enum class MarkerBound {
    // By as deep as the marker can nest: the first bound of every line.
    deepest,
    // By the markers before it alone: for a line whose depth the first bound overestimated (an
    // item wider than two columns).
    markersBefore,
    // Not at all: for a line that holds no markers where it stands (code, HTML).
    none,
};

// The source as the parser reads it: on each line, the block quote and list item markers from the
// first that would nest the line deeper than maximumMarkdownNesting by the line's bound on are
// replaced (replaceMarkers), so that the line's rest lies in the last container the line could
// open. Lines keep their places and lengths, so that the tree's source ranges hold for the source
// as it came.
struct BoundedSource
{
    std::string text;
    // The offsets of the replaced markers, one line's at most, in order.
    std::vector<std::size_t> replaced;
};

BoundedSource boundedNesting(
    const char *utf8, std::size_t size, const Lines &lines, const std::vector<MarkerBound> &bounds)
{
    constexpr int tabStop = 4;
    // Blank columns after a list item's marker beyond which its content is indented code.
    constexpr int widestItemPadding = 4;
    BoundedSource bounded {std::string(utf8, size), {}};
    int deepestOpened = 0;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const auto [start, length] = lines[index];
        const ContainerLine line(std::string_view(utf8 + start, length));
        int column = 0;
        std::size_t at = 0;
        // The columns of the blanks from `at` on, which it passes.
        const auto blanks = [&] {
            int columns = 0;
            for (; at < line.text.size() && isBlank(line.text[at]); ++at) {
                const int width = line.text[at] == '\t' ? tabStop - column % tabStop : 1;
                column += width;
                columns += width;
            }
            return columns;
        };
        int markers = 0;
        int continuingColumns = blanks();
        int depth = 0;
        while (at < line.text.size()) {
            const std::size_t marker = line.markerLength(at);
            if (marker == 0)
                break;
            const int markerDepth = markers + 1 + std::min(continuingColumns / 2, deepestOpened);
            if (bounds[index] != MarkerBound::none
                && (bounds[index] == MarkerBound::deepest ? markerDepth : markers + 1)
                    > maximumMarkdownNesting) {
                replaceMarkers(line, at, bounded.text.data() + start);
                bounded.replaced.push_back(start + at);
                break;
            }
            ++markers;
            depth = markerDepth;
            const bool quote = line.text[at] == '>';
            column += int(marker);
            at += marker;
            // A quote's content starts after one blank, an item's after up to four (after one
            // when more follow); the others may continue the items open on earlier lines.
            const int padding = blanks();
            const int own
                = quote ? std::min(padding, 1) : (padding > widestItemPadding ? 1 : padding);
            continuingColumns += padding - own;
        }
        deepestOpened = std::max(deepestOpened, depth);
    }
    return bounded;
}

std::unique_ptr<cmark_node, NodeDeleter> parse(const char *utf8, std::size_t size, bool tables)
{
    static const bool registered = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return true;
    }();
    (void)registered;
    std::unique_ptr<cmark_parser, ParserDeleter> parser {cmark_parser_new(CMARK_OPT_DEFAULT)};
    for (const char *name : {"table", "strikethrough", "autolink", "tagfilter", "tasklist"}) {
        if (!tables && std::strcmp(name, "table") == 0)
            continue;
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
    cmark_parser_feed(parser.get(), utf8, size);
    return std::unique_ptr<cmark_node, NodeDeleter> {cmark_parser_finish(parser.get())};
}

// The extensions' node kinds have no public constants; their names tell them apart.
bool hasTypeName(cmark_node *node, const char *name)
{
    const char *typeName = cmark_node_get_type_string(node);
    return typeName && std::strcmp(typeName, name) == 0;
}

Kind kindOf(cmark_node *node)
{
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_PARAGRAPH:
        return Kind::paragraph;
    case CMARK_NODE_HEADING:
        return Kind::heading;
    case CMARK_NODE_CODE_BLOCK:
        return Kind::codeBlock;
    case CMARK_NODE_HTML_BLOCK:
        return Kind::htmlBlock;
    case CMARK_NODE_THEMATIC_BREAK:
        return Kind::thematicBreak;
    case CMARK_NODE_LIST:
        return Kind::list;
    case CMARK_NODE_ITEM:
        return hasTypeName(node, "tasklist") ? Kind::taskItem : Kind::item;
    case CMARK_NODE_BLOCK_QUOTE:
        return Kind::blockQuote;
    case CMARK_NODE_TEXT:
        return Kind::text;
    case CMARK_NODE_SOFTBREAK:
        return Kind::softBreak;
    case CMARK_NODE_LINEBREAK:
        return Kind::lineBreak;
    case CMARK_NODE_CODE:
        return Kind::code;
    case CMARK_NODE_HTML_INLINE:
        return Kind::htmlInline;
    case CMARK_NODE_CUSTOM_INLINE:
        return Kind::customInline;
    case CMARK_NODE_EMPH:
        return Kind::emphasis;
    case CMARK_NODE_STRONG:
        return Kind::strong;
    case CMARK_NODE_LINK:
        return Kind::link;
    case CMARK_NODE_IMAGE:
        return Kind::image;
    default:
        if (hasTypeName(node, "table"))
            return Kind::table;
        if (hasTypeName(node, "strikethrough"))
            return Kind::strikethrough;
        return Kind::other;
    }
}

// The parser's tree, kept for printing its nodes back, with the same nodes in plain values.
class CmarkSyntaxTree final : public MarkdownSyntaxTree
{
public:
    CmarkSyntaxTree(const char *utf8, std::size_t size);

    std::string printed(const MarkdownSyntaxNode &node) const override
    {
        const std::unique_ptr<char, decltype(&std::free)> text {
            cmark_render_commonmark(
                parserNodes[std::size_t(&node - nodes.data())], CMARK_OPT_DEFAULT, 0),
            &std::free};
        std::string markdown = text ? text.get() : "";
        if (!markdown.empty() && markdown.back() == '\n')
            markdown.pop_back();
        tables.restore(markdown);
        return markdown;
    }

private:
    // Parses `source` (the bounded source, whose tables it bounds) into `nodes`; returns each
    // node's parent's index (the document's own for the document).
    std::vector<std::size_t> read(std::string &source);

    BoundedTables tables;
    std::unique_ptr<cmark_node, NodeDeleter> root;
    // The parser's node of each of `nodes`, at the same index.
    std::vector<cmark_node *> parserNodes;
};

MarkdownSyntaxNode makeNode(cmark_node *node, std::size_t lineCount, const BoundedTables &tables)
{
    MarkdownSyntaxNode result;
    result.kind = kindOf(node);
    if (const char *literal = cmark_node_get_literal(node))
        result.literal = literal;
    if (result.kind == Kind::link || result.kind == Kind::image) {
        if (const char *url = cmark_node_get_url(node))
            result.url = url;
    }
    tables.restore(result.literal);
    tables.restore(result.url);
    if (result.kind == Kind::heading)
        result.headingLevel = cmark_node_get_heading_level(node);
    if (result.kind == Kind::list && cmark_node_get_list_type(node) == CMARK_ORDERED_LIST)
        result.orderedListStart = cmark_node_get_list_start(node);
    result.startLine = cmark_node_get_start_line(node);
    result.startColumn = cmark_node_get_start_column(node);
    result.endLine = cmark_node_get_end_line(node);
    result.endColumn = cmark_node_get_end_column(node);
    // The parser gives no range to some nodes (autolinks), and an inverted one to a few HTML
    // blocks; both are printed back instead, so nothing they hold goes missing.
    result.hasSourceRange = result.startLine >= 1 && std::size_t(result.endLine) <= lineCount
        && result.endLine >= result.startLine;
    return result;
}

// The offsets of `replaced` (in order) that lie in no block nested maximumMarkdownNesting deep,
// which the reader shows as its source: a replaced marker there may change what is shown. The
// levels are counted as the reader does: each node one deeper than its parent, except a list's
// items and a table's rows, which are as deep as the list or table; the document's children are
// at 0.
std::vector<std::size_t> replacementsOutsideSourceShown(
    const std::vector<MarkdownSyntaxNode> &nodes, const std::vector<std::size_t> &parents,
    const Lines &lines, const std::vector<std::size_t> &replaced)
{
    constexpr int sourceShownLevel = maximumMarkdownNesting - 1;
    std::vector<int> levels(nodes.size(), -1);
    std::vector<std::pair<std::size_t, std::size_t>> shown;
    for (std::size_t index = 1; index < nodes.size(); ++index) {
        const std::size_t parent = parents[index];
        const Kind parentKind = nodes[parent].kind;
        levels[index]
            = levels[parent] + (parentKind == Kind::list || parentKind == Kind::table ? 0 : 1);
        const MarkdownSyntaxNode &node = nodes[index];
        // Only a block shown as its source shows a replaced marker's line as it came: inline
        // content, and table rows and cells (of kind other), take the shape of their block.
        if (levels[index] != sourceShownLevel || isInlineMarkdown(node.kind)
            || node.kind == Kind::other || !node.hasSourceRange)
            continue;
        const std::size_t lineStart = lines[std::size_t(node.startLine - 1)].first;
        const auto [endStart, endLength] = lines[std::size_t(node.endLine - 1)];
        shown.emplace_back(lineStart + std::size_t(std::max(node.startColumn - 1, 0)),
            endStart + std::min(std::size_t(std::max(node.endColumn, 1)), endLength));
    }
    // The nodes come in document order: each starts after the one before it or inside it.
    std::vector<std::size_t> outside;
    std::size_t next = 0;
    std::size_t shownUpTo = 0;
    for (const std::size_t offset : replaced) {
        for (; next < shown.size() && shown[next].first <= offset; ++next)
            shownUpTo = std::max(shownUpTo, shown[next].second);
        if (next == 0 || shownUpTo <= offset)
            outside.push_back(offset);
    }
    return outside;
}

CmarkSyntaxTree::CmarkSyntaxTree(const char *utf8, std::size_t size)
{
    // A line whose replaced marker would change what is shown is read again under its next bound,
    // up to this many readings.
    constexpr int readings = 3;
    lines = splitLines(utf8, size);
    std::vector<MarkerBound> bounds(lines.size(), MarkerBound::deepest);
    for (int reading = 1;; ++reading) {
        BoundedSource source = boundedNesting(utf8, size, lines, bounds);
        const std::vector<std::size_t> parents = read(source.text);
        if (source.replaced.empty() || reading == readings)
            return;
        const std::vector<std::size_t> outside
            = replacementsOutsideSourceShown(nodes, parents, lines, source.replaced);
        if (outside.empty())
            return;
        for (const std::size_t offset : outside) {
            const auto line = std::upper_bound(lines.begin(), lines.end(), offset,
                [](std::size_t at, const auto &line) { return at < line.first; });
            MarkerBound &bound = bounds[std::size_t(line - lines.begin()) - 1];
            bound = bound == MarkerBound::deepest ? MarkerBound::markersBefore : MarkerBound::none;
        }
    }
}

std::vector<std::size_t> CmarkSyntaxTree::read(std::string &source)
{
    tables = boundedTables(source, lines);
    root = parse(source.data(), source.size(), tables.tables);
    nodes.clear();
    parserNodes.clear();
    std::vector<std::size_t> parents;
    // The path from the document to the node last entered: each node with its index.
    std::vector<std::pair<cmark_node *, std::size_t>> path;
    const std::unique_ptr<cmark_iter, IteratorDeleter> iterator {cmark_iter_new(root.get())};
    for (cmark_event_type event = cmark_iter_next(iterator.get()); event != CMARK_EVENT_DONE;
         event = cmark_iter_next(iterator.get())) {
        if (event != CMARK_EVENT_ENTER)
            continue;
        cmark_node *node = cmark_iter_get_node(iterator.get());
        const std::size_t index = nodes.size();
        nodes.push_back(makeNode(node, lines.size(), tables));
        parserNodes.push_back(node);
        cmark_node *parent = cmark_node_parent(node);
        while (!path.empty() && path.back().first != parent)
            path.pop_back();
        parents.push_back(path.empty() ? index : path.back().second);
        if (!path.empty())
            nodes[path.back().second].children.push_back(index);
        path.emplace_back(node, index);
    }
    return parents;
}

} // namespace

} // namespace Quillo

// The module's entry point (MarkdownSyntaxTree.h names it).
extern "C" __attribute__((visibility("default"))) Quillo::MarkdownSyntaxTree *
quillo_parse_markdown_syntax(const char *utf8, std::size_t size)
{
    return new Quillo::CmarkSyntaxTree(utf8, size);
}
static_assert(std::is_same_v<decltype(&quillo_parse_markdown_syntax), Quillo::ParseMarkdownSyntax>);
