/*
 * Sets up status menu snapshots by hand and checks what statusMenuRows makes of them, then checks
 * the shortened values and the right edge computed from the same font metrics. A test changes the
 * fixture's content and then calls submenuOf, which builds the rows afresh, so a change shows only
 * in rows fetched after it. Comparing identifiers pins the order and the separators, while titles,
 * accessible labels, check marks and enabled states are compared on single rows. The menu font
 * comes from QApplication, so the tests are skipped when there is none.
 */
#include "Panels/StatusMenuContent.h"
#include "Panels/StatusMenuTexts.h"

#include "Localization/L10n.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Quillo;

namespace {

// The rows for hand-made snapshots, measured in the system's menu font.
class StatusMenuRowsDesktopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The cast gives null both for a missing application and for a plain QCoreApplication. A
        // skip in SetUp also keeps the test body from running, so no body asks for the menu font
        // without a QApplication.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        content.editable = true;
        content.deviceName = L10n::string(u"common.system_default");
    }

    // The built rows live only as long as the loop, so the submenu is returned by value. A missing
    // row is recorded as a non-fatal failure and gives an empty list, and the calling test goes
    // on.
    QList<StatusMenuRow> submenuOf(const QString &identifier) const
    {
        for (const StatusMenuRow &row : statusMenuRows(content, metrics()))
            if (row.identifier == identifier)
                return row.submenu;
        ADD_FAILURE() << "no row " << identifier.toStdString();
        return {};
    }

    // Separators become "-", so one list comparison covers order and grouping together.
    static QStringList identifiers(const QList<StatusMenuRow> &rows)
    {
        QStringList list;
        for (const StatusMenuRow &row : rows)
            list.append(row.kind == StatusMenuRow::Kind::separator ? u"-"_s : row.identifier);
        return list;
    }

    static QFontMetricsF metrics() { return QFontMetricsF(QApplication::font("QMenu")); }

    StatusMenuContent content;
};

TEST_F(StatusMenuRowsDesktopTest, TheStylePickerListsBuiltInThenCustomStyles)
{
    // Without custom styles a single separator stands between the built-in styles and
    // manageStyles.
    EXPECT_EQ(identifiers(submenuOf(u"style"_s)),
        (QStringList {
            u"direct"_s, u"correction"_s, u"light"_s, u"deep"_s, u"-"_s, u"manageStyles"_s}));

    const QString id = u"1b4e28ba-2fa1-11d2-883f-0016d3cca427"_s;
    // The stray spaces and the line break show the two treatments of a name: the title collapses
    // them to "My style for mail", while the accessible label keeps the name exactly as stored.
    content.styles.customModes.append({id, u"  My   style\nfor mail "_s, u"Be brief."_s});
    content.styles.selectedID = id;
    const QList<StatusMenuRow> rows = submenuOf(u"style"_s);
    // The custom style brings a separator of its own, so its row is at index 5: four built-in
    // styles at 0 to 3, a separator at 4, then the style, another separator and manageStyles at 7.
    EXPECT_EQ(identifiers(rows),
        (QStringList {u"direct"_s, u"correction"_s, u"light"_s, u"deep"_s, u"-"_s, id, u"-"_s,
            u"manageStyles"_s}));
    EXPECT_EQ(rows[5].title, u"My style for mail"_s);
    EXPECT_EQ(rows[5].accessibleLabel, u"  My   style\nfor mail "_s);
    EXPECT_EQ(rows[1].accessibleLabel, L10n::string(u"writing_style.correction.title"));
    EXPECT_EQ(rows[5].checked, true);
    EXPECT_EQ(rows[1].checked, false);
}

TEST_F(StatusMenuRowsDesktopTest, TheMicrophonePickerHasTheSystemDefaultFirst)
{
    // With no devices there is no separator either, and with no selectedUID set the system default
    // is the checked row.
    EXPECT_EQ(identifiers(submenuOf(u"microphone"_s)), QStringList {u"systemDefault"_s});
    EXPECT_EQ(submenuOf(u"microphone"_s)[0].checked, true);

    content.devices = {{3, u"usb"_s, u"USB  Mic"_s}, {4, u"hdmi"_s, u"Screen"_s}};
    content.selectedUID = u"hdmi"_s;
    const QList<StatusMenuRow> rows = submenuOf(u"microphone"_s);
    EXPECT_EQ(identifiers(rows), (QStringList {u"systemDefault"_s, u"-"_s, u"usb"_s, u"hdmi"_s}));
    EXPECT_EQ(rows[2].title, u"USB Mic"_s);
    EXPECT_EQ(rows[2].accessibleLabel, u"USB  Mic"_s);
    EXPECT_EQ(rows[0].checked, false);
    EXPECT_EQ(rows[3].checked, true);
    // Choosing a device row sends its UID, and the system default sends an empty value, so the two
    // can't be confused.
    EXPECT_EQ(rows[3].command->value, u"hdmi"_s);
    EXPECT_EQ(rows[0].command->value, std::nullopt);
}

TEST_F(StatusMenuRowsDesktopTest, TheLanguageGroupOfTheTargetIsCheckedAndNoOther)
{
    // Portuguese is "pt" and belongs to M–R, so that group and that one language must be checked.
    // The loops below visit the other groups and languages too, which catches a second check mark.
    content.language = TranslationTargetLanguage::portuguese;
    const QList<StatusMenuRow> groups = submenuOf(u"language"_s);
    ASSERT_EQ(identifiers(groups),
        (QStringList {u"languageGroup.A–F"_s, u"languageGroup.G–L"_s, u"languageGroup.M–R"_s,
            u"languageGroup.S–Z"_s}));
    for (const StatusMenuRow &group : groups) {
        EXPECT_EQ(group.checked, group.identifier == u"languageGroup.M–R"_s);
        for (const StatusMenuRow &language : group.submenu)
            EXPECT_EQ(language.checked, language.identifier == u"pt"_s)
                << language.identifier.toStdString();
    }
}

TEST_F(StatusMenuRowsDesktopTest, WhileSettingsAreLockedOnlyTheChoicesAreDisabled)
{
    content.editable = false;
    for (const QString &picker : {u"style"_s, u"systemAudio"_s, u"microphone"_s}) {
        for (const StatusMenuRow &row : submenuOf(picker)) {
            // Separators are passed over. Among the items only manageStyles stays enabled, because
            // it is not itself a choice of a setting.
            if (row.kind == StatusMenuRow::Kind::item) {
                EXPECT_EQ(row.enabled, row.identifier == u"manageStyles"_s)
                    << row.identifier.toStdString();
            }
        }
    }
    // A group only opens a list, so it stays enabled while the language inside it is disabled.
    for (const StatusMenuRow &group : submenuOf(u"language"_s)) {
        EXPECT_TRUE(group.enabled);
        EXPECT_FALSE(group.submenu.first().enabled);
    }
}

TEST_F(StatusMenuRowsDesktopTest, LongValuesAreShortenedToTheValueColumn)
{
    const QString longName = u"A very long microphone name that goes on and on and on"_s;
    const QString shortened = truncatedMenuValue(longName, metrics());
    EXPECT_TRUE(shortened.endsWith(u"…"_s));
    // The measured width is compared, not a number of characters, so the limit of 160 holds
    // whatever font the system uses.
    EXPECT_LE(metrics().horizontalAdvance(shortened), 160);
    // Shortening twice changes nothing; blank text becomes empty.
    EXPECT_EQ(truncatedMenuValue(shortened, metrics()), shortened);
    EXPECT_EQ(truncatedMenuValue(u" \t\n "_s, metrics()), QString());
}

} // namespace

namespace {

// Sets just the fields the edge cases need; the others keep the defaults of StatusMenuRow.
StatusMenuRow titledRow(const char *identifier, const QString &title, const QString &hint = {})
{
    StatusMenuRow row;
    row.identifier = QString::fromLatin1(identifier);
    row.title = title;
    row.hint = hint;
    return row;
}

// The hints end at the widest title, 16 points and the widest value, never before 196 points;
// the home and history rows and the settings and quit keys are not measured.
TEST_F(StatusMenuRowsDesktopTest, TheRightEdgeIsNeverBelow196Points)
{
    const QFontMetricsF m = metrics();
    const QString longTitle = u"A title far longer than any the menu shows in English"_s;
    const QString longValue = u"A microphone with a long name, Analog Stereo"_s;
    struct EdgeCase
    {
        const char *name;
        QList<StatusMenuRow> rows;
        // The width before the lower limit is applied; the comparison below raises it to 196 where
        // it is smaller.
        qreal expected;
    };
    // In the third case the widest title is in the style row and the widest value in the
    // microphone row, so both maxima must be taken over all rows, not from one widest row. In the
    // settings case the gap of 16 is added although no value is measured.
    const EdgeCase cases[] = {
        {"no rows", {}, 196},
        {"short texts", {titledRow("dictation", u"Go"_s, u"R"_s), titledRow("quit", u"Q"_s)}, 196},
        {"a long title and a long value",
            {titledRow("style", longTitle, u"Direct"_s),
                titledRow("microphone", u"Mic"_s, longValue)},
            m.horizontalAdvance(longTitle) + 16 + m.horizontalAdvance(longValue)},
        {"a long settings title counts, its key hint does not",
            {titledRow("settings", longTitle, longValue)}, m.horizontalAdvance(longTitle) + 16},
        {"home and history are not measured",
            {titledRow("home", longTitle, longValue), titledRow("history", longTitle)}, 196},
    };
    for (const EdgeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The limit is applied to the expected width as well, so the long cases also hold in a
        // font so narrow that their sum stays under 196.
        EXPECT_DOUBLE_EQ(statusMenuRightEdge(c.rows, m), std::max(c.expected, qreal(196)));
    }
    // The menu as built, in the menu's font.
    EXPECT_GE(statusMenuRightEdge(statusMenuRows(content, m), m), 196);
}

} // namespace
