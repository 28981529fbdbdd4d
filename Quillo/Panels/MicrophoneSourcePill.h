#pragma once

#include <QWidget>

namespace Quillo {

// Names the microphone in use above the listening pill: a microphone symbol and the notice, one
// line that loses its middle when too long, on a 360 × 36 dark rounded rectangle without a
// shadow. The whole notice is its tooltip and its accessible name.
class MicrophoneSourcePill : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize size {360, 36};

    explicit MicrophoneSourcePill(QWidget *parent = nullptr);

    void setMessage(const QString &message);
    QString message() const { return text; }
    // The notice as the pill shows it in `width` pixels of text.
    static QString elided(const QString &message, int width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text;
};

} // namespace Quillo
