#pragma once

#include "Views/PageBlocks/MainPageCard.h"
#include "Vocabulary/VocabularyPage/PersonalVocabularyPageContent.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Quillo {

class ActivityIndicator;

// The vocabulary page's add card: the field and its button (an indicator instead while the store
// changes anything), and below them the store's error with retry and dismiss.
class VocabularyAddCard final : public MainPageCard
{
    Q_OBJECT

public:
    explicit VocabularyAddCard(QWidget *parent = nullptr);

    QString text() const;
    // Marks the field's text as sent as a new term. The card tracks whether the term still stands
    // untouched at the start of the field: text typed after it does not count as touching it; an
    // edit of the term itself, or a paste over it, does, and the whole field is then the user's.
    void holdSentTerm();
    // The added term leaves the field if it still stands there untouched; what the user typed
    // after it stays.
    void removeSentTerm();
    // The term was refused: it stays in the field for correction.
    void releaseSentTerm();
    void setContent(const PersonalVocabularyPageContent &content, bool isMutating);

Q_SIGNALS:
    void textChanged();
    // Return in the field, or the button.
    void submitted();
    void retryRequested();
    void errorDismissed();

private:
    void followEdit();

    QLineEdit *field;
    ActivityIndicator *indicator;
    QPushButton *addButton;
    QWidget *errorBanner;
    QLabel *errorMessage;
    QPushButton *retryButton;
    // The sent term, while it stands untouched at the start of the field.
    std::optional<QString> sentTerm;
    // Where the field's next edit begins: the selection's start, else the cursor.
    int editStart = 0;
};

} // namespace Quillo
