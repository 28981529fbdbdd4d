#pragma once

#include "Vocabulary/VocabularyPage/PersonalVocabularyPageContent.h"

#include <QListView>
#include <QPointer>

class QLineEdit;
class QPushButton;

namespace Quillo {

class VocabularyTermEditor;
class VocabularyTermListModel;

// The terms of the vocabulary page, one rounded row each: the term, its character count, and
// buttons to edit and delete it; the row being edited holds a text field with cancel and save
// instead. As tall as its rows, inside the page's scrolling: rows are painted as they come into
// view, and only the editor is a widget.
class VocabularyTermList final : public QListView
{
    Q_OBJECT

public:
    explicit VocabularyTermList(QWidget *parent = nullptr);
    ~VocabularyTermList() override;

    // Replaces the rows; the row being edited keeps its editor while it stays in the list. A new
    // editor starts with `editingTerm`. `canChange` enables the buttons; `canSave` the editor's
    // save button.
    void setRows(const QList<VocabularyTermRow> &rows, const QString &editingTerm, bool canChange,
        bool canSave);
    const QList<VocabularyTermRow> &rows() const;
    bool canChange() const { return m_canChange; }
    // Where a row's edit and delete buttons are, in the viewport.
    QRect editButtonRect(int row) const;
    QRect deleteButtonRect(int row) const;
    // The field of the row being edited; none when no row is.
    VocabularyTermEditor *editor() const { return m_editor; }

Q_SIGNALS:
    void editRequested(const PersonalVocabularyTerm &term);
    void deleteRequested(const PersonalVocabularyTerm &term);
    void editingTermChanged(const QString &text);
    void editCancelled();
    void editCommitted(const PersonalVocabularyTerm &term);

private:
    void placeEditor(const QString &editingTerm);

    VocabularyTermListModel *model;
    QPointer<VocabularyTermEditor> m_editor;
    bool m_canChange = false;
};

// The row in edit mode: the symbol, a field with the text, cancel and save.
class VocabularyTermEditor final : public QWidget
{
    Q_OBJECT

public:
    VocabularyTermEditor(const QString &text, QWidget *parent = nullptr);

    QString text() const;
    void setSaveEnabled(bool enabled);

Q_SIGNALS:
    void textChanged(const QString &text);
    void cancelled();
    void committed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLineEdit *field;
    QPushButton *save;
};

} // namespace Quillo
