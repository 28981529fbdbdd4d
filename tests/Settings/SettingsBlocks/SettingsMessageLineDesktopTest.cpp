/*
 * Puts a SettingsMessageLine above a label in a shown pane and checks when it is visible, what it
 * says, its colour and how far it pushes the label down. The model supplies the message and the
 * SettingsPresentation says which destination it is routed to, so each test sets the routing first
 * and then makes the model report. Geometry is read only after the pending events have run, since
 * the layout settles there.
 */
#include "Settings/SettingsBlocks/SettingsMessageLine.h"

#include "Fakes/AppModelFixture.h"
#include "Fakes/DrawnColours.h"
#include "Localization/L10n.h"
#include "Settings/SettingsPresentation.h"
#include "Views/PageBlocks/MainPageColors.h"

#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

class SettingsMessageLineDesktopTest : public AppModelFixture
{
protected:
    void SetUp() override
    {
        // Widgets need a QApplication. Skipping here, before the base SetUp, leaves the model and
        // the pane null.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        AppModelFixture::SetUp();
        model = makeModel();
    }
    void TearDown() override
    {
        // The line in the pane was built on the model, so the pane goes first. GoogleTest runs
        // TearDown after a skip too; both pointers are then null and the resets do nothing.
        pane.reset();
        model.reset();
        AppModelFixture::TearDown();
    }

    // A pane with the audio line above a label, 300 wide.
    SettingsMessageLine *showPane()
    {
        pane = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(pane.get());
        auto *line
            = new SettingsMessageLine(*model, presentation, SettingsDestination::audio, pane.get());
        layout->addWidget(line);
        below = new QLabel(u"below"_s, pane.get());
        layout->addWidget(below);
        // The stretch takes up the spare height, so both items sit at the top and the label's y
        // tells how much room the line takes.
        layout->addStretch();
        pane->resize(300, 400);
        pane->show();
        processPendingEvents();
        return line;
    }

    // A success through a microphone choice, a failure through the same choice in a dictation.
    void report(bool success)
    {
        if (!success)
            setPhase(DictationPhase::listening());
        // The choice is refused while a dictation is listening, which yields the failure message.
        // The phase returns to idle only afterwards, so a later report(true) is accepted again.
        model->selectMicrophone(std::nullopt);
        setPhase(DictationPhase::idle());
    }

    std::unique_ptr<AppModel> model;
    SettingsPresentation presentation;
    std::unique_ptr<QWidget> pane;
    // Owned by the pane through its Qt parent, so it is valid only until the pane is replaced or
    // reset.
    QLabel *below = nullptr;
};

TEST_F(SettingsMessageLineDesktopTest, ShowsTheMessageOnlyWhereItIsRoutedAndTakesNoSpaceOtherwise)
{
    struct Case
    {
        const char *name;
        std::optional<SettingsDestination> messageDestination;
        std::optional<bool> success;
        bool shown;
    };
    const Case cases[] = {
        {"routed success", SettingsDestination::audio, true, true},
        {"routed failure", SettingsDestination::audio, false, true},
        {"routed to the shortcuts", SettingsDestination::shortcuts, true, false},
        {"routed nowhere", std::nullopt, true, false},
        {"no message", SettingsDestination::audio, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The "no message" case reports nothing, so it relies on a new model that carries no
        // message over from the case before. The presentation is shared and gets a new destination
        // each time instead.
        model = makeModel();
        SettingsMessageLine *line = showPane();
        presentation.setMessageDestination(c.messageDestination);
        if (c.success)
            report(*c.success);
        processPendingEvents();

        EXPECT_EQ(line->isVisible(), c.shown);
        if (!c.shown) {
            // A layout skips a hidden widget together with its spacing, so the label starts right
            // at the top margin.
            EXPECT_EQ(below->y(), pane->layout()->contentsMargins().top());
            continue;
        }
        EXPECT_EQ(line->text(),
            *c.success ? L10n::format(
                u"settings.message.microphone_selected", {inputDevices->microphoneMenuTitle()})
                       : L10n::string(u"settings.message.end_before_microphone"));
        const QColor drawn = line->palette().color(line->foregroundRole());
        EXPECT_EQ(drawn.rgb(),
            (*c.success ? line->palette().color(QPalette::PlaceholderText) : mainPageWarningColor())
                .rgb());
        EXPECT_GT(below->y(), line->y());
    }
}

// A failure after a success on the same line is drawn in the full orange of a warning.
TEST_F(SettingsMessageLineDesktopTest, AFailureAfterASuccessIsDrawnInFullOrange)
{
    SettingsMessageLine *line = showPane();
    presentation.setMessageDestination(SettingsDestination::audio);
    report(true);
    // The order matters: the line already has the colour of a success, which the failure has to
    // replace.
    report(false);
    processPendingEvents();
    ASSERT_EQ(line->text(), L10n::string(u"settings.message.end_before_microphone"));
    EXPECT_EQ(mostSaturatedColour(*line), mainPageWarningColor());
}

TEST_F(SettingsMessageLineDesktopTest, ALongMessageWrapsAndPushesTheItemsBelowDown)
{
    inputDevices->systemDevices.push_back({8, u"long-mic"_s,
        u"A microphone whose name is far too long to fit on one line of the pane"_s});
    inputDevices->refresh();
    model = makeModel();
    SettingsMessageLine *line = showPane();
    presentation.setMessageDestination(SettingsDestination::audio);
    // The success message contains the title of the chosen microphone, so the long device name
    // makes a long message.
    model->selectMicrophone(u"long-mic"_s);
    processPendingEvents();

    ASSERT_TRUE(line->isVisible());
    EXPECT_GE(line->height(), 2 * line->fontMetrics().height());
    EXPECT_GE(below->y(), line->geometry().bottom());
}

} // namespace
