#pragma once

#include "Views/PageBlocks/ParkedFocus.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace Quillo {

class ActivityIndicator;
class FeedbackAttachmentRow;
class FeedbackPresentation;

// The feedback window's content, one scrolling column over the draft: the heading and privacy
// note, the sender, the description's editor with its counter and the warning past the limit,
// the attachments with their add button and one row per file, the status line, and the copy and
// submit buttons. It shows the draft and calls its commands; the files to attach come from
// FeedbackFileDialog. Follows the interface language in place: a row stays while its file stays
// attached, and the focus stays where the user is, also on a control the form disables while it
// sends.
class FeedbackView final : public QWidget
{
    Q_OBJECT

public:
    explicit FeedbackView(FeedbackPresentation &presentation, QWidget *parent = nullptr);

private:
    QWidget *makeSender(QWidget *parent);
    QWidget *makeEditor(QWidget *parent);
    QLayout *makeAttachmentsHeader(QWidget *parent);
    QLayout *makeButtonRow(QWidget *parent);
    void retranslate();
    void showText();
    void showAttachments();
    void showState();
    // Where the focus goes when the row at `index` of those shown goes: the Remove of the next row
    // that stays, else of the previous one, else the add button.
    QWidget *focusAfterRemoving(qsizetype index, const QList<FeedbackAttachmentRow *> &kept) const;
    // Tab follows the order on screen: the add button, the rows, the status line, copy and submit.
    void orderTabStops();
    void chooseAttachments();

    FeedbackPresentation &presentation;
    QLabel *heading = nullptr;
    QLabel *privacy = nullptr;
    QWidget *sender = nullptr;
    QLabel *senderText = nullptr;
    QPlainTextEdit *editor = nullptr;
    QLabel *memoryOnly = nullptr;
    QLabel *counter = nullptr;
    QLabel *warning = nullptr;
    QLabel *attachmentsTitle = nullptr;
    QLabel *attachmentsLimits = nullptr;
    QPushButton *addButton = nullptr;
    QWidget *attachmentList = nullptr;
    QVBoxLayout *attachmentRows = nullptr;
    QList<QPointer<FeedbackAttachmentRow>> rows;
    QLabel *summary = nullptr;
    QLabel *status = nullptr;
    QPushButton *copyButton = nullptr;
    ActivityIndicator *progress = nullptr;
    QPushButton *submitButton = nullptr;
    ParkedFocus parkedFocus {*this};
};

} // namespace Quillo
