#pragma once

#include "TextProcessing/WritingStylesPage/WritingStylesPageContent.h"

#include <QWidget>

class QAbstractButton;
class QLabel;
class QToolButton;

namespace Quillo {

class SymbolView;

// One style on the writing-styles page: a rounded card, tinted and outlined in brand blue while
// selected, whose upper part selects the style. A custom style's card adds a row with its edit
// and delete buttons below a divider. A card stands for one style id; what the model publishes
// about that style later is shown by setContent() on the same widgets.
class WritingStyleCard final : public QWidget
{
    Q_OBJECT

public:
    WritingStyleCard(
        const WritingStyleCardContent &content, bool enabled, QWidget *parent = nullptr);

    QAbstractButton &selectButton() const { return *select; }
    // The card's Tab stops in the order they stand.
    QList<QWidget *> focusOrder() const;
    const WritingStyleCardContent &content() const { return m_content; }
    // Shows `content`, which is of the same style and kind, on the existing widgets.
    void setContent(const WritingStyleCardContent &content, bool enabled);

Q_SIGNALS:
    void selectRequested();
    void editRequested();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WritingStyleCardContent m_content;
    QAbstractButton *select;
    QLabel *title;
    SymbolView *mark;
    // The built-in style's description, or the custom style's instructions.
    QLabel *detail;
    QLabel *example = nullptr;
    QToolButton *edit = nullptr;
    QToolButton *remove = nullptr;
};

} // namespace Quillo
