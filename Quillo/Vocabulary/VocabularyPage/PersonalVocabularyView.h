#pragma once

#include "Views/PageBlocks/NextTurnRefresh.h"
#include "Vocabulary/VocabularyPage/PersonalVocabularyPageContent.h"
#include "Vocabulary/VocabularyPage/VocabularyImportPreparation.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace Quillo {

class ActivityIndicator;
class Clock;
class ContactsProviding;
class PersonalVocabularyImportPreviewView;
class PersonalVocabularyStore;
struct PersonalVocabularyImportSummary;
class PrivacySettingsOpening;
class SymbolView;
class VocabularyAddCard;
class VocabularyTermList;
class VocabularyUsageCard;

// The vocabulary page: the terms against their limits, a field to add one, the list to search,
// edit and delete them, clearing all behind a confirmation, imports from a file or the address
// book through the preview sheet, and exports to a file. It changes the vocabulary only through
// the store's operations and redraws from what the store publishes; it asks the store for fresh
// terms when it is made, each time its section is entered.
class PersonalVocabularyView final : public QWidget
{
    Q_OBJECT

public:
    struct Services
    {
        PersonalVocabularyStore &store;
        std::shared_ptr<ContactsProviding> contacts;
        PrivacySettingsOpening &privacySettings;
        const Clock &clock;
    };

    explicit PersonalVocabularyView(const Services &services, QWidget *parent = nullptr);
    ~PersonalVocabularyView() override;

    // The actions of the page's controls.
    void submitNewTerm();
    void beginEdit(const PersonalVocabularyTerm &term);
    void cancelEdit();
    void commitEdit(const PersonalVocabularyTerm &term);
    void confirmClearAll();
    void beginFileImport();
    void beginContactsImport();
    void startExport(PersonalVocabularyTransferFormat format);

    // The import sheet while it is shown.
    PersonalVocabularyImportPreviewView *importSheet() const;
    bool isPreparingImport() const { return preparation.isPreparing(); }
    const PersonalVocabularyPageContent &content() const { return m_content; }

protected:
    // A page that disappears (its window closed or hidden, another root shown) resets its import:
    // a reading still running reports nothing, and the sheet closes. Minimising its window does
    // not.
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *makeHeaderRow(QWidget *parent);
    QWidget *makeTransferStatus(QWidget *parent);
    QWidget *makeTermList(QWidget *parent);
    void refresh();
    void handleRevisionChange();
    void handleStoreErrorChange();
    void prepareFileImport(const QString &path);
    void startImportPreparation(VocabularyImportPreparation::Read read);
    void presentImportSheet(const PersonalVocabularyImportPreview &preview);
    void closeImportSheet();
    void completeImport(const PersonalVocabularyImportSummary &summary);
    void showTransferError(PersonalVocabularyTransferError error);
    void showContactsAccessAlert();
    void resetImportPreparation();
    void setTransfer(std::optional<PersonalVocabularyTransferError> error,
        std::optional<QString> notice = std::nullopt);

    PersonalVocabularyStore &store;
    std::shared_ptr<ContactsProviding> contacts;
    PrivacySettingsOpening &privacySettings;
    const Clock &clock;

    std::optional<QString> editingID;
    QString editingTerm;
    // An add that passed the local check was sent.
    bool pendingAdd = false;
    // An edit that passed the local check and was sent: the term's id and the text sent.
    struct PendingEdit
    {
        QString id;
        QString text;
    };
    std::optional<PendingEdit> pendingEdit;
    std::optional<PersonalVocabularyTransferError> transferError;
    std::optional<QString> transferNotice;
    VocabularyImportPreparation preparation;
    QPointer<PersonalVocabularyImportPreviewView> sheet;
    PersonalVocabularyPageContent m_content;
    // One refresh on the next turn of the event loop, however many of the store's values
    // changed in this one.
    NextTurnRefresh nextRefresh {*this, [this] { refresh(); }};

    ActivityIndicator *preparingIndicator = nullptr;
    QToolButton *importMenu = nullptr;
    QToolButton *exportMenu = nullptr;
    QWidget *transferStatus = nullptr;
    SymbolView *transferIcon = nullptr;
    QLabel *transferMessage = nullptr;
    VocabularyUsageCard *usageCard = nullptr;
    VocabularyAddCard *addCard = nullptr;
    QPushButton *clearButton = nullptr;
    QLineEdit *search = nullptr;
    QWidget *loading = nullptr;
    QWidget *empty = nullptr;
    SymbolView *emptySymbol = nullptr;
    QLabel *emptyTitle = nullptr;
    QLabel *emptyDetail = nullptr;
    VocabularyTermList *list = nullptr;
};

} // namespace Quillo
