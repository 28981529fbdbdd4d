#pragma once

#include "TextProcessing/TranslationTargetLanguage.h"

#include <QAbstractButton>

// A target language as a button across its whole rectangle: its names, its code in capitals, and
// either the chevron of the page's language field or, in a row of the picker, a check mark shown
// for the chosen language only (its room kept in the other rows).
class QLabel;
class QVBoxLayout;

namespace Quillo {

class TranslationLanguageButton final : public QAbstractButton
{
    Q_OBJECT

public:
    enum class Look { field, row };

    TranslationLanguageButton(
        TranslationTargetLanguage language, Look look, bool chosen, QWidget *parent = nullptr);

    TranslationTargetLanguage language() const { return m_language; }
    // Shows `language` on the same button: its names in the interface language, its code.
    void setLanguage(TranslationTargetLanguage language);
    // A row's check mark and the checked state that screen readers read.
    void setChosen(bool chosen);

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent *event) override;

private:
    TranslationTargetLanguage m_language;
    Look look;
    QVBoxLayout *names;
    QLabel *code;
    QWidget *check = nullptr;
};

} // namespace Quillo
