#include "Ask/MarkdownSyntaxTree.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// Whether the table extension could make more than maximumMarkdownTableCells cells of the text:
// each line that can be a delimiter row counts its columns for the header above it and for every
// line after it up to a blank one. Stops counting past the limit, so it looks at each line at
// most once plus the limit.
bool mayMakeTooManyCells(const char *utf8, const Lines &lines)
{
    std::size_t cells = 0;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::size_t columns = delimiterColumns(content(utf8, lines[index]));
        if (columns == 0)
            continue;
        cells += columns;
        for (std::size_t row = index + 1; row < lines.size() && !content(utf8, lines[row]).empty()
             && cells <= maximumMarkdownTableCells;
             ++row)
            cells += columns;
        if (cells > maximumMarkdownTableCells)
            return true;
    }
    return false;
}

bool isBlank(char byte)
{
    return byte == ' ' || byte == '\t';
}

// What a marker past the nesting bound is read as: a letter, which starts no block.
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

// The source as the parser reads it: on each line, the first block quote or list item marker
// that would nest the line deeper than maximumMarkdownNesting by the line's bound is replaced by a
// letter, so that the line's rest is the text of the last container the line could open. Lines
// keep their places and lengths, so that the tree's source ranges hold for the source as it came.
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
                bounded.text[start + at] = markerReplacement;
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
        return markdown;
    }

private:
    // Parses `source` (the bounded source) into `nodes`; returns each node's parent's index (the
    // document's own for the document).
    std::vector<std::size_t> read(const std::string &source);

    std::unique_ptr<cmark_node, NodeDeleter> root;
    // The parser's node of each of `nodes`, at the same index.
    std::vector<cmark_node *> parserNodes;
};

MarkdownSyntaxNode makeNode(cmark_node *node, std::size_t lineCount)
{
    MarkdownSyntaxNode result;
    result.kind = kindOf(node);
    if (const char *literal = cmark_node_get_literal(node))
        result.literal = literal;
    if (result.kind == Kind::link || result.kind == Kind::image) {
        if (const char *url = cmark_node_get_url(node))
            result.url = url;
    }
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
        const BoundedSource source = boundedNesting(utf8, size, lines, bounds);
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

std::vector<std::size_t> CmarkSyntaxTree::read(const std::string &source)
{
    root = parse(source.data(), source.size(), !mayMakeTooManyCells(source.data(), lines));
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
        nodes.push_back(makeNode(node, lines.size()));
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
