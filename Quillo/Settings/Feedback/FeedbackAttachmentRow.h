#pragma once

#include "Settings/Feedback/FeedbackAttachment.h"

#include <QWidget>

class QLabel;
class QToolButton;

namespace Quillo {

// One attached file of the feedback form on a quiet rounded fill: the symbol of its type, its
// name on one line shortened in the middle, its size, and the button that removes it. The row
// stands for one file, its path, for its whole life; its texts follow the interface language.
class FeedbackAttachmentRow final : public QWidget
{
    Q_OBJECT

public:
    explicit FeedbackAttachmentRow(const FeedbackAttachment &attachment, QWidget *parent = nullptr);

    const QString &path() const { return m_path; }
    QToolButton *removeButton() const { return remove; }
    // Words the size and the remove button's name in the interface language.
    void retranslate(const FeedbackAttachment &attachment);

Q_SIGNALS:
    void removeRequested(const QString &path);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    QLabel *size;
    QToolButton *remove;
};

} // namespace Quillo
