#pragma once

#include <QPointer>
#include <QScrollArea>

class QLabel;

namespace Quillo {

class AppModel;
class WritingStyleEditor;
struct CustomWritingStyle;
struct WritingStyleDraft;

// The writing-styles page: the four built-in styles and the user's own as cards to choose from,
// adding, editing (in WritingStyleEditor) and deleting (after a confirmation) the user's own,
// and the option that drops a dictation's final period. It keeps no style of its own: every
// change is a model command, and what the model publishes redraws it. While the model refuses
// changes its controls are disabled and a lock line says why.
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
    void refresh();
    QWidget *makeGrid(const QList<struct WritingStyleCardContent> &cards, QWidget *parent);
    QWidget *makeCustomHeader(QWidget *parent);
    QWidget *makeTrailingPeriodCard(QWidget *parent);
    void showError(const std::optional<QString> &message);

    AppModel &model;
    QPointer<WritingStyleEditor> m_editor;
    QString m_errorMessage;
    QPointer<QWidget> watchedWindow;
};

} // namespace Quillo
