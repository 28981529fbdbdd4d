/*
 * Checks the shared building blocks of the main pages: fonts, header, balanced and line-limited
 * text, label alignment, card borders, symbols and overlay scroll bars. Expected sizes are mostly
 * worked out from the metrics of the font in use, so the tests do not depend on one font's widths.
 * Drawing is checked by painting onto a transparent image and reading its pixels, and layout by
 * showing a window and letting pending events run.
 */
#include "Views/PageBlocks/MainPageColors.h"

#include "Fakes/EventLoop.h"
#include "Views/Brand/BrandColors.h"
#include "Views/PageBlocks/BalancedTextWidth.h"
#include "Views/PageBlocks/LeadingTextAlignment.h"
#include "Views/PageBlocks/LineLimitedText.h"
#include "Views/PageBlocks/MainPageHeader.h"
#include "Views/PageBlocks/MainPageScrollViewConfiguration.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/SymbolImage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

class PageBlocksDesktopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Fonts and widgets need a QApplication; under a plain core application the test bodies do
        // not run.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
    }
};

TEST_F(PageBlocksDesktopTest, TypeScaleEntriesHaveTheirSizeAndWeightAndRolesAreTheirEntries)
{
    using T = MainPageTypography;
    struct Entry
    {
        // A reference and not a copy, so each entry looks at the very font object that the type
        // scale hands out.
        const QFont &font;
        int size;
        QFont::Weight weight;
    };
    const Entry entries[] = {
        {T::semibold31(), 31, QFont::DemiBold},
        {T::boldRounded29(), 29, QFont::Bold},
        {T::semibold22(), 22, QFont::DemiBold},
        {T::semibold17(), 17, QFont::DemiBold},
        {T::semibold16(), 16, QFont::DemiBold},
        {T::semibold14(), 14, QFont::DemiBold},
        {T::regular14(), 14, QFont::Normal},
        {T::medium14(), 14, QFont::Medium},
        {T::semibold14Alternate(), 14, QFont::DemiBold},
        {T::regular13(), 13, QFont::Normal},
        {T::medium13(), 13, QFont::Medium},
        {T::semibold13(), 13, QFont::DemiBold},
        {T::regular12(), 12, QFont::Normal},
        {T::medium12(), 12, QFont::Medium},
        {T::semibold12(), 12, QFont::DemiBold},
        {T::regular11(), 11, QFont::Normal},
        {T::medium11(), 11, QFont::Medium},
        {T::semibold11(), 11, QFont::DemiBold},
    };
    for (const Entry &entry : entries) {
        SCOPED_TRACE(entry.size);
        EXPECT_EQ(entry.font.pixelSize(), entry.size);
        EXPECT_EQ(entry.font.weight(), entry.weight);
        EXPECT_EQ(entry.font.family(), QApplication::font().family());
    }
    // Addresses are compared, not values: a role must be the same object as its entry, so changing
    // the entry changes the role too. The two semibold 14 fonts agree in size and weight, and only
    // their addresses are required to differ.
    EXPECT_EQ(&T::pageTitle(), &T::boldRounded29());
    EXPECT_EQ(&T::sectionTitle(), &T::semibold17());
    EXPECT_EQ(&T::body(), &T::regular13());
    EXPECT_EQ(&T::caption(), &T::regular11());
    EXPECT_NE(&T::semibold14(), &T::semibold14Alternate());
}

TEST_F(PageBlocksDesktopTest, ALongPageTitleWrapsAndPushesTheSubtitleDown)
{
    const QString title = u"A page title long enough to need three lines or more here"_s;
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *header = new MainPageHeader(title, u"The subtitle"_s);
    layout->addWidget(header);
    layout->addStretch();
    page.resize(240, 600);
    page.show();
    processPendingEvents();
    auto *titleLabel = header->findChild<QLabel *>(u"main-page.title"_s);
    ASSERT_NE(titleLabel, nullptr);
    const QList<QLabel *> labels = header->findChildren<QLabel *>();
    // Exactly two labels are needed for the next line, which takes the one that is not the title
    // to be the subtitle.
    ASSERT_EQ(labels.size(), 2);
    QLabel *subtitle = labels[0] == titleLabel ? labels[1] : labels[0];

    const int lineHeight = QFontMetrics(MainPageTypography::pageTitle()).lineSpacing();
    EXPECT_GE(titleLabel->height(), 2 * lineHeight);
    // The label is as tall as its wrapped text needs at this width, so no line is cut off or
    // squeezed.
    EXPECT_EQ(titleLabel->height(), titleLabel->heightForWidth(titleLabel->width()));
    // QRect::bottom() is the last row inside the rectangle, so 1 leads to the first row below it
    // and 8 is the gap. A title at y 0 with a height of 70 has its bottom at 69 and puts the
    // subtitle at 78.
    EXPECT_EQ(subtitle->y(), titleLabel->geometry().bottom() + 1 + 8);
    EXPECT_EQ(titleLabel->text(), title);
}

TEST_F(PageBlocksDesktopTest, ABalancedWidthWrapsIntoEvenLinesWithoutALoneLastWord)
{
    const QFontMetrics metrics(MainPageTypography::regular11());
    // Counts lines by dividing the wrapped height by the line spacing. The height of 10000 is only
    // there to leave the text enough room.
    const auto lines = [&](const QString &text, int width) {
        return metrics.boundingRect(0, 0, width, 10000, Qt::TextWordWrap, text).height()
            / metrics.lineSpacing();
    };
    struct Case
    {
        const char *name;
        QString text;
        int maximumWidth;
    };
    const Case cases[] = {
        {"a privacy note that leaves its last word alone",
            u"Quillo opens sign-in in your browser. Your password never passes through Quillo."_s,
            416},
        {"three lines", u"one two three four five six seven eight nine ten eleven twelve"_s, 120},
        {"one line", u"Terms and privacy"_s, 416},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int width = balancedTextWidth(c.text, metrics, c.maximumWidth);
        EXPECT_LE(width, c.maximumWidth);
        EXPECT_EQ(lines(c.text, width), lines(c.text, c.maximumWidth));
        // One point narrower takes another line: as even as the words allow.
        EXPECT_GT(lines(c.text, width - 1), lines(c.text, c.maximumWidth));
    }
    EXPECT_EQ(lines(cases[0].text, cases[0].maximumWidth), 2);
    // At 416 the text takes two lines with the second nearly empty. Sharing the words out evenly
    // needs much less width, so the result must fall well below the maximum.
    EXPECT_LT(balancedTextWidth(cases[0].text, metrics, 416), 300);
    // A word wider than the room stays whole, at the room's width.
    EXPECT_EQ(balancedTextWidth(u"Supercalifragilistic"_s, metrics, 40), 40);
}

TEST_F(PageBlocksDesktopTest, ALabelKeptOnTheLeadingSideFollowsItsLayoutDirection)
{
    QLabel label(u"Home"_s);
    keepTextOnLeadingSide(label, Qt::AlignVCenter);
    // AlignAbsolute stops Qt from mirroring left and right by itself, so the stored alignment has
    // to be switched whenever the layout direction changes.
    EXPECT_EQ(label.alignment(), Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
    label.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(label.alignment(), Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    label.setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(label.alignment(), Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
}

TEST_F(PageBlocksDesktopTest, CardBorderStaysInsideTheCardAndTakesBrandBlueWhenSelected)
{
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        QImage image(80, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The card covers x 10 to 69 and y 10 to 49. Pixel 9 is thus just outside on either axis,
        // x 10 is the border itself, and (40, 30) is the middle.
        drawMainPageCardBorder(painter, QRectF(10, 10, 60, 40), selected);
        painter.end();

        EXPECT_EQ(qAlpha(image.pixel(9, 30)), 0) << "nothing outside the card";
        EXPECT_EQ(qAlpha(image.pixel(40, 9)), 0);
        EXPECT_EQ(qAlpha(image.pixel(40, 30)), 0) << "the card's inside is not filled";
        const QColor edge = image.pixelColor(10, 30);
        if (selected) {
            EXPECT_EQ(edge.alpha(), 255);
            EXPECT_NEAR(edge.red(), brandBlue().red(), 2);
            EXPECT_NEAR(edge.blue(), brandBlue().blue(), 2);
        } else {
            // Unselected, the border is a faint tint of about 9 percent opacity. Only its opacity
            // is compared, as the colour of so transparent a pixel is imprecise.
            EXPECT_NEAR(edge.alphaF(), 0.09, 0.02);
        }
    }
}

TEST_F(PageBlocksDesktopTest, KnownSymbolsDrawInsideTheirBoxAndUnknownNamesDrawNothing)
{
    const QStringList names {u"xmark"_s, u"checkmark"_s, u"mic.fill"_s,
        u"exclamationmark.circle.fill"_s, u"exclamationmark.triangle"_s, u"info.circle"_s,
        u"trash.circle.fill"_s, u"externaldrive.badge.xmark"_s, u"lock.shield"_s, u"macbook"_s};
    const QFont font = MainPageTypography::systemFont(20, QFont::DemiBold);
    // The unknown name goes through the same loop; isKnown() decides for each name whether ink is
    // expected.
    for (const QString &name : names + QStringList {u"no.such.symbol"_s}) {
        SCOPED_TRACE(name.toStdString());
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        SymbolImage::draw(painter, name, QRectF(10, 10, 20, 20), Qt::white, font, QLocale::c());
        painter.end();
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                // The box covers pixels 10 to 29. One more pixel on each side, 9 and 30, still
                // counts as inside, which leaves room for smoothed edges.
                const bool inBox = x >= 9 && x <= 30 && y >= 9 && y <= 30;
                (inBox ? inside : outside) += qAlpha(image.pixel(x, y)) > 0;
            }
        }
        EXPECT_EQ(outside, 0);
        // More than 20 touched pixels count as drawn. The comparison works both ways: a known name
        // that draws almost nothing fails, and so does an unknown one that draws a shape.
        EXPECT_EQ(inside > 20, SymbolImage::isKnown(name));
    }
}

// A page's scroll bar lies over the content's trailing edge instead of narrowing it, whether the
// area was configured before it was shown or after.
TEST_F(PageBlocksDesktopTest, PageScrollAreasHaveOverlayScrollBars)
{
    // With no frame, only a scroll bar can make the viewport narrower than the area. The content
    // is 2000 high in a window of 300, so vertical scrolling is needed.
    const auto tallArea = [](QWidget &window) {
        auto *area = new QScrollArea(&window);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        auto *content = new QWidget;
        content->setMinimumHeight(2000);
        area->setWidget(content);
        return area;
    };
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    QScrollArea *before = tallArea(window);
    MainPageScrollViewConfiguration::apply(*before);
    QScrollArea *after = tallArea(window);
    // Left unconfigured for comparison: it must lose width to its scroll bar, which shows that the
    // setting applies per area and that the content does overflow.
    QScrollArea *plain = tallArea(window);
    for (QScrollArea *area : {before, after, plain})
        layout->addWidget(area);
    window.resize(600, 300);
    window.show();
    MainPageScrollViewConfiguration::apply(*after);
    processPendingEvents();

    for (QScrollArea *area : {before, after}) {
        EXPECT_EQ(area->viewport()->width(), area->width());
        QStyleOptionSlider option;
        // The option is filled from the bar itself because a style may answer this hint
        // differently for different widgets.
        option.initFrom(area->verticalScrollBar());
        EXPECT_TRUE(area->style()->styleHint(
            QStyle::SH_ScrollBar_Transient, &option, area->verticalScrollBar()));
        EXPECT_TRUE(MainPageScrollViewConfiguration::isApplied(area->verticalScrollBar()));
    }
    EXPECT_LT(plain->viewport()->width(), plain->width()) << "other areas keep their bars";
    EXPECT_FALSE(MainPageScrollViewConfiguration::isApplied(plain->verticalScrollBar()));
}

// A detail too long for its lines ends its last line with an ellipsis instead of being cut off.
TEST_F(PageBlocksDesktopTest, ALineLimitedTextEndsItsLastLineWithAnEllipsis)
{
    const QFont font = MainPageTypography::regular13();
    const QString sentence = u"Lets Quillo hear its shortcut in any application and type "
                             u"into the field you are working in."_s;
    struct Case
    {
        const char *name;
        QString text;
        int width;
        qsizetype lines;
        bool ellipsis;
    };
    // The sentence's own width plus 10 pixels, so it fits on one line. Two thirds of that needs
    // two lines, and the doubled sentence at one third would need about six, well past the limit
    // of three.
    const int wide = QFontMetrics(font).horizontalAdvance(sentence) + 10;
    const Case cases[] = {
        {"one line", sentence, wide, 1, false},
        {"wrapped within the limit", sentence, wide * 2 / 3, 2, false},
        {"cut after three lines", sentence + u' ' + sentence, wide / 3, 3, true},
        {"a line break read as a space", u"first\nsecond"_s, wide, 1, false},
        {"Arabic",
            u"يتيح لـ Quillo سماع اختصاره في أي تطبيق والكتابة في الحقل الذي تعمل فيه. "_s.repeated(
                4),
            wide / 3, 3, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList lines = LineLimitedText::lines(c.text, font, c.width, 3);
        ASSERT_EQ(lines.size(), c.lines);
        EXPECT_EQ(lines.last().endsWith(u'…'), c.ellipsis) << lines.last().toStdString();
        // The ellipsis counts towards the width as well, so a shortened last line has to leave
        // room for it.
        for (const QString &line : lines)
            EXPECT_LE(QFontMetrics(font).horizontalAdvance(line), c.width) << line.toStdString();
    }
    LineLimitedText label(sentence + u' ' + sentence, font, 3);
    const int lineSpacing = QFontMetrics(font).lineSpacing();
    // The height stops at the line limit however much text there is, while the accessible name
    // below keeps the full text, so a screen reader is not given the shortened version.
    EXPECT_EQ(label.heightForWidth(wide / 3), 3 * lineSpacing);
    EXPECT_EQ(label.accessibleName(), sentence + u' ' + sentence);
}

} // namespace
