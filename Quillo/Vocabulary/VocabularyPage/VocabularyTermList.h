#pragma once

#include "Vocabulary/VocabularyPage/PersonalVocabularyPageContent.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Quillo {

class VocabularyTermEditor;
class VocabularyTermRowView;

// The terms of the vocabulary page, one rounded row each: the term's text, which can be selected
// and copied, its character count, and the buttons to edit and delete it; the row being edited
// holds a text field with cancel and save instead. Every row is made of widgets, so that each
// control is in the Tab order and on the accessibility bus: the first few at once, the others a
// few at a time on the next turns of the event loop. A row is kept while its term stays, and
// updated in place. Rows have one height, and the list places them itself: a row shown later
// lays out nothing but itself, where a layout would lay out the whole page again for each.
class VocabularyTermList final : public QWidget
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
    const QList<VocabularyTermRow> &rows() const { return m_rows; }
    // The row of the term at `index` of rows().
    VocabularyTermRowView *row(qsizetype index) const;
    // The field of the row being edited; none when no row is.
    VocabularyTermEditor *editor() const;

Q_SIGNALS:
    void editRequested(const PersonalVocabularyTerm &term);
    void deleteRequested(const PersonalVocabularyTerm &term);
    void editingTermChanged(const QString &text);
    void editCancelled();
    void editCommitted(const PersonalVocabularyTerm &term);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    VocabularyTermRowView *makeRow(const QString &id);
    // Updates the rows made and makes at most `count` more, in the rows' order.
    void makeRows(int count);
    // Puts the row at `index` of those shown in its place.
    void place(qsizetype index) const;

    QList<VocabularyTermRow> m_rows;
    QString m_editingTerm;
    bool m_canChange = false;
    bool m_canSave = false;
    QIcon deleteIcon;
    QHash<QString, QPointer<VocabularyTermRowView>> views;
    QList<VocabularyTermRowView *> laidOut;
    bool moreScheduled = false;
};

// One term's row, named "vocabulary.term." and the term's id.
class VocabularyTermRowView final : public QWidget
{
    Q_OBJECT

public:
    VocabularyTermRowView(const QString &id, const QIcon &deleteIcon, QWidget *parent = nullptr);

    static int rowHeight();

    void setRow(
        const VocabularyTermRow &row, const QString &editingTerm, bool canChange, bool canSave);
    const VocabularyTermRow &row() const { return m_row; }
    QLabel *termLabel() const { return term; }
    QPushButton *editButton() const { return edit; }
    QPushButton *deleteButton() const { return remove; }
    VocabularyTermEditor *editor() const { return m_editor; }

Q_SIGNALS:
    void editRequested();
    void deleteRequested();
    void editingTermChanged(const QString &text);
    void editCancelled();
    void editCommitted();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Names the edit and delete buttons for the row's term in the interface language.
    void nameButtons();

    VocabularyTermRow m_row;
    bool hasRow = false;
    bool m_canChange = false;
    bool m_canSave = false;
    QWidget *display;
    QLabel *term;
    QLabel *count;
    QPushButton *edit;
    QPushButton *remove;
    QPointer<VocabularyTermEditor> m_editor;
};

// The row in edit mode: a field with the text, cancel and save.
class VocabularyTermEditor final : public QWidget
{
    Q_OBJECT

public:
    VocabularyTermEditor(const QString &text, QWidget *parent = nullptr);

    QString text() const;
    QLineEdit *field() const { return m_field; }
    void setSaveEnabled(bool enabled);

Q_SIGNALS:
    void textChanged(const QString &text);
    void cancelled();
    void committed();

private:
    QLineEdit *m_field;
    QPushButton *save;
};

} // namespace Quillo
