#pragma once

#include <QAbstractButton>
#include <QLocale>

#include <optional>

namespace Quillo {

// A row of the main window's and the settings window's sidebars: a symbol and a title (already
// localized), a quiet background when hovered and a stronger one when selected, and the sidebar
// focus ring after keyboard navigation. The caller owns the selection and sets it back here.
// Screen readers meet it as a page tab, selected while it is.
class SidebarToolButton final : public QAbstractButton
{
    Q_OBJECT

public:
    // Without `iconSize` the symbol is 13 pixels in a frame 18 wide, so titles line up. The symbol
    // is resolved in `iconLocale`, or in the button's own locale (the interface language's) when
    // that is absent.
    SidebarToolButton(const QString &title, const QString &icon, std::optional<int> iconSize,
        std::optional<QLocale> iconLocale, QWidget *parent = nullptr);

    bool isSelected() const { return selected; }
    void setSelected(bool selected);
    void setTitle(const QString &title);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString icon;
    std::optional<int> iconSize;
    std::optional<QLocale> iconLocale;
    bool selected = false;
    bool hovered = false;
};

} // namespace Quillo
