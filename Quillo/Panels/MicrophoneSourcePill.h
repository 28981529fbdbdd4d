#pragma once

#include <QFontMetrics>
#include <QWidget>

namespace Quillo {

// Names the microphone in use above the listening pill: a microphone symbol and the notice, one
// line on a 360 × 36 dark rounded rectangle without a shadow. A notice too long for it shortens
// the device's name, the words around it staying whole. The whole notice is its tooltip and its
// accessible name.
class MicrophoneSourcePill : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize size {360, 36};

    explicit MicrophoneSourcePill(QWidget *parent = nullptr);

    // `deviceName`: the device's name as it stands in `message`.
    void setMessage(const QString &message, const QString &deviceName);
    QString message() const { return text; }
    // The notice as it fits in `width` pixels of `metrics`' font: whole when it fits, else with the
    // device's name shortened at its end; cut at the end when the name is not in it, or when even
    // the words around it do not fit.
    static QString fitted(
        const QString &message, const QString &deviceName, const QFontMetrics &metrics, int width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text;
    QString deviceName;
    // `text` as it fits the pill.
    QString shown;
};

} // namespace Quillo
