#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace Quillo {

// The heading of a main-window page: the title in the page-title font above a secondary
// subtitle, both shown verbatim (already localized) and wrapped onto as many lines as they need.
// Screen readers meet the title as a heading; it is found by the name "main-page.title".
class MainPageHeader : public QWidget
{
    Q_OBJECT

public:
    MainPageHeader(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);

private:
    QLabel *titleLabel;
    QLabel *subtitleLabel;
};

} // namespace Quillo
