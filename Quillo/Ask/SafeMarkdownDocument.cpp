#include "Ask/SafeMarkdownDocument.h"

#include "Support/Unicode.h"

#include <QByteArray>
#include <QStringList>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

using Block = SafeMarkdownDocument::Block;
using Kind = Block::Kind;

struct NodeDeleter
{
    void operator()(cmark_node *node) const { cmark_node_free(node); }
};
struct ParserDeleter
{
    void operator()(cmark_parser *parser) const { cmark_parser_free(parser); }
};

std::unique_ptr<cmark_node, NodeDeleter> parse(const QByteArray &utf8)
{
    static const bool registered = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return true;
    }();
    Q_UNUSED(registered);
    std::unique_ptr<cmark_parser, ParserDeleter> parser {cmark_parser_new(CMARK_OPT_DEFAULT)};
    for (const char *name : {"table", "strikethrough", "autolink", "tagfilter", "tasklist"}) {
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
    cmark_parser_feed(parser.get(), utf8.constData(), size_t(utf8.size()));
    return std::unique_ptr<cmark_node, NodeDeleter> {cmark_parser_finish(parser.get())};
}

// The extensions' node kinds have no public constants; their names tell them apart.
bool hasTypeName(cmark_node *node, const char *name)
{
    const char *typeName = cmark_node_get_type_string(node);
    return typeName && std::strcmp(typeName, name) == 0;
}

QString fromCString(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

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
    explicit Conversion(const QByteArray &utf8) : input(utf8) { splitLines(); }

    Block makeBlock(cmark_node *node, int depth) const
    {
        if (depth >= SafeMarkdownDocument::maximumDepth)
            return literal(sourceText(node));
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_CODE_BLOCK:
            return block(Kind::code, fromCString(cmark_node_get_literal(node)));
        case CMARK_NODE_HTML_BLOCK:
            return literal(sourceText(node));
        case CMARK_NODE_THEMATIC_BREAK:
            return block(Kind::rule, u"---"_s);
        case CMARK_NODE_PARAGRAPH:
        case CMARK_NODE_HEADING: {
            const bool heading = cmark_node_get_type(node) == CMARK_NODE_HEADING;
            Inline content = makeInline(node, depth);
            Block result = block(heading ? Kind::heading : Kind::paragraph, content.plain);
            result.text = std::move(content.text);
            if (heading)
                result.headingLevel = cmark_node_get_heading_level(node);
            return result;
        }
        case CMARK_NODE_LIST:
            return makeList(node, depth);
        case CMARK_NODE_BLOCK_QUOTE: {
            Block quote = block(Kind::quote, {});
            quote.children = childBlocks(node, depth + 1);
            quote.plain = joinedPlain(quote.children, u"\n\n"_s);
            return quote;
        }
        default:
            if (hasTypeName(node, "table"))
                return makeTable(node, depth);
            return literal(sourceText(node));
        }
    }

    QString sourceText(cmark_node *node) const
    {
        const int startLine = cmark_node_get_start_line(node);
        const int endLine = cmark_node_get_end_line(node);
        // The parser gives no range to some nodes (autolinks), and an inverted one to a few
        // HTML blocks; both are printed back instead, so nothing they hold goes missing.
        if (startLine < 1 || endLine > int(lines.size()) || endLine < startLine)
            return formatted(node);
        QStringList slices;
        for (int line = startLine; line <= endLine; ++line) {
            const auto [lineStart, lineLength] = lines[size_t(line - 1)];
            const qsizetype from
                = line == startLine ? std::max(cmark_node_get_start_column(node) - 1, 0) : 0;
            // The parser's end column is the last byte's, counted from 1.
            const qsizetype to = line == endLine
                ? std::min<qsizetype>(cmark_node_get_end_column(node), lineLength)
                : lineLength;
            if (to < from)
                continue;
            slices.append(QString::fromUtf8(input.mid(lineStart + from, to - from)));
        }
        return slices.join(u'\n');
    }

private:
    static QString joinedPlain(const std::vector<Block> &blocks, const QString &separator)
    {
        QStringList plains;
        plains.reserve(qsizetype(blocks.size()));
        for (const Block &child : blocks)
            plains.append(child.plain);
        return plains.join(separator);
    }

    std::vector<Block> childBlocks(cmark_node *node, int depth) const
    {
        std::vector<Block> children;
        for (cmark_node *child = cmark_node_first_child(node); child;
             child = cmark_node_next(child))
            children.push_back(makeBlock(child, depth));
        return children;
    }

    Block makeList(cmark_node *node, int depth) const
    {
        std::optional<qint64> start;
        if (cmark_node_get_list_type(node) == CMARK_ORDERED_LIST)
            start = cmark_node_get_list_start(node);
        Block list = block(Kind::list, {});
        qint64 index = 0;
        for (cmark_node *item = cmark_node_first_child(node); item; item = cmark_node_next(item))
            list.children.push_back(makeListItem(index++, item, start, depth));
        list.plain = joinedPlain(list.children, u"\n"_s);
        return list;
    }

    Block makeListItem(qint64 index, cmark_node *node, std::optional<qint64> start, int depth) const
    {
        if (hasTypeName(node, "tasklist"))
            return literal(sourceText(node));
        Block item = block(Kind::item, {});
        item.marker = start ? QString::number(*start + index) + u'.' : u"•"_s;
        item.children = childBlocks(node, depth + 1);
        item.plain
            = item.marker + u' ' + joinedPlain(item.children, u"\n"_s).replace(u'\n', u"\n  "_s);
        return item;
    }

    Block makeTable(cmark_node *node, int depth) const
    {
        Block table = block(Kind::table, {});
        QStringList rowPlains;
        for (cmark_node *row = cmark_node_first_child(node); row; row = cmark_node_next(row)) {
            QList<SafeMarkdownText> cells;
            QStringList cellPlains;
            for (cmark_node *cell = cmark_node_first_child(row); cell;
                 cell = cmark_node_next(cell)) {
                Inline content = makeInline(cell, depth + 1);
                cells.append(std::move(content.text));
                cellPlains.append(content.plain);
            }
            table.rows.append(cells);
            rowPlains.append(cellPlains.join(u'\t'));
        }
        table.plain = rowPlains.join(u'\n');
        return table;
    }

    Inline verbatim(cmark_node *node) const
    {
        const QString source = sourceText(node);
        return {SafeMarkdownText(source), source};
    }

    Inline makeInline(cmark_node *node, int depth) const
    {
        if (depth >= SafeMarkdownDocument::maximumDepth)
            return verbatim(node);
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT: {
            const QString text = fromCString(cmark_node_get_literal(node));
            return {SafeMarkdownText(text), text};
        }
        case CMARK_NODE_SOFTBREAK:
            return {SafeMarkdownText(u" "_s), u" "_s};
        case CMARK_NODE_LINEBREAK:
            return {SafeMarkdownText(u"\n"_s), u"\n"_s};
        case CMARK_NODE_CODE: {
            const QString code = fromCString(cmark_node_get_literal(node));
            SafeMarkdownText text;
            text.appendCode(code);
            return {text, code};
        }
        case CMARK_NODE_HTML_INLINE:
        case CMARK_NODE_CUSTOM_INLINE:
            return verbatim(node);
        default:
            if (hasTypeName(node, "strikethrough"))
                return verbatim(node);
            return makeContainer(node, depth);
        }
    }

    Inline makeContainer(cmark_node *node, int depth) const
    {
        Inline result;
        for (cmark_node *child = cmark_node_first_child(node); child;
             child = cmark_node_next(child)) {
            Inline part = makeInline(child, depth + 1);
            result.text.append(part.text);
            result.plain += part.plain;
        }
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_IMAGE:
            result.text = SafeMarkdownText(result.plain);
            break;
        case CMARK_NODE_STRONG:
            result.text.emphasizeStrongly();
            break;
        case CMARK_NODE_EMPH:
            result.text.emphasize();
            break;
        case CMARK_NODE_LINK: {
            const char *destination = cmark_node_get_url(node);
            const std::optional<QUrl> url = destination
                ? SafeMarkdownDocument::safeLinkURL(fromCString(destination))
                : std::nullopt;
            if (!url)
                return verbatim(node);
            result.text.appendPlain(u" ("_s + url->host() + u')');
            result.text.link(*url);
            result.plain += u" ("_s + fromCString(destination) + u')';
            break;
        }
        default:
            break;
        }
        return result;
    }

    // The node printed back as Markdown by the parser's own formatter, without the line feed
    // that ends a printed block.
    static QString formatted(cmark_node *node)
    {
        std::unique_ptr<char, decltype(&std::free)> text {
            cmark_render_commonmark(node, CMARK_OPT_DEFAULT, 0), &std::free};
        QString markdown = fromCString(text.get());
        if (markdown.endsWith(u'\n'))
            markdown.chop(1);
        return markdown;
    }

    // The lines as the parser counts them: ended by LF, CR LF or CR; an empty last line counts.
    void splitLines()
    {
        qsizetype start = 0;
        for (qsizetype at = 0; at < input.size(); ++at) {
            const char byte = input.at(at);
            if (byte != '\n' && byte != '\r')
                continue;
            lines.emplace_back(start, at - start);
            if (byte == '\r' && at + 1 < input.size() && input.at(at + 1) == '\n')
                ++at;
            start = at + 1;
        }
        lines.emplace_back(start, input.size() - start);
    }

    const QByteArray input;
    // Each line's first byte and length, line endings left out.
    std::vector<std::pair<qsizetype, qsizetype>> lines;
};

} // namespace

SafeMarkdownDocument::SafeMarkdownDocument(const QString &markdown)
{
    const QByteArray utf8 = markdown.toUtf8();
    const auto root = parse(utf8);
    const Conversion conversion(utf8);
    for (cmark_node *node = cmark_node_first_child(root.get()); node; node = cmark_node_next(node))
        topBlocks.push_back(conversion.makeBlock(node, 0));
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
    const QUrl url(destination, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    if (url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace Quillo
