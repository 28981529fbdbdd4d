#pragma once

#include "Views/PageBlocks/ParkedFocus.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;

namespace Quillo {

class AppModel;
class AudioInputDeviceManaging;
class SettingsPresentation;

// The audio settings: the microphone (the system default or one of the listed devices) with the
// settings message under it, the start-of-recording sound, and what happens to other audio while
// dictating. Every control is disabled while settings may not change; the device list is
// refreshed whenever the pane comes on screen.
class AudioPane final : public QWidget
{
    Q_OBJECT

public:
    // `inputDevices`: the model's list of microphones.
    AudioPane(AppModel &model, AudioInputDeviceManaging &inputDevices,
        const SettingsPresentation &presentation, QWidget *parent = nullptr);

    QComboBox *microphonePicker() const { return microphone; }
    QCheckBox *audioCuesSwitch() const { return audioCues; }
    QComboBox *systemAudioPicker() const { return systemAudio; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeMicrophonePicker();
    void showDevices();
    void showChoices();
    void showEnabled();

    AppModel &model;
    AudioInputDeviceManaging &inputDevices;
    QComboBox *microphone = nullptr;
    QLabel *noDevices = nullptr;
    QCheckBox *audioCues = nullptr;
    QComboBox *systemAudio = nullptr;
    ParkedFocus parkedFocus {*this};
};

} // namespace Quillo
