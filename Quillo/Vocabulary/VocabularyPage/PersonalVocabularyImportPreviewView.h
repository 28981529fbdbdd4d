#pragma once

#include "Vocabulary/VocabularyPage/VocabularyImportSelection.h"

#include <QDialog>

class QLabel;
class QListView;
class QPushButton;

namespace Quillo {

class ActivityIndicator;
class PersonalVocabularyStore;
class QuilloTextLabel;
struct PersonalVocabularyImportSummary;
class VocabularyCandidateListModel;
class VocabularyCandidateRowDelegate;

// The sheet on which the user ticks the candidates of an import before any is sent: the
// source, what the vocabulary would hold afterwards against its limits, the candidates with
// their status, and the store's error or the selection-limit message. It never closes itself:
// it reports cancelling and the store's summary of a finished import, and the page removes it.
// Window-modal; rows are painted as they scroll into view.
class PersonalVocabularyImportPreviewView final : public QDialog
{
    Q_OBJECT

public:
    PersonalVocabularyImportPreviewView(PersonalVocabularyStore &store,
        PersonalVocabularyImportPreview preview, QWidget *parent = nullptr);
    ~PersonalVocabularyImportPreviewView() override;

    const VocabularyImportSelection &selection() const { return m_selection; }
    const VocabularyImportSheetContent &content() const { return m_content; }
    void selectAll();
    void selectNone();
    void setSelected(qsizetype row, bool selected);
    // Hands the ticked candidates that can still be imported to the store.
    void confirm();
    // The row whose term is shown in a label that can be selected (the row under the pointer);
    // -1 when none is.
    int selectableRow() const { return m_selectableRow; }
    // Shows the term of `row` in that label; -1 hides it.
    void showSelectableTerm(int row);

Q_SIGNALS:
    void cancelled();
    void completed(const PersonalVocabularyImportSummary &summary);

protected:
    // Escape cancels, except while the import runs.
    void reject() override;
    // Over the list, the pointer's row gets the selectable term; Copy copies the current row's.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    PersonalVocabularyStore &store;
    VocabularyImportSelection m_selection;
    VocabularyImportSheetContent m_content;
    QLabel *selectedChip;
    QLabel *termsChip;
    QLabel *charactersChip;
    QLabel *summary;
    QPushButton *selectAllButton;
    QPushButton *selectNoneButton;
    VocabularyCandidateListModel *model;
    QListView *list;
    QLabel *termLabel;
    VocabularyCandidateRowDelegate *delegate;
    int m_selectableRow = -1;
    QuilloTextLabel *statusLine;
    ActivityIndicator *importing;
    QPushButton *cancelButton;
    QPushButton *confirmButton;
};

} // namespace Quillo
