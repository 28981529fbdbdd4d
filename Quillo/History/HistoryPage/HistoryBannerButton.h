#pragma once

#include "History/HistoryPage/HistoryPageContent.h"

#include <QAbstractButton>

class QLabel;

namespace Quillo {

// The banner over the history: a shield, where the history lives, and its retention in a
// capsule, on a card. It is a button only for a banner that opens the settings; otherwise
// clicks pass it by.
class HistoryBannerButton final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit HistoryBannerButton(QWidget *parent = nullptr);

    void setBanner(const HistoryBanner &banner);

protected:
    void paintEvent(QPaintEvent *event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QLabel *title;
    QLabel *detail;
    QLabel *capsule;
};

} // namespace Quillo
