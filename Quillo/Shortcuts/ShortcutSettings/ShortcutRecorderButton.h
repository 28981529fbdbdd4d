#pragma once

#include "Shortcuts/GlobalShortcut.h"
#include "Shortcuts/ShortcutSettings/ShortcutRecording.h"

#include <QAbstractButton>

#include <optional>

namespace Quillo {

class KeyEventTranslating;

// The control that records a global shortcut: idle it draws its shortcut as key caps, a click
// starts recording. While it records it has the keyboard to itself (every key event of the
// application comes to it and goes nowhere else), and each key is judged by ShortcutRecording: a
// refusal beeps and shows its reason in the control, and recording goes on; a usable shortcut is
// offered to the owner, which takes it by acceptOffer() while handling shortcutOffered, or leaves
// it refused as a duplicate. Escape, a second click, the window losing activation, the focus
// leaving and disabling the control end a recording; every end but the focus leaving also takes
// the keyboard focus from the control, so the next key press starts nothing. An adding recorder
// starts by itself once, right after it is shown. Screen readers meet it as a button that is
// checked while it records.
class ShortcutRecorderButton final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ShortcutRecorderButton(KeyEventTranslating &keys, QWidget *parent = nullptr);
    ~ShortcutRecorderButton() override;

    void configure(
        const GlobalShortcut &shortcut, bool enabled, const QString &actionName, bool adding);

    const GlobalShortcut &shortcut() const { return m_shortcut; }
    bool isRecording() const { return recording.has_value(); }
    // What the control says: the recording prompt, a refusal's reason or the shortcut's names.
    QString title() const { return m_title; }

    void startRecording();
    // Ends a recording and gives up the keyboard focus.
    void stopRecording();
    // Takes the shortcut being offered; only while handling shortcutOffered.
    void acceptOffer();

    QSize sizeHint() const override;
    // Room for its widest key cap: further caps wrap onto rows of their own.
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // True once recording has started, false once it has ended, whatever ended it.
    void recordingChanged(bool recording);
    void shortcutOffered(const GlobalShortcut &shortcut);
    // A press was refused with the message `messageKey`; the control beeped.
    void rejected(const QString &messageKey);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void toggleRecording();
    void endRecording(bool resignFocus);
    // Tells screen readers that a recording started or ended.
    void announceRecording();
    void handleKey(const class QKeyEvent &event, bool press);
    void reject(const QString &messageKey);
    void offer(const GlobalShortcut &shortcut);
    void refreshTitle();
    void setTitle(const QString &title);

    KeyEventTranslating &keys;
    GlobalShortcut m_shortcut = GlobalShortcut::functionAlone();
    std::optional<ShortcutRecording> recording;
    QString m_title;
    bool adding = false;
    bool startedAdding = false;
    bool offerAccepted = false;
};

} // namespace Quillo
