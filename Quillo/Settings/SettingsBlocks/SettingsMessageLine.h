#pragma once

#include "Settings/SettingsDestination.h"

#include <QLabel>

namespace Quillo {

class AppModel;
class SettingsPresentation;

// The model's settings message where it belongs: shown only while the presentation routes the
// message to `destination` and a message is set, in the caption font, secondary for a success
// and orange for a failure, wrapped over as many lines as it needs. Hidden, it takes no space.
// Made inside its pane (never as a window of its own).
class SettingsMessageLine final : public QLabel
{
    Q_OBJECT

public:
    SettingsMessageLine(const AppModel &model, const SettingsPresentation &presentation,
        SettingsDestination destination, QWidget *parent);

private:
    void showMessage();

    const AppModel &model;
    const SettingsPresentation &presentation;
    SettingsDestination destination;
};

} // namespace Quillo
