#pragma once

#include "Fakes/EventLoop.h"
#include "Fakes/FakePanelDesktop.h"
#include "Fakes/LocalizationFixture.h"
#include "Fakes/ManualClock.h"
#include "Panels/FloatingPanel.h"
#include "Panels/TranscriptResultWindowController.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

namespace Quillo {

// The copy panel on the headless desktop, as a dictation whose text the field did not take
// shows it.
class CopyPanelFixture : public LocalizationFixture
{
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
    }

    FloatingPanel &showCopyPanel()
    {
        return showCopyPanel({{QStringLiteral("Meet me at noon."), {}, {}},
            HistorySaveResult::failed, QStringLiteral("The field did not take the text."), {}});
    }

    // Shows `presentation` in the middle of the primary display, through a new controller whose
    // copies land in `clipboard`.
    FloatingPanel &showCopyPanel(const TranscriptResultPresentation &presentation)
    {
        controller = std::make_unique<TranscriptResultWindowController>(
            desktop, clock, [this](const QString &text) {
                clipboard = text;
                return true;
            });
        controller->pointerLocation = [] {
            return QGuiApplication::primaryScreen()->availableGeometry().center();
        };
        controller->showResultPanel(presentation);
        processPendingEvents();
        return controller->panel();
    }

    FakePanelDesktop desktop;
    ManualClock clock;
    std::unique_ptr<TranscriptResultWindowController> controller;
    QString clipboard;
};

} // namespace Quillo
