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

Q_SIGNALS:
    void cancelled();
    void completed(const PersonalVocabularyImportSummary &summary);

protected:
    // Escape cancels, except while the import runs.
    void reject() override;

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
    QuilloTextLabel *statusLine;
    ActivityIndicator *importing;
    QPushButton *cancelButton;
    QPushButton *confirmButton;
};

} // namespace Quillo
