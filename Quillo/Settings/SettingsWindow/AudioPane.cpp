/*
 * Builds the audio settings pane and connects its microphone list, cue switch and system-audio
 * list to the model and the device manager. A user's choice goes to the model first, then
 * showDevices or showChoices reads the stored value back, so a control returns to the old value if
 * the choice wasn't taken. Change signals from elsewhere run the same two methods. showEnabled
 * locks or unlocks the three controls together, apart from their values. The controls must exist
 * before the first showChoices and showEnabled.
 */
#include "Settings/SettingsWindow/AudioPane.h"

#include "App/AppModel.h"
#include "App/PreferenceChange.h"
#include "Audio/AudioInputDeviceManaging.h"
#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Settings/SettingsBlocks/SettingsMessageLine.h"
#include "Views/PageBlocks/Divider.h"
#include "Views/PageBlocks/LabelledListAccessible.h"
#include "Views/PageBlocks/LocalizedText.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageText.h"
#include "Views/PageBlocks/QuilloTextLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// A pop-up list as wide as its longest title in the language shown, also after a change of
// language: the toolkit's keeps the sizes the titles of its first showing asked for, the minimum
// even with its size following the titles.
class RetitledComboBox final : public QComboBox
{
public:
    explicit RetitledComboBox(QWidget *parent) : QComboBox(parent)
    {
        setSizeAdjustPolicy(QComboBox::AdjustToContents);
    }

    // With the minimum equal to the preferred size, a layout can't squeeze the list below the
    // width its titles need.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// A setting's title and explanation, and its control at the trailing edge.
QHBoxLayout *settingRow(
    const char16_t *titleKey, const char16_t *detailKey, QWidget *control, QWidget *parent)
{
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel *title = showLocalized(makeLeadingPageText(QString(), MainPageTypography::semibold14(),
                                      false, Qt::AlignVCenter, parent),
        QString::fromUtf16(titleKey), &QLabel::setText);
    // Screen readers name the control by its title, a pop-up list too (Qt names one by its
    // value unless a label names it).
    title->setBuddy(control);
    texts->addWidget(title);
    texts->addWidget(showLocalized(makeLeadingPageText(QString(), MainPageTypography::regular13(),
                                       true, Qt::AlignVCenter, parent),
        QString::fromUtf16(detailKey), &QLabel::setText));
    auto *row = new QHBoxLayout;
    row->setSpacing(20);
    row->addLayout(texts, 1);
    row->addWidget(control);
    // Uses the title's own key, so the control's accessible name and its visible title change
    // language together.
    showLocalized(control, QString::fromUtf16(titleKey), &QWidget::setAccessibleName);
    return row;
}

} // namespace

AudioPane::AudioPane(AppModel &model, AudioInputDeviceManaging &inputDevices,
    const SettingsPresentation &presentation, QWidget *parent)
    : QWidget(parent), model(model), inputDevices(inputDevices)
{
    auto *items = new QVBoxLayout(this);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(18);
    items->addWidget(showLocalized(
        new QuilloTextLabel(QString(), u"speaker.wave.2"_s, MainPageTypography::semibold16(),
            MainPageTypography::systemFont(15, QFont::DemiBold), this),
        u"settings.audio.section"_s, &QuilloTextLabel::setTitle));
    items->addWidget(makeMicrophonePicker());
    items->addWidget(
        new SettingsMessageLine(model, presentation, SettingsDestination::audio, this));
    items->addWidget(makeDivider(Qt::Horizontal, this));

    // Made in the order they are shown, which Tab follows.
    audioCues = new QCheckBox(this);
    audioCues->setObjectName(u"settings.audio-cues"_s);
    items->addLayout(
        settingRow(u"settings.audio_cues.title", u"settings.audio_cues.detail", audioCues, this));
    items->addWidget(makeDivider(Qt::Horizontal, this));

    systemAudio = new RetitledComboBox(this);
    systemAudio->setObjectName(u"settings.system-audio"_s);
    nameByItsLabel(*systemAudio);
    // Each item starts without a title and carries its enum value as data. The titles are then
    // written from that data, so a change of language rewrites them in place and leaves the items
    // and the selection alone.
    for (const auto &entry : RawValues<SystemAudioBehavior>::table)
        systemAudio->addItem(QString(), QVariant::fromValue(entry.first));
    const auto showBehaviourTitles = [this] {
        for (int index = 0; index < systemAudio->count(); ++index)
            systemAudio->setItemText(index,
                L10n::string(u"settings.system_audio."_s
                    + rawValue(systemAudio->itemData(index).value<SystemAudioBehavior>())));
    };
    showBehaviourTitles();
    items->addLayout(settingRow(
        u"settings.system_audio.title", u"settings.system_audio.detail", systemAudio, this));

    // toggled also fires when code changes the switch, which is why showChoices blocks its
    // signals. Inside the lambda a bare model would name the constructor's parameter, which isn't
    // captured, so this-> reaches the member.
    connect(audioCues, &QCheckBox::toggled, this, [this](bool enabled) {
        this->model.setAudioCuesEnabled(enabled);
        showChoices();
    });
    // activated fires for a user's choice only, not for setCurrentIndex, so showChoices can set
    // this list without writing the value back to the model.
    connect(systemAudio, &QComboBox::activated, this, [this](int index) {
        this->model.setSystemAudioBehavior(
            systemAudio->itemData(index).value<SystemAudioBehavior>());
        showChoices();
    });
    connectPreferenceChange(
        model, &DictationPreferences::audioCuesEnabled, this, &AudioPane::showChoices);
    connectPreferenceChange(
        model, &DictationPreferences::systemAudioBehavior, this, &AudioPane::showChoices);
    connect(&model, &AppModel::canChangeSettingsChanged, this, &AudioPane::showEnabled);
    // Passing the pane as context ends the connection with it, so the lambda never runs on a
    // destroyed list.
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        showBehaviourTitles);
    showChoices();
    showEnabled();
}

QWidget *AudioPane::makeMicrophonePicker()
{
    auto *picker = new QWidget(this);
    microphone = new QComboBox(picker);
    microphone->setObjectName(u"settings.microphone"_s);
    nameByItsLabel(*microphone);
    showLocalized(microphone, u"menu.microphone.title"_s, &QWidget::setAccessibleName);
    noDevices = showLocalized(makeLeadingPageText(QString(), MainPageTypography::regular13(), true,
                                  Qt::AlignVCenter, picker),
        u"menu.microphone.no_devices"_s, &QLabel::setText);
    noDevices->setObjectName(u"settings.microphone.no-devices"_s);
    auto *row = new QHBoxLayout;
    QLabel *title
        = showLocalized(makeLeadingPageText(QString(), font(), false, Qt::AlignVCenter, picker),
            u"menu.microphone.title"_s, &QLabel::setText);
    title->setBuddy(microphone);
    row->addWidget(title);
    row->addWidget(microphone, 1);
    auto *stack = new QVBoxLayout(picker);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addLayout(row);
    stack->addWidget(noDevices);

    connect(
        &inputDevices, &AudioInputDeviceManaging::devicesChanged, this, &AudioPane::showDevices);
    connect(&inputDevices, &AudioInputDeviceManaging::selectedUIDChanged, this,
        &AudioPane::showDevices);
    // Only the first entry is retitled, since the others show device names. The list isn't rebuilt
    // and the selection stays.
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        [this] { microphone->setItemText(0, this->inputDevices.microphoneMenuTitle()); });
    connect(microphone, &QComboBox::activated, this, [this](int index) {
        const QVariant uid = microphone->itemData(index);
        // The first entry is added without data, so its identifier is null and is passed on as
        // nullopt, meaning no particular device. Every other entry passes its device's identifier.
        this->model.selectMicrophone(uid.isNull() ? std::nullopt : std::optional(uid.toString()));
        showDevices();
    });
    showDevices();
    return picker;
}

void AudioPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Asks for the devices again whenever the pane is shown. A changed list arrives through
    // devicesChanged, which runs showDevices.
    inputDevices.refresh();
}

void AudioPane::showDevices()
{
    // Clearing and refilling the list passes through temporary selections; the blocker keeps the
    // list from announcing them.
    const QSignalBlocker quiet(microphone);
    microphone->clear();
    microphone->addItem(inputDevices.microphoneMenuTitle());
    const QList<AudioInputDevice> listed = inputDevices.devices();
    for (const AudioInputDevice &device : listed)
        microphone->addItem(device.name, device.uid);
    const std::optional<QString> selected = inputDevices.selectedUID();
    // Entry 0 is the one without a device, so devices start at 1: with two listed and the second
    // selected, the index is 2. A selected device that is no longer listed gives -1 from findData,
    // raised to 0. Only the display falls back; the stored selection isn't touched here.
    microphone->setCurrentIndex(selected ? std::max(microphone->findData(*selected), 0) : 0);
    noDevices->setVisible(listed.isEmpty());
}

void AudioPane::showChoices()
{
    // Without the blocker, setChecked would emit toggled on a change, and its handler would write
    // the value to the model and call this method again.
    const QSignalBlocker quietSwitch(audioCues);
    const DictationPreferences &preferences = model.preferences();
    audioCues->setChecked(preferences.audioCuesEnabled);
    // Finds the entry by its enum value, not its position, so the order of the table can change
    // without selecting the wrong one.
    systemAudio->setCurrentIndex(
        systemAudio->findData(QVariant::fromValue(preferences.systemAudioBehavior)));
}

void AudioPane::showEnabled()
{
    // Goes through parkedFocus because the settings may become locked while one of these controls
    // has the focus.
    parkedFocus.setEnabled({microphone, audioCues, systemAudio}, model.canChangeSettings());
}

} // namespace Quillo
