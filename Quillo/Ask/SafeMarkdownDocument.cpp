/*
 * Converts Markdown into display blocks in two steps: the parser module yields a flat list of
 * nodes, then Conversion follows the child indices from the first node and builds nested blocks.
 * Block and inline methods pass down a growing depth, and at the limit both fall back to the
 * node's source text. That text is cut from the same UTF-8 bytes the parser read, so the bytes and
 * the tree must outlive the Conversion, which only refers to them.
 */
#include "Ask/SafeMarkdownDocument.h"

#include "Ask/MarkdownParserModule.h"
#include "Support/Unicode.h"

#include <QByteArray>
#include <QStringList>

#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// What the parser reads as text past its nesting bound lies in a node shown as its source.
static_assert(maximumMarkdownNesting == SafeMarkdownDocument::maximumDepth + 1);

using Block = SafeMarkdownDocument::Block;
using Kind = Block::Kind;
using Node = MarkdownSyntaxNode;

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// One inline node's result in two forms, built side by side. They can differ: a link's styled text
// gets the host appended, its plain text the whole destination.
struct Inline
{
    SafeMarkdownText text;
    QString plain;
};

Block block(Kind kind, const QString &plain)
{
    Block result;
    result.id = QUuid::createUuid();
    result.kind = kind;
    result.plain = plain;
    return result;
}

// Source text shown verbatim.
Block literal(const QString &source)
{
    Block result = block(Kind::literal, source);
    result.text = SafeMarkdownText(source);
    return result;
}

// Walks the parser's tree into blocks, reading the source text of what it does not render.
class Conversion
{
public:
    Conversion(const QByteArray &utf8, const MarkdownSyntaxTree &tree) : input(utf8), tree(tree) { }

    // The list must hold at least this root node, as front() of an empty vector is undefined.
    const Node &document() const { return tree.nodes.front(); }

    // Depth counts the quotes and items around a block; a list adds nothing itself, its items add
    // one for their children. Top-level blocks have depth 0, so a paragraph inside 32 quotes
    // arrives with depth 32 and becomes a literal.
    Block makeBlock(const Node &node, int depth) const
    {
        if (depth >= SafeMarkdownDocument::maximumDepth)
            return literal(sourceText(node));
        switch (node.kind) {
        // Code and rule blocks carry their content in `plain` alone; their `text` stays empty.
        case Node::Kind::codeBlock:
            return block(Kind::code, fromUtf8(node.literal));
        case Node::Kind::htmlBlock:
            return literal(sourceText(node));
        case Node::Kind::thematicBreak:
            return block(Kind::rule, u"---"_s);
        case Node::Kind::paragraph:
        case Node::Kind::heading: {
            const bool heading = node.kind == Node::Kind::heading;
            // The paragraph itself falls to makeInline's default case, which joins its children
            // one level deeper. In a paragraph at depth 31 the children thus reach 32 and show
            // their source.
            Inline content = makeInline(node, depth);
            Block result = block(heading ? Kind::heading : Kind::paragraph, content.plain);
            result.text = std::move(content.text);
            if (heading)
                result.headingLevel = node.headingLevel;
            return result;
        }
        case Node::Kind::list:
            return makeList(node, depth);
        case Node::Kind::blockQuote: {
            Block quote = block(Kind::quote, {});
            quote.children = childBlocks(node, depth + 1);
            quote.plain = joinedPlain(quote.children, u"\n\n"_s);
            return quote;
        }
        case Node::Kind::table:
            return makeTable(node, depth);
        default:
            return literal(sourceText(node));
        }
    }

    std::vector<Block> childBlocks(const Node &node, int depth) const
    {
        std::vector<Block> children;
        children.reserve(node.children.size());
        for (const std::size_t child : node.children)
            children.push_back(makeBlock(tree.nodes[child], depth));
        return children;
    }

private:
    QString sourceText(const Node &node) const
    {
        if (!node.hasSourceRange)
            return fromUtf8(tree.printed(node));
        QStringList slices;
        for (int line = node.startLine; line <= node.endLine; ++line) {
            const auto [lineStart, lineLength] = tree.lines[std::size_t(line - 1)];
            const qsizetype from = line == node.startLine ? std::max(node.startColumn - 1, 0) : 0;
            // The parser's end column is the last byte's, counted from 1.
            const qsizetype to = line == node.endLine
                ? std::min<qsizetype>(node.endColumn, qsizetype(lineLength))
                : qsizetype(lineLength);
            // An empty line has `to` equal to `from` and still adds an empty slice, which keeps
            // blank lines; only a range that ends before it starts is dropped.
            if (to < from)
                continue;
            // Columns count bytes, so the cut comes before decoding; the same offsets in a QString
            // would be wrong after any non-ASCII character.
            slices.append(QString::fromUtf8(input.mid(qsizetype(lineStart) + from, to - from)));
        }
        return slices.join(u'\n');
    }

    static QString joinedPlain(const std::vector<Block> &blocks, const QString &separator)
    {
        QStringList plains;
        plains.reserve(qsizetype(blocks.size()));
        for (const Block &child : blocks)
            plains.append(child.plain);
        return plains.join(separator);
    }

    Block makeList(const Node &node, int depth) const
    {
        Block list = block(Kind::list, {});
        qint64 index = 0;
        for (const std::size_t item : node.children)
            list.children.push_back(
                makeListItem(index++, tree.nodes[item], node.orderedListStart, depth));
        list.plain = joinedPlain(list.children, u"\n"_s);
        return list;
    }

    // With a start of 3, the items at index 0 and 1 are marked "3." and "4.". The 64-bit index
    // keeps the sum from overflowing an int. A task item also uses up an index, so the numbers
    // after it stay right.
    Block makeListItem(qint64 index, const Node &node, std::optional<int> start, int depth) const
    {
        if (node.kind == Node::Kind::taskItem)
            return literal(sourceText(node));
        Block item = block(Kind::item, {});
        item.marker = start ? QString::number(*start + index) + u'.' : u"•"_s;
        item.children = childBlocks(node, depth + 1);
        // Every line after the first is indented by two spaces. An item "a" holding a list with
        // "b" reads "• a", then "  • b"; each further level indents the inner lines again.
        item.plain
            = item.marker + u' ' + joinedPlain(item.children, u"\n"_s).replace(u'\n', u"\n  "_s);
        return item;
    }

    Block makeTable(const Node &node, int depth) const
    {
        Block table = block(Kind::table, {});
        QStringList rowPlains;
        for (const std::size_t row : node.children) {
            QList<SafeMarkdownText> cells;
            QStringList cellPlains;
            for (const std::size_t cell : tree.nodes[row].children) {
                // A table at depth 31 is still built as a table, but its cells reach 32 and show
                // their source.
                Inline content = makeInline(tree.nodes[cell], depth + 1);
                cells.append(std::move(content.text));
                cellPlains.append(content.plain);
            }
            table.rows.append(cells);
            rowPlains.append(cellPlains.join(u'\t'));
        }
        table.plain = rowPlains.join(u'\n');
        return table;
    }

    Inline verbatim(const Node &node) const
    {
        const QString source = sourceText(node);
        return {SafeMarkdownText(source), source};
    }

    Inline makeInline(const Node &node, int depth) const
    {
        if (depth >= SafeMarkdownDocument::maximumDepth)
            return verbatim(node);
        switch (node.kind) {
        case Node::Kind::text: {
            const QString text = fromUtf8(node.literal);
            return {SafeMarkdownText(text), text};
        }
        case Node::Kind::softBreak:
            return {SafeMarkdownText(u" "_s), u" "_s};
        case Node::Kind::lineBreak:
            return {SafeMarkdownText(u"\n"_s), u"\n"_s};
        case Node::Kind::code: {
            const QString code = fromUtf8(node.literal);
            SafeMarkdownText text;
            text.appendCode(code);
            return {text, code};
        }
        case Node::Kind::htmlInline:
        case Node::Kind::customInline:
        case Node::Kind::strikethrough:
            return verbatim(node);
        default:
            return makeContainer(node, depth);
        }
    }

    Inline makeContainer(const Node &node, int depth) const
    {
        Inline result;
        for (const std::size_t child : node.children) {
            Inline part = makeInline(tree.nodes[child], depth + 1);
            result.text.append(part.text);
            result.plain += part.plain;
        }
        switch (node.kind) {
        case Node::Kind::image:
            // Rebuilding from the plain text drops emphasis, code looks and links inside the
            // description.
            result.text = SafeMarkdownText(result.plain);
            break;
        case Node::Kind::strong:
            result.text.emphasizeStrongly();
            break;
        case Node::Kind::emphasis:
            result.text.emphasize();
            break;
        case Node::Kind::link: {
            const QString destination = fromUtf8(node.url);
            const std::optional<QUrl> url = SafeMarkdownDocument::safeLinkURL(destination);
            // Discards the children joined above; no run gets the rejected URL.
            if (!url)
                return verbatim(node);
            // The host must be appended before link() runs, which sets the URL on the runs present
            // at that moment; added later, it would stay outside the link.
            result.text.appendPlain(u" ("_s + url->host() + u')');
            result.text.link(*url);
            result.plain += u" ("_s + destination + u')';
            break;
        }
        default:
            break;
        }
        return result;
    }

    const QByteArray &input;
    const MarkdownSyntaxTree &tree;
};

} // namespace

SafeMarkdownDocument::SafeMarkdownDocument(const QString &markdown)
    : SafeMarkdownDocument(markdown, MarkdownParserModule::installed())
{ }

SafeMarkdownDocument::SafeMarkdownDocument(const QString &markdown, MarkdownParserModule &parser)
{
    const QByteArray utf8 = markdown.toUtf8();
    if (const auto tree = parser.parse(utf8)) {
        const Conversion conversion(utf8, *tree);
        // The document node gets no block of its own; its children are the top blocks, at depth 0.
        topBlocks = conversion.childBlocks(conversion.document(), 0);
    }
    // Covers a parser that returned no tree as well as text that yields no blocks, such as blank
    // lines alone, so a non-empty input never gives an empty document.
    if (topBlocks.empty() && !markdown.isEmpty())
        topBlocks.push_back(literal(markdown));
}

QString SafeMarkdownDocument::plainText() const
{
    QStringList plains;
    plains.reserve(qsizetype(topBlocks.size()));
    for (const Block &block : topBlocks)
        plains.append(block.plain);
    return plains.join(u"\n\n"_s);
}

std::optional<QUrl> SafeMarkdownDocument::safeLinkURL(const QString &destination)
{
    for (const char32_t scalar : Unicode::scalars(destination)) {
        if (Unicode::isWhiteSpaceProperty(scalar))
            return std::nullopt;
    }
    // Strict mode makes malformed input invalid, where the default tolerant mode would try to
    // repair it.
    const QUrl url(destination, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // A relative destination has an empty scheme and is refused here too.
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    // A link's styled text names the host, so there must be one.
    if (url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace Quillo
