#pragma once

#include "Views/PageBlocks/MainPageCard.h"
#include "Vocabulary/VocabularyPage/PersonalVocabularyPageContent.h"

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
    // The added term leaves the field; what the user typed after it, or in its place, stays.
    void removeAddedTerm(const QString &added);
    void setContent(const PersonalVocabularyPageContent &content, bool isMutating);

Q_SIGNALS:
    void textChanged();
    // Return in the field, or the button.
    void submitted();
    void retryRequested();
    void errorDismissed();

private:
    QLineEdit *field;
    ActivityIndicator *indicator;
    QPushButton *addButton;
    QWidget *errorBanner;
    QLabel *errorMessage;
    QPushButton *retryButton;
};

} // namespace Quillo
