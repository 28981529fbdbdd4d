#pragma once

#include "TextProcessing/WritingStyleError.h"
#include "TextProcessing/WritingStylesPage/WritingStyleDraft.h"
#include "Views/PageBlocks/ParkedFocus.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace Quillo {

class AppModel;

// The sheet in which a custom style's name and instructions are typed: a 520 by 520 modal dialog
// over the page. It checks nothing while the user types; Save hands the text as typed to the
// model, and a refusal shows the model's reason in orange and keeps the sheet open. While the
// model refuses changes the fields and Save are disabled and a line says why; the focus comes back
// to the field that had it. Its texts follow the interface language while it is open.
class WritingStyleEditor final : public QDialog
{
    Q_OBJECT

public:
    WritingStyleEditor(AppModel &model, const WritingStyleDraft &draft, QWidget *parent = nullptr);

    // The style as typed.
    CustomWritingStyle value() const;
    // The model's reason for the last refused save; empty before one.
    QString errorMessage() const;
    void save();

private:
    void refreshEditability();
    // The reason of the last refused save, in the interface language; none before one.
    void showRefusal();
    // Scrolls a refusal just shown into view, once the area has made room for it, and again as
    // the area's range changes until the user scrolls.
    void revealRefusal();

    AppModel &model;
    WritingStyleDraft draft;
    QLineEdit *name;
    QPlainTextEdit *instructions;
    QScrollArea *scroll;
    QLabel *error;
    QLabel *busy;
    QPushButton *saveButton;
    ParkedFocus parkedFocus {*this};
    std::optional<WritingStyleError> refusal;
    bool refusalToReveal = false;
};

} // namespace Quillo
