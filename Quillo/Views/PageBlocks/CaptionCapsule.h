#pragma once

#include <QLabel>

namespace Quillo {

// A caption in the secondary colour of the medium 11 type, on a capsule of the pages' subtle
// fill, 10 from its ends and `verticalMargin` from its top and bottom.
class CaptionCapsule final : public QLabel
{
public:
    CaptionCapsule(int verticalMargin, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Quillo
