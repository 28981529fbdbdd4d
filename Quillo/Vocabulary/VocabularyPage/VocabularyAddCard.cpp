/*
 * Lays out the add card and follows a term that was sent while the field stays open for typing.
 * holdSentTerm() keeps a copy of the field's text, and followEdit(), run on each change of that
 * text, drops the copy once the term itself is touched. removeSentTerm() then cuts the term from
 * the front of the field, or does nothing if the copy is gone; releaseSentTerm() drops the copy
 * and leaves the text. setContent() shows the state it is handed, and the controls report back
 * through signals.
 */
#include "Vocabulary/VocabularyPage/VocabularyAddCard.h"

#include "Localization/L10n.h"
#include "Views/Brand/BrandColors.h"
#include "Views/PageBlocks/ActivityIndicator.h"
#include "Views/PageBlocks/LocalizedText.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageButtonStyle.h"
#include "Views/PageBlocks/SymbolView.h"
#include "Vocabulary/VocabularyPage/VocabularyPageLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

// Members are initialised in the order the header declares them, so errorBanner must stay declared
// ahead of errorMessage and retryButton, which take it as their parent.
VocabularyAddCard::VocabularyAddCard(QWidget *parent)
    : MainPageCard(parent)
    , field(new QLineEdit(this))
    , indicator(new ActivityIndicator(14, this))
    , addButton(showLocalized(
          new QPushButton(this), u"vocabulary.add.action"_s, &QAbstractButton::setText))
    , errorBanner(new QWidget(this))
    , errorMessage(
          makeVocabularyPageLabel(QString(), MainPageTypography::regular13(), true, errorBanner))
    , retryButton(showLocalized(
          new QPushButton(errorBanner), u"vocabulary.error.retry"_s, &QAbstractButton::setText))
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);
    stack->addWidget(showLocalized(
        makeVocabularyPageLabel(QString(), MainPageTypography::semibold17(), false, this),
        u"vocabulary.add.title"_s, &QLabel::setText));
    stack->addWidget(showLocalized(
        makeVocabularyPageLabel(QString(), MainPageTypography::regular13(), true, this),
        u"vocabulary.add.detail"_s, &QLabel::setText));
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    field->setObjectName(u"vocabulary.add.field"_s);
    field->setFont(MainPageTypography::regular14());
    showLocalizedPlaceholder(field, u"vocabulary.add.placeholder"_s);
    // The field tells of a change of its text before the moves of its cursor and selection that
    // come with it, so that `editStart` is still where the edit began.
    connect(field, &QLineEdit::textChanged, this, &VocabularyAddCard::followEdit);
    // With characters 2 to 5 selected and the cursor at 5, typing replaces from 2, so the
    // selection's start counts. Without a selection selectionStart() is -1, hence the cursor's
    // position.
    const auto noteEditStart = [this] {
        editStart = field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
    };
    connect(field, &QLineEdit::cursorPositionChanged, this, noteEditStart);
    connect(field, &QLineEdit::selectionChanged, this, noteEditStart);
    // Return emits submitted() even while the button is disabled or hidden, so the receiver can't
    // take it as a sign that canAdd holds.
    connect(field, &QLineEdit::returnPressed, this, &VocabularyAddCard::submitted);
    row->addWidget(field, 1);
    row->addWidget(indicator);
    addButton->setObjectName(u"vocabulary.add.button"_s);
    addButton->setFont(MainPageTypography::medium14());
    styleProminentButton(*addButton);
    connect(addButton, &QPushButton::clicked, this, &VocabularyAddCard::submitted);
    row->addWidget(addButton);
    stack->addLayout(row);

    errorBanner->setObjectName(u"vocabulary.error"_s);
    auto *banner = new QHBoxLayout(errorBanner);
    banner->setContentsMargins(0, 0, 0, 0);
    banner->setSpacing(8);
    auto *triangle = new SymbolView(
        u"exclamationmark.triangle.fill"_s, MainPageTypography::systemFont(13), errorBanner);
    setMainPageForeground(*triangle, mainPageWarningColor());
    banner->addWidget(triangle, 0, Qt::AlignTop);
    errorMessage->setObjectName(u"vocabulary.error.message"_s);
    banner->addWidget(errorMessage, 1);
    retryButton->setObjectName(u"vocabulary.error.retry"_s);
    auto *dismiss = showLocalized(
        new QPushButton(errorBanner), u"vocabulary.error.dismiss"_s, &QAbstractButton::setText);
    dismiss->setObjectName(u"vocabulary.error.dismiss"_s);
    for (QPushButton *button : {retryButton, dismiss}) {
        button->setFont(MainPageTypography::medium13());
        stylePlainButton(*button, brandBlue());
        banner->addWidget(button, 0, Qt::AlignTop);
    }
    connect(retryButton, &QPushButton::clicked, this, &VocabularyAddCard::retryRequested);
    connect(dismiss, &QPushButton::clicked, this, &VocabularyAddCard::errorDismissed);
    stack->addWidget(errorBanner);
}

QString VocabularyAddCard::text() const
{
    return field->text();
}

void VocabularyAddCard::holdSentTerm()
{
    sentTerm = field->text();
}

void VocabularyAddCard::removeSentTerm()
{
    // The copy is taken out before setText() below, which runs followEdit() at once; that call
    // then finds no sent term to judge.
    const std::optional<QString> added = std::exchange(sentTerm, std::nullopt);
    if (!added)
        return;
    // Read before setText(), which moves the cursor to the end. With a 5-character term and the
    // cursor at 9, it lands at 4; a cursor inside the term would go negative and is held at 0.
    const int cursor = field->cursorPosition();
    // sliced() needs a text at least as long as the term, which holds because followEdit() drops
    // the copy as soon as the field stops beginning with it.
    field->setText(field->text().sliced(added->size()));
    field->setCursorPosition(std::max(0, cursor - int(added->size())));
}

void VocabularyAddCard::releaseSentTerm()
{
    sentTerm.reset();
}

void VocabularyAddCard::followEdit()
{
    // An edit after the sent term leaves it standing: one that began in it, or removed its last
    // character, or left a text that no longer begins with it, has touched it.
    const qsizetype end = sentTerm ? sentTerm->size() : 0;
    // For a sent term of 6 characters, typing at its end starts at 6 and leaves the cursor at 7,
    // so the term stands. Backspace there also starts at 6 but leaves 5, which the cursor test
    // catches. Pasting the same term over everything starts at 0, which only editStart reveals.
    if (sentTerm
        && (editStart < end || field->cursorPosition() < end
            || !field->text().startsWith(*sentTerm)))
        sentTerm.reset();
    Q_EMIT textChanged();
}

void VocabularyAddCard::setContent(const PersonalVocabularyPageContent &content, bool isMutating)
{
    addButton->setEnabled(content.canAdd);
    addButton->setVisible(!isMutating);
    indicator->setVisible(isMutating);
    errorBanner->setVisible(content.errorBanner.has_value());
    if (content.errorBanner) {
        errorMessage->setText(content.errorBanner->message);
        retryButton->setVisible(content.errorBanner->showsRetry);
    }
}

} // namespace Quillo
