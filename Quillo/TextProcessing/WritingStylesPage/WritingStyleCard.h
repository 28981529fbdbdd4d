#pragma once

#include "TextProcessing/WritingStylesPage/WritingStylesPageContent.h"

#include <QWidget>

class QAbstractButton;

namespace Quillo {

// One style on the writing-styles page: a rounded card, tinted and outlined in brand blue while
// selected, whose upper part selects the style. A custom style's card adds a row with its edit
// and delete buttons below a divider.
class WritingStyleCard final : public QWidget
{
    Q_OBJECT

public:
    WritingStyleCard(
        const WritingStyleCardContent &content, bool enabled, QWidget *parent = nullptr);

    QAbstractButton &selectButton() const { return *select; }

Q_SIGNALS:
    void selectRequested();
    void editRequested();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool selected;
    QAbstractButton *select;
};

} // namespace Quillo
