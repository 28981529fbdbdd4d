#pragma once

#include "Settings/Feedback/FeedbackAttachment.h"

#include <QWidget>

class QToolButton;

namespace Quillo {

// One attached file of the feedback form on a quiet rounded fill: the symbol of its type, its
// name on one line shortened in the middle, its size, and the button that removes it.
class FeedbackAttachmentRow final : public QWidget
{
    Q_OBJECT

public:
    explicit FeedbackAttachmentRow(const FeedbackAttachment &attachment, QWidget *parent = nullptr);

    void setRemoveEnabled(bool enabled);

Q_SIGNALS:
    void removeRequested(const QString &path);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *removeButton;
};

} // namespace Quillo
