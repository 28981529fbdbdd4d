#pragma once

#include <QWidget>

class QVBoxLayout;

namespace Quillo {

// A card of the settings panes: its items in a column 18 from every edge, over a rounded
// rectangle of radius 10 outlined with the text colour at 8 % opacity. The settings card is filled
// with the control background; the Ask card with the window background at 82 % opacity; the
// danger zone with red at 3.5 % opacity, outlined with red at 30 % opacity.
class SettingsCard : public QWidget
{
    Q_OBJECT

public:
    enum class Fill {
        controlBackground,
        translucentWindow,
        danger,
    };

    explicit SettingsCard(Fill fill = Fill::controlBackground, QWidget *parent = nullptr);

    // The column the card's items go in.
    QVBoxLayout *contentLayout() const { return content; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Fill fill;
    QVBoxLayout *content;
};

} // namespace Quillo
