/*
 * Checks how SafeMarkdownDocument turns an answer in Markdown into a tree of blocks, styled runs
 * and plain text. The tests build documents from strings and compare them with short notations:
 * shape writes the block tree as kinds, runs writes a text with its looks. What the document does
 * not render, such as HTML, unsafe links or nesting past a fixed depth, must stay as its source
 * text rather than vanish. Further tests bound the nesting in the parser module's tree and the
 * padding of tables, and check what is shown when the module is absent.
 */
#include "Ask/SafeMarkdownDocument.h"

#include "Ask/MarkdownParserModule.h"
#include "Fakes/CapturingLogSink.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Block = SafeMarkdownDocument::Block;
using Kind = Block::Kind;

QString kindName(const Block &block)
{
    switch (block.kind) {
    // Headings are the one kind with a number in the name, so a wrong level shows up in the shape:
    // "# Title" gives heading1.
    case Kind::heading:
        return u"heading"_s + QString::number(block.headingLevel);
    case Kind::item:
        return u"item"_s;
    case Kind::paragraph:
        return u"paragraph"_s;
    case Kind::code:
        return u"code"_s;
    case Kind::quote:
        return u"quote"_s;
    case Kind::list:
        return u"list"_s;
    case Kind::rule:
        return u"rule"_s;
    case Kind::table:
        return u"table"_s;
    case Kind::literal:
        return u"literal"_s;
    }
    // Reached only by a value outside the enumerators; the empty name then makes the comparison
    // fail.
    return {};
}

// The block tree as kinds, children in brackets: "list[item[paragraph] item[paragraph]]".
QString shape(const std::vector<Block> &blocks)
{
    QStringList parts;
    for (const Block &block : blocks) {
        QString part = kindName(block);
        // A block without children gets no brackets, so an empty container and a leaf look alike
        // in the result.
        if (!block.children.empty())
            part += u'[' + shape(block.children) + u']';
        parts.append(part);
    }
    return parts.join(u' ');
}

// Runs as "text" with their looks: "a |b|e |c|s" (e emphasized, s strong, c code, l link).
QString runs(const SafeMarkdownText &text)
{
    QStringList parts;
    for (const SafeMarkdownRun &run : text.runs()) {
        // The letters are added in a fixed order, so strong inside emphasis and emphasis inside
        // strong both give es.
        QString look;
        if (run.emphasized)
            look += u'e';
        if (run.stronglyEmphasized)
            look += u's';
        if (run.code)
            look += u'c';
        if (!run.link.isEmpty())
            look += u'l';
        parts.append(look.isEmpty() ? run.text : run.text + u'|' + look);
    }
    // The slash parts the runs but can also occur in their text, as in an address, so an expected
    // value with a link needs careful reading.
    return parts.join(u'/');
}

TEST(SafeMarkdownDocumentTest, BuildsBlocksAndPlainText)
{
    struct Case
    {
        const char *name;
        QString markdown;
        QString shape;
        QString plainText;
    };
    // Blocks are parted by a blank line in the plain text, and table cells by a tab. An ordered
    // list counts on from its first number, so 3. and 7. come out as 3. and 4. Tasks, HTML and
    // strikethrough keep their source, while an image leaves just its description. The last row
    // puts a two-byte letter before the kept ~~ü~~ and another inside it: byte columns applied to
    // characters would cut it out in the wrong place.
    const Case cases[] = {
        {"empty", u""_s, u""_s, u""_s},
        {"blank lines", u"\n\n \n"_s, u"literal"_s, u"\n\n \n"_s},
        {"heading", u"# Title"_s, u"heading1"_s, u"Title"_s},
        {"level 6 heading", u"###### Small"_s, u"heading6"_s, u"Small"_s},
        {"heading then paragraph", u"# T\n\npara"_s, u"heading1 paragraph"_s, u"T\n\npara"_s},
        {"soft and hard breaks", u"a\nb  \nc"_s, u"paragraph"_s, u"a b\nc"_s},
        {"bullet list", u"- a\n- b"_s, u"list[item[paragraph] item[paragraph]]"_s, u"• a\n• b"_s},
        {"ordered from 3", u"3. a\n7. b"_s, u"list[item[paragraph] item[paragraph]]"_s,
            u"3. a\n4. b"_s},
        {"ordered from 0", u"0. a"_s, u"list[item[paragraph]]"_s, u"0. a"_s},
        {"item of two paragraphs", u"- a\n\n  b"_s, u"list[item[paragraph paragraph]]"_s,
            u"• a\n  b"_s},
        {"open task", u"- [ ] task"_s, u"list[literal]"_s, u"- [ ] task"_s},
        {"ticked task", u"- [x] done"_s, u"list[literal]"_s, u"- [x] done"_s},
        {"quote", u"> q"_s, u"quote[paragraph]"_s, u"q"_s},
        {"table", u"| a | b |\n|---|---|\n| c | d |"_s, u"table"_s, u"a\tb\nc\td"_s},
        {"rule", u"---"_s, u"rule"_s, u"---"_s},
        {"fenced code", u"```text\nx = 1\n```"_s, u"code"_s, u"x = 1\n"_s},
        {"indented code", u"    y\n"_s, u"code"_s, u"y\n"_s},
        {"html block", u"<div>\nhi\n</div>"_s, u"literal"_s, u"<div>\nhi\n</div>"_s},
        {"script block", u"<script>alert(1)</script>"_s, u"literal"_s,
            u"<script>alert(1)</script>"_s},
        {"inline html", u"a <b>x</b>"_s, u"paragraph"_s, u"a <b>x</b>"_s},
        {"strikethrough", u"~~old~~ new"_s, u"paragraph"_s, u"~~old~~ new"_s},
        {"image", u"![logo](a.png)"_s, u"paragraph"_s, u"logo"_s},
        {"image with https source", u"![logo](https://example.com/a.png)"_s, u"paragraph"_s,
            u"logo"_s},
        {"no smart punctuation", u"\"q\" -- ..."_s, u"paragraph"_s, u"\"q\" -- ..."_s},
        {"CR LF lines", u"<div>\r\nhi\r\n</div>"_s, u"literal"_s, u"<div>\nhi\n</div>"_s},
        {"multi-byte source columns", u"é ~~ü~~ 👋"_s, u"paragraph"_s, u"é ~~ü~~ 👋"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SafeMarkdownDocument document(c.markdown);
        EXPECT_EQ(shape(document.blocks()), c.shape);
        EXPECT_EQ(document.plainText(), c.plainText);
    }
}

TEST(SafeMarkdownDocumentTest, InlineRunsCarryTheirLooks)
{
    struct Case
    {
        const char *name;
        QString markdown;
        QString runs;
    };
    // Looks add up through nesting: in **a *b*** the outer strong covers both letters, giving "a
    // |s", and the inner emphasis adds to it, giving "b|es".
    const Case cases[] = {
        {"plain", u"Title"_s, u"Title"_s},
        {"emphasis and strong", u"a *b* **c**"_s, u"a /b|e/ /c|s"_s},
        {"both at once", u"***x***"_s, u"x|es"_s},
        {"nested keeps flags", u"**a *b***"_s, u"a |s/b|es"_s},
        {"inline code", u"run `ls -l` now"_s, u"run /ls -l|c/ now"_s},
        {"inline html unformatted", u"a <b>x</b>"_s, u"a <b>x</b>"_s},
        {"image loses emphasis", u"![*logo*](a.png)"_s, u"logo"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SafeMarkdownDocument document(c.markdown);
        // front() below needs a block to exist, and a second block would go unnoticed without
        // this.
        ASSERT_EQ(document.blocks().size(), 1u);
        EXPECT_EQ(runs(document.blocks().front().text), c.runs);
    }
}

TEST(SafeMarkdownDocumentTest, KeepsOnlySafeLinks)
{
    struct Case
    {
        const char *name;
        QString markdown;
        QString runs;
        QString plain;
    };
    // An accepted link shows its host after its text in the runs, and its full address in the
    // plain text. The host leaves out the port: example.com:8080 is shown as example.com, while
    // the plain text keeps the 8080. In the row with emphasis, the host is a run of its own with
    // the link look but without the emphasis. A refused link is not reduced to its text; its whole
    // source stays, so the reader still sees the destination.
    const Case cases[] = {
        {"https link", u"[site](https://example.com/a/b?c=1)"_s, u"site (example.com)|l"_s,
            u"site (https://example.com/a/b?c=1)"_s},
        {"port left out of the host", u"[s](http://example.com:8080/x)"_s, u"s (example.com)|l"_s,
            u"s (http://example.com:8080/x)"_s},
        {"emphasis inside a link", u"[*s*](https://h.org)"_s, u"s|el/ (h.org)|l"_s,
            u"s (https://h.org)"_s},
        {"javascript", u"[x](javascript:alert(1))"_s, u"[x](javascript:alert(1))"_s,
            u"[x](javascript:alert(1))"_s},
        {"relative", u"[x](/relative)"_s, u"[x](/relative)"_s, u"[x](/relative)"_s},
        {"mailto", u"[x](mailto:a@b.org)"_s, u"[x](mailto:a@b.org)"_s, u"[x](mailto:a@b.org)"_s},
        {"user and password", u"[x](https://u:p@h.org)"_s, u"[x](https://u:p@h.org)"_s,
            u"[x](https://u:p@h.org)"_s},
        {"space in angle brackets", u"[x](<https://h.org/a b>)"_s, u"[x](<https://h.org/a b>)"_s,
            u"[x](<https://h.org/a b>)"_s},
        {"data", u"[x](data:text/html,hi)"_s, u"[x](data:text/html,hi)"_s,
            u"[x](data:text/html,hi)"_s},
        {"bare address", u"see https://x.org/p now"_s, u"see /https://x.org/p (x.org)|l/ now"_s,
            u"see https://x.org/p (https://x.org/p) now"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SafeMarkdownDocument document(c.markdown);
        ASSERT_EQ(document.blocks().size(), 1u);
        EXPECT_EQ(runs(document.blocks().front().text), c.runs);
        EXPECT_EQ(document.plainText(), c.plain);
    }
}

TEST(SafeMarkdownDocumentTest, SafeLinkRule)
{
    struct Case
    {
        QString destination;
        bool accepted;
    };
    // Accepted are http and https with a host, also with the scheme in capitals. A user name, a
    // missing host or another scheme is refused, and so are spaces and controls beyond ASCII:
    // U+00A0 is a no-break space, U+2028 a line separator and U+0085 the next-line control.
    const Case cases[] = {
        {u"https://example.com"_s, true},
        {u"HTTP://example.com/x"_s, true},
        {u"https://example.com/a b"_s, false},
        {u"https://example.com/\u00a0"_s, false},
        {u"https://example.com/\u2028"_s, false},
        {u"https://example.com/\u0085"_s, false},
        {u"https:///path"_s, false},
        {u"https://user@example.com"_s, false},
        {u"file:///etc/passwd"_s, false},
        {u"data:text/html,x"_s, false},
        {u"javascript:alert(1)"_s, false},
        {u"#anchor"_s, false},
        {u""_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.destination.toStdString());
        EXPECT_EQ(SafeMarkdownDocument::safeLinkURL(c.destination).has_value(), c.accepted);
    }
}

TEST(SafeMarkdownDocumentTest, TableKeepsItsCellsAndRows)
{
    const SafeMarkdownDocument document(u"| a | **b** |\n|---|---|\n| c |\n| d | e | f |"_s);
    ASSERT_EQ(document.blocks().size(), 1u);
    const Block &table = document.blocks().front();
    // The header counts as the first row, ahead of the two body rows.
    ASSERT_EQ(table.rows.size(), 3);
    EXPECT_EQ(runs(table.rows[0][1]), u"b|s"_s);
    // The parser fills a short row and drops the surplus cells of a long one.
    EXPECT_EQ(table.plain, u"a\tb\nc\t\nd\te"_s);
}

TEST(SafeMarkdownDocumentTest, NodesBeyondThirtyTwoLevelsStayAsSource)
{
    const QString innermost = u"> inner"_s;
    // These are 33 quotes, one more than maximumDepth, so the last marker must survive as text.
    const SafeMarkdownDocument document(u"> "_s.repeated(32) + innermost);
    const Block *block = &document.blocks().front();
    for (int depth = 0; depth < SafeMarkdownDocument::maximumDepth; ++depth) {
        ASSERT_EQ(block->kind, Kind::quote) << depth;
        // Keeps front() below from being called on a quote without children.
        ASSERT_EQ(block->children.size(), 1u);
        block = &block->children.front();
    }
    EXPECT_EQ(block->kind, Kind::literal);
    EXPECT_EQ(block->plain, innermost);

    // Forty levels of strong emphasis: the ones from the 32nd level on are their source.
    const SafeMarkdownDocument deepInline(u"*"_s.repeated(80) + u"x"_s + u"*"_s.repeated(80));
    // The stars of the levels past the bound are left in the text in front of the x, so the plain
    // text starts with one.
    const QString plain = deepInline.plainText();
    EXPECT_TRUE(plain.startsWith(u"*"_s) && plain.contains(u'x')) << plain.toStdString();

    // Nesting far deeper than the stack could hold in recursion is read all the same.
    const SafeMarkdownDocument deepest(u">"_s.repeated(100000) + u" x"_s);
    EXPECT_EQ(deepest.blocks().size(), 1u);
}

// The block quotes and list items the deepest node of the parser's tree lies in.
int containerDepth(const MarkdownSyntaxTree &tree)
{
    // The nodes come in document order, each after its parent.
    std::vector<int> depths(tree.nodes.size(), 0);
    int deepest = 0;
    for (std::size_t index = 0; index < tree.nodes.size(); ++index) {
        // One pass is enough, because the depth of a node is final before its children are
        // visited. That avoids recursion, whatever the depth of the tree.
        for (const std::size_t child : tree.nodes[index].children) {
            // A list node does not count as a container here: the markers in the text belong to
            // its items.
            const MarkdownSyntaxNode::Kind kind = tree.nodes[child].kind;
            const bool container = kind == MarkdownSyntaxNode::Kind::blockQuote
                || kind == MarkdownSyntaxNode::Kind::item
                || kind == MarkdownSyntaxNode::Kind::taskItem;
            // A child that is no container takes over its parent's depth, so a paragraph in an
            // item in a quote has depth 2.
            depths[child] = depths[index] + (container ? 1 : 0);
            deepest = std::max(deepest, depths[child]);
        }
    }
    return deepest;
}

TEST(SafeMarkdownDocumentTest, TheParserIsGivenBoundedNestingAndEveryCharacterIsKept)
{
    // Each line as deep as its markers and indentation allow, far past the bound.
    QString escalating;
    // Each line adds 33 bullets of two columns each, and the next is indented by 66 columns more,
    // which keeps all the earlier items open. It takes 30 lines to pass 30000 characters, so the
    // last one would lie in 30 × 33 = 990 items if nothing bounded them.
    for (int line = 0; escalating.size() < 30000; ++line)
        escalating += u" "_s.repeated(66 * line) + u"- "_s.repeated(33) + u"a\n"_s;
    struct Case
    {
        const char *name;
        QString markdown;
    };
    const Case cases[] = {
        {"16,384 quotes around emphasis", u">"_s.repeated(16384) + u"a*"_s.repeated(8192)},
        {"8,192 bullets around emphasis", u"- "_s.repeated(8192) + u"a*"_s.repeated(8192)},
        {"5,000 numbered items", u"1. "_s.repeated(5000) + u"a"_s},
        {"quotes and items in turn", u"> - "_s.repeated(4096) + u"a*"_s.repeated(8192)},
        {"a tab after every quote", u">\t"_s.repeated(8192) + u"a"_s},
        {"lines going deeper by their indentation", escalating},
        {"deep lines one after another", (u">"_s.repeated(500) + u" a\n"_s).repeated(60)},
        // The first bound overestimates the line (its items are wider than two columns); the
        // second still bounds its markers, which lazy lines follow.
        {"quotes in wide items, continued lazily",
            u"10. 20. 30. 40. a\n"_s + u" "_s.repeated(8) + u">"_s.repeated(16000) + u" a\n"_s
                + u"a\n"_s.repeated(8000)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The parser is also called directly, because the document's own cut at maximumDepth would
        // hide how deep the parser's tree went.
        const auto tree = MarkdownParserModule::installed().parse(c.markdown.toUtf8());
        ASSERT_TRUE(tree);
        // A line's markers, on top of the two items a line may continue.
        EXPECT_LE(containerDepth(*tree), maximumMarkdownNesting + 2);
        const SafeMarkdownDocument document(c.markdown);
        // None of the markers contains an a, so equal counts mean that no letter was lost or
        // doubled on the way.
        EXPECT_EQ(document.plainText().count(u'a'), c.markdown.count(u'a'));
    }
    // The answer of the nested quotes: 32 quotes, the rest as its source, every character of it.
    const SafeMarkdownDocument quotes(u">"_s.repeated(16384) + u"a*"_s.repeated(8192));
    const Block *block = &quotes.blocks().front();
    for (int depth = 0; depth < SafeMarkdownDocument::maximumDepth; ++depth) {
        ASSERT_EQ(block->kind, Kind::quote) << depth;
        ASSERT_EQ(block->children.size(), 1u);
        block = &block->children.front();
    }
    EXPECT_EQ(block->kind, Kind::literal);
    // Of the 16384 quote marks 32 became blocks, so 16352 must be left at the start of the
    // literal.
    EXPECT_EQ(block->plain.toStdString(),
        (u">"_s.repeated(16384 - SafeMarkdownDocument::maximumDepth) + u"a*"_s.repeated(8192))
            .toStdString());
}

TEST(SafeMarkdownDocumentTest, NestingUpToAndPastTheBoundShowsAsBefore)
{
    struct Case
    {
        const char *name;
        QString markdown;
        // The blocks the innermost block is in, and its plain text; the document's plain text.
        int innermostDepth;
        QString innermost;
        QString plainText;
    };
    const QString ruler = u">"_s.repeated(40);
    QString emailChain;
    QStringList chainLines;
    // Line n has n markers, so each line opens one quote more than the line before it. The lines
    // become paragraphs of their own, which the plain text parts by blank lines.
    for (int level = 1; level <= 25; ++level) {
        emailChain += u"> "_s.repeated(level) + u"line "_s + QString::number(level) + u'\n';
        chainLines.append(u"line "_s + QString::number(level));
    }
    // The 60 columns of the second line continue all 30 items of two columns each. Its four
    // bullets would make 34 levels, so two of them still become items and "- - b" remains as
    // source.
    const QString itemsContinued
        = u"- "_s.repeated(30) + u"a\n\n"_s + u" "_s.repeated(60) + u"- - - - b"_s;
    // The bound is 32 levels of markers, but innermostDepth counts blocks. A bullet makes a list
    // and an item, so 40 bullets give 32 × 2 = 64, with 8 bullets left as text. A quote with a
    // bullet makes three blocks: 16 such pairs use up the 32 levels at depth 48 and leave 4 pairs.
    // With wide items, two items and 30 quotes give 2 × 2 + 30 = 34. Markers inside code, and the
    // dashes or stars of a thematic break, do not count as nesting.
    const Case cases[] = {
        {"31 quotes", u"> "_s.repeated(31) + u"inner"_s, 31, u"inner"_s, u"inner"_s},
        {"40 quotes", u"> "_s.repeated(40) + u"inner"_s, 32, u"> "_s.repeated(8) + u"inner"_s,
            u"> "_s.repeated(8) + u"inner"_s},
        {"40 quotes without spaces", ruler + u"inner"_s, 32, u">"_s.repeated(8) + u"inner"_s,
            u">"_s.repeated(8) + u"inner"_s},
        {"23 quotes after a line 12 deep",
            u"> "_s.repeated(12) + u"a\n"_s + u"> "_s.repeated(23) + u"b"_s, 23, u"b"_s,
            u"a\n\nb"_s},
        {"an e-mail chain 25 quotes deep", emailChain, 25, u"line 25"_s,
            chainLines.join(u"\n\n"_s)},
        // Two of the four items go on below, by eight columns of indentation.
        {"quotes in items wider than two columns",
            u"10. 20. 30. 40. a\n"_s + u" "_s.repeated(8) + u"> "_s.repeated(31) + u"b"_s, 34,
            u"> b"_s, u"10. 20. 30. 40. a\n    > b"_s},
        {"20 bullets", u"- "_s.repeated(20) + u"inner"_s, 40, u"inner"_s,
            u"• "_s.repeated(20) + u"inner"_s},
        {"40 bullets", u"- "_s.repeated(40) + u"inner"_s, 64, u"- "_s.repeated(8) + u"inner"_s,
            u"• "_s.repeated(32) + u"- "_s.repeated(8) + u"inner"_s},
        {"quotes and items in turn", u"> - "_s.repeated(20) + u"inner"_s, 48,
            u"> - "_s.repeated(4) + u"inner"_s,
            u"• "_s.repeated(16) + u"> - "_s.repeated(4) + u"inner"_s},
        {"items continued by indentation", itemsContinued, 64, u"- - b"_s,
            u"• "_s.repeated(30) + u"a\n"_s + u" "_s.repeated(60) + u"• • - - b"_s},
        {"a ruler of quote marks in code", u"```\n"_s + ruler + u"\n```"_s, 0, ruler + u"\n"_s,
            ruler + u"\n"_s},
        {"markers in indented code", u"    "_s + u"- "_s.repeated(40) + u"x\n"_s, 0,
            u"- "_s.repeated(40) + u"x\n"_s, u"- "_s.repeated(40) + u"x\n"_s},
        {"markers in quoted code after a tab",
            u"> ```\n>\t"_s + u"> "_s.repeated(40) + u"\n> ```"_s, 1,
            u"  "_s + u"> "_s.repeated(40) + u"\n"_s, u"  "_s + u"> "_s.repeated(40) + u"\n"_s},
        {"a thematic break of 40 dashes", u"- "_s.repeated(40), 0, u"---"_s, u"---"_s},
        {"a thematic break of 40 stars", u"* "_s.repeated(40), 0, u"---"_s, u"---"_s},
        // A line of markers alone opens no paragraph: the unmarked line after it is its own.
        {"a line of 34 quote markers, then one unmarked", u">"_s.repeated(34) + u"\nb"_s, 0, u"b"_s,
            u">>\n\nb"_s},
        {"a line of 40 spaced quote markers, then one unmarked", u"> "_s.repeated(40) + u"\nb"_s, 0,
            u"b"_s, u"> "_s.repeated(8) + u"\n\nb"_s},
        {"a heading in 34 quotes, then an unmarked line", u">"_s.repeated(34) + u" # h\nb"_s, 0,
            u"b"_s, u">> # h\n\nb"_s},
        // A paragraph takes the lazy line, at any depth.
        {"a paragraph in 34 quotes, then an unmarked line", u">"_s.repeated(34) + u" a\nb"_s, 32,
            u">> a\nb"_s, u">> a\nb"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SafeMarkdownDocument document(c.markdown);
        ASSERT_FALSE(document.blocks().empty());
        // Follows the last block at every level, because the part each case is about stands at the
        // end of its source.
        const Block *block = &document.blocks().back();
        int depth = 0;
        while (!block->children.empty()) {
            block = &block->children.back();
            ++depth;
        }
        EXPECT_EQ(depth, c.innermostDepth);
        EXPECT_EQ(block->plain.toStdString(), c.innermost.toStdString());
        EXPECT_EQ(document.plainText().toStdString(), c.plainText.toStdString());
    }
}

TEST(SafeMarkdownDocumentTest, EveryBlockHasAFreshId)
{
    // Both documents have the same text, so ids derived from the content or the position of a
    // block would collide here.
    const SafeMarkdownDocument first(u"a\n\nb"_s);
    const SafeMarkdownDocument second(u"a\n\nb"_s);
    ASSERT_EQ(first.blocks().size(), 2u);
    EXPECT_NE(first.blocks()[0].id, first.blocks()[1].id);
    EXPECT_NE(first.blocks()[0].id, second.blocks()[0].id);
    EXPECT_FALSE(first.blocks()[0].id.isNull());
}

TEST(SafeMarkdownDocumentTest, WithoutTheParserModuleTheTextIsShownAsItIs)
{
    const auto sink = std::make_shared<CapturingLogSink>();
    // Has to be in place before the parser is first used, or the error line would not reach this
    // sink.
    const ScopedLogSink scopedSink(sink);
    // A new temporary folder is empty, so the module cannot be found at this path even where one
    // is installed.
    const QTemporaryDir folder;
    const QString missing = QDir(folder.path()).filePath(u"libquillo-markdown-parser.so"_s);
    MarkdownParserModule parser({missing});

    const QString markdown = u"# Title\n\n- **a** [b](https://example.com)"_s;
    const SafeMarkdownDocument document(markdown, parser);
    EXPECT_EQ(shape(document.blocks()), u"literal"_s);
    // Equality with the source also shows that there is a single run without looks, since a look
    // would add a bar and its letters.
    EXPECT_EQ(runs(document.blocks().front().text), markdown);
    EXPECT_EQ(document.plainText(), markdown);
    // Empty text gives no blocks at all, not an empty literal. This is also the second document on
    // the same parser, so the single log entry below shows that the error is not repeated.
    EXPECT_TRUE(SafeMarkdownDocument(QString(), parser).blocks().empty());

    // Said once, with where the module was looked for.
    const auto entries = sink->entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.front().level, LogLevel::error);
    EXPECT_TRUE(entries.front().line.startsWith(
        u"markdown_parser_module_missing looked_in="_s + missing + u' '));
}

} // namespace

namespace {

// A table of `columns` columns and `rows` body rows, every cell written.
QString writtenTable(int columns, int rows, const QString &name)
{
    // Every header cell holds the name, and a body cell holds its row and column number run
    // together: row 12, column 3 is 123. writtenTablePlain has to build the same cells, or the
    // comparisons of the plain text fail.
    QString table = u"|"_s + u" %1 |"_s.arg(name).repeated(columns) + u"\n|"_s
        + u"---|"_s.repeated(columns) + u'\n';
    for (int row = 0; row < rows; ++row) {
        table += u'|';
        for (int column = 0; column < columns; ++column)
            table += u" %1%2 |"_s.arg(row).arg(column);
        table += u'\n';
    }
    return table;
}

// The plain text of writtenTable's table: its cells joined by tabs, the rows by line feeds.
QString writtenTablePlain(int columns, int rows, const QString &name)
{
    // The header is the first line; the delimiter row has no counterpart in the plain text.
    QStringList lines {QStringList(columns, name).join(u'\t')};
    for (int row = 0; row < rows; ++row) {
        QStringList cells;
        for (int column = 0; column < columns; ++column)
            cells.append(QString::number(row) + QString::number(column));
        lines.append(cells.join(u'\t'));
    }
    return lines.join(u'\n');
}

} // namespace

TEST(SafeMarkdownDocumentTest, OrdinaryTablesAreTablesHoweverManyCellsTheAnswerHas)
{
    struct Case
    {
        const char *name;
        int tables;
        int columns;
        int rows;
    };
    // With their header rows these answers have 6 × 3 × 121 = 2178 and 5 × 401 = 2005 cells. All
    // of them are written out, so none is padding and the number alone must not turn a table into
    // text.
    const Case cases[] = {
        {"six 3-column tables of 120 rows", 6, 3, 120},
        {"one 5-column table of 400 rows", 1, 5, 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList tables;
        QStringList plains;
        for (int table = 0; table < c.tables; ++table) {
            tables.append(writtenTable(c.columns, c.rows, u"h"_s + QString::number(table)));
            plains.append(writtenTablePlain(c.columns, c.rows, u"h"_s + QString::number(table)));
        }
        // Each table already ends with a line feed, so this one makes the blank line that keeps
        // the next table from being read as more rows.
        const QString markdown = tables.join(u'\n');
        ASSERT_LE(markdown.size(), 32768);
        const SafeMarkdownDocument document(markdown);
        ASSERT_EQ(shape(document.blocks()), QStringList(c.tables, u"table"_s).join(u' '));
        for (const Block &table : document.blocks()) {
            // The header comes on top of the body rows.
            EXPECT_EQ(table.rows.size(), c.rows + 1);
            EXPECT_EQ(table.rows.back().size(), c.columns);
        }
        // What Copy copies.
        EXPECT_EQ(document.plainText().toStdString(), plains.join(u"\n\n"_s).toStdString());
    }
}

TEST(SafeMarkdownDocumentTest, ATableThatWouldPadShortRowsIntoMoreCellsThanItsTextIsItsText)
{
    QString header = u"|"_s;
    QString delimiter = u"|"_s;
    for (int column = 0; column < 20; ++column) {
        header += u"c"_s + QString::number(column) + u'|';
        delimiter += u"-|"_s;
    }
    // 20 columns over 100 one-cell rows: 2,020 cells in 770 bytes.
    const QString padded = header + u'\n' + delimiter + u'\n' + u"|x|\n"_s.repeated(100);
    const QString ordinary = writtenTable(3, 4, u"h"_s);
    QString controls;
    // Leaves out tab, line feed, vertical tab, form feed and carriage return, which are whitespace
    // or line ends; the other 26 control characters below the space remain.
    for (char16_t control = 1; control < 32; ++control) {
        if (control < u'\t' || control > u'\r')
            controls += QChar(control);
    }
    struct Case
    {
        const char *name;
        QString markdown;
        QString shape;
        QString plainText;
    };
    // Once the table is read as a paragraph, its line breaks are soft, so the rows are joined by
    // spaces.
    const QString paddedText
        = (QStringList {header, delimiter} + QStringList(100, u"|x|"_s)).join(u' ');
    // The choice is made for each table by itself: between two ordinary ones, only the padded one
    // turns into a paragraph. For the quote, the last line feed is cut off first, or the
    // replacement would leave an extra quote marker at the end.
    const Case cases[] = {
        {"alone", padded, u"paragraph"_s, paddedText},
        {"between two ordinary tables", ordinary + u'\n' + padded + u'\n' + ordinary,
            u"table paragraph table"_s,
            writtenTablePlain(3, 4, u"h"_s) + u"\n\n"_s + paddedText + u"\n\n"_s
                + writtenTablePlain(3, 4, u"h"_s)},
        {"in a quote", u"> "_s + padded.chopped(1).replace(u"\n"_s, u"\n> "_s),
            u"quote[paragraph]"_s, paddedText},
        // Its rows of emoji have as many bytes as cells, but a quarter as many characters.
        {"with rows of emoji", header + u'\n' + delimiter + u'\n'
                + (u"|"_s + QString::fromUtf8("\xF0\x9F\x98\x80").repeated(6) + u"|\n"_s)
                      .repeated(100),
            u"paragraph"_s, {}},
        // Under its bound by the characters of its rows, it is a table.
        {"with rows that write their cells",
            header + u'\n' + delimiter + u'\n'
                + (u"|"_s + u"ab|"_s.repeated(20) + u'\n').repeated(100),
            u"table"_s, {}},
        // Its delimiter row is read as written beside the bytes and references the answer holds.
        {"beside control characters and references",
            u"\x01\x02 &#3; &#x4; &#X05; &#6\n\n"_s + padded, u"paragraph paragraph"_s,
            u"\x01\x02 \x03 \x04 \x05 &#6\n\n"_s + paddedText},
        // An answer that holds every byte that could stand for its dash is read without tables.
        {"beside every control character", controls + u"\n\n"_s + ordinary + u'\n' + padded,
            u"paragraph paragraph paragraph"_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SafeMarkdownDocument document(c.markdown);
        EXPECT_EQ(shape(document.blocks()), c.shape);
        // An empty plainText in a row means that only the shape is checked for it.
        if (!c.plainText.isEmpty())
            EXPECT_EQ(document.plainText().toStdString(), c.plainText.toStdString());
    }
}

// The blocks right after a table, without a blank line between, end it: its bound counts its own
// rows, not the lines of the blocks after it (here more cells than the bytes of the whole text).
TEST(SafeMarkdownDocumentTest, ABlockRightAfterATableEndsItsRowsAndStaysItsKind)
{
    // Nine columns in two rows are 18 cells. If the 12 lines of the plain list were counted as
    // rows too, that would be 14 × 9 = 126 cells against 111 characters of source, and the table
    // would be taken for a padded one.
    const QString table = u"|a|b|c|d|e|f|g|h|i|\n|-|-|-|-|-|-|-|-|-|\n|1|2|3|4|5|6|7|8|9|\n"_s;
    QString items;
    QString itemShapes;
    for (int item = 1; item <= 12; ++item) {
        items += u"- "_s + QString::number(item) + u'\n';
        itemShapes += (item > 1 ? u" "_s : QString()) + u"item[paragraph]"_s;
    }
    const QString list = u"list["_s + itemShapes + u']';
    struct Case
    {
        const char *name;
        QString markdown;
        QString shape;
    };
    // The twelve "> q" lines continue one another, so they make one quote with one paragraph,
    // while the twelve list lines make one list of twelve items.
    const Case cases[] = {
        {"a heading and a list", table + u"## Next\n"_s + items,
            u"table heading2 "_s + list},
        {"a list", table + items, u"table "_s + list},
        {"an ordered list", table + QString(items).replace(u"- "_s, u"1. "_s), u"table "_s + list},
        {"a quote", table + u"> q\n"_s.repeated(12), u"table quote[paragraph]"_s},
        {"a fence", table + u"```\n"_s + u"x\n"_s.repeated(12) + u"```\n"_s, u"table code"_s},
        {"a thematic break and a list", table + u"***\n"_s + items,
            u"table rule "_s + list},
        {"in a quote, a heading and a list",
            (table + u"## Next\n"_s + items).chopped(1).prepend(u"> "_s).replace(u"\n"_s,
                u"\n> "_s),
            u"quote[table heading2 "_s + list + u']'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SafeMarkdownDocument document(c.markdown);
        EXPECT_EQ(shape(document.blocks()).toStdString(), c.shape.toStdString());
        const auto &blocks = document.blocks();
        // In the quoted case the table lies one level further down.
        const Block &first = blocks.front().kind == Kind::quote ? blocks.front().children.front()
                                                                 : blocks.front();
        // A header and one body row; a third row would mean that a line of the following block was
        // taken in.
        ASSERT_EQ(first.rows.size(), 2);
        EXPECT_EQ(first.plain.toStdString(), "a\tb\tc\td\te\tf\tg\th\ti\n1\t2\t3\t4\t5\t6\t7\t8\t9");
    }
}

TEST(SafeMarkdownDocumentTest, EveryBlockOfAnAnswerWithinTheLimitIsConverted)
{
    // A 200-column header would pad every one-cell row to 200 cells: read as its text instead.
    QString header = u"|"_s;
    QString delimiter = u"|"_s;
    for (int column = 0; column < 200; ++column) {
        header += u"c"_s + QString::number(column) + u'|';
        delimiter += u"-|"_s;
    }
    // Padding would turn the 8000 short rows and the header into 200 × 8001 = 1600200 cells.
    const QString wide = header + u'\n' + delimiter + u'\n' + u"|x|\n"_s.repeated(8000);
    const SafeMarkdownDocument wideDocument(wide);
    EXPECT_EQ(shape(wideDocument.blocks()), u"paragraph"_s);
    // Each row has to be found again in the paragraph, so reading the table as text drops none.
    EXPECT_EQ(wideDocument.plainText().count(u"|x|"_s), 8000);

    // A table within the limit is still a table, with every row its header's width.
    QString table = u"| a | b | c | d |\n|---|---|---|---|\n"_s + u"| 1 |\n"_s.repeated(10);
    // Short rows alone do not rule out a table: here padding gives 11 × 4 = 44 cells from 96
    // characters of source.
    const SafeMarkdownDocument tableDocument(table);
    ASSERT_EQ(shape(tableDocument.blocks()), u"table"_s);
    EXPECT_EQ(tableDocument.blocks()[0].rows.size(), 11);
    EXPECT_EQ(tableDocument.blocks()[0].rows.back().size(), 4);

    // However many blocks an answer has, each one is what it is, none of them source text.
    const SafeMarkdownDocument paragraphs(u"a\n\n"_s.repeated(10000) + u"> **end**"_s);
    const auto &blocks = paragraphs.blocks();
    // These are the 10000 paragraphs and the quote after them.
    ASSERT_EQ(blocks.size(), 10001);
    EXPECT_EQ(blocks.front().kind, Kind::paragraph);
    EXPECT_EQ(blocks.back().kind, Kind::quote);
    // The quote mark and the stars are gone from the end, so even the last block was converted and
    // not copied as source.
    EXPECT_EQ(paragraphs.plainText(), u"a\n\n"_s.repeated(10000) + u"end"_s);

    const QString list = u"- item\n"_s.repeated(64);
    const SafeMarkdownDocument listDocument(u"# Title\n\n"_s + list);
    // The heading and a single list: the 64 items must stay together instead of starting new
    // lists.
    ASSERT_EQ(listDocument.blocks().size(), 2);
    EXPECT_EQ(listDocument.blocks()[1].kind, Kind::list);
    EXPECT_EQ(listDocument.blocks()[1].children.size(), 64);
}
