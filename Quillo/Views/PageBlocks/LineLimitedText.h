#pragma once

#include <QLabel>
#include <QStringList>

namespace Quillo {

// A plain text wrapped at word boundaries on the leading side, at most `maximumLines` lines: a
// longer text ends its last line with an ellipsis. The whole text stays the label's text and its
// accessible name.
class LineLimitedText final : public QLabel
{
    Q_OBJECT

public:
    LineLimitedText(
        const QString &text, const QFont &font, int maximumLines, QWidget *parent = nullptr);

    // The lines `text` shows in `width` pixels of `font`, the last one shortened when cut.
    static QStringList lines(const QString &text, const QFont &font, int width, int maximumLines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int maximumLines;
};

} // namespace Quillo
