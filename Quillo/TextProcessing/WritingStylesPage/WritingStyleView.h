#pragma once

#include "TextProcessing/WritingStyleError.h"
#include "Views/PageBlocks/ParkedFocus.h"

#include <QPointer>
#include <QScrollArea>

class QAbstractButton;
class QGridLayout;
class QLabel;
class QPushButton;

namespace Quillo {

class AppModel;
class QuilloTextLabel;
class WritingStyleCard;
class WritingStyleEditor;
struct CustomWritingStyle;
struct WritingStyleCardContent;
struct WritingStyleDraft;

// The writing-styles page: the four built-in styles and the user's own as cards to choose from,
// adding, editing (in WritingStyleEditor) and deleting (after a confirmation) the user's own,
// and the option that drops a dictation's final period. It keeps no style of its own: every
// change is a model command, and what the model publishes is shown on the page's widgets in place:
// a card stays the same widget for as long as its style exists, so the focus, the scroll position
// and an open editor survive every change and a change of the interface language. While the model
// refuses changes its controls are disabled and a lock line says why.
class WritingStyleView final : public QScrollArea
{
    Q_OBJECT

public:
    explicit WritingStyleView(AppModel &model, QWidget *parent = nullptr);

    // The open editor; none while it is closed.
    WritingStyleEditor *editor() const;
    // The reason the last selection or deletion failed; empty when it succeeded.
    QString errorMessage() const;

    void select(const QString &styleID);
    void openEditor(const WritingStyleDraft &draft);
    void addStyle();
    // Asks, then deletes `style` when the user confirms.
    void confirmDeletion(const CustomWritingStyle &style);
    // Closes the editor, dropping its draft, and a deletion question; the error line stays. Runs
    // when the window showing the page closes; the page's going away closes them with it.
    void resetTransientState();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Shows what the model publishes and the page's own error on the existing widgets.
    void refresh();
    QWidget *makePresetsSection(QWidget *parent);
    QWidget *makeCustomSection(QWidget *parent);
    QWidget *makeEnhancementsSection(QWidget *parent);
    WritingStyleCard *makeCard(const WritingStyleCardContent &content, QWidget *parent);
    // The custom cards of `cards`, in their order: a style's card is kept, a new style's made,
    // and a deleted style's removed once the event that deleted it has returned.
    void placeCustomCards(const QList<WritingStyleCardContent> &cards, bool editable);
    void showError(std::optional<WritingStyleError> failure);

    AppModel &model;
    QPointer<WritingStyleEditor> m_editor;
    // The page's own error, written in the interface language whenever the page is drawn.
    std::optional<WritingStyleError> shownError;
    QPointer<QWidget> watchedWindow;
    ParkedFocus parkedFocus {*this};
    QList<WritingStyleCard *> builtInCards;
    QList<WritingStyleCard *> customCards;
    QWidget *customGrid = nullptr;
    QGridLayout *customLayout = nullptr;
    QWidget *emptyCard = nullptr;
    QPushButton *addButton = nullptr;
    QuilloTextLabel *busyLine = nullptr;
    QLabel *errorLine = nullptr;
    QAbstractButton *trailingPeriodToggle = nullptr;
};

} // namespace Quillo
