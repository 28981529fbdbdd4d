#include "Views/PageBlocks/ConfirmationAlert.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace Quillo {

namespace {

std::optional<bool> nextAnswer;
std::optional<ConfirmationAlert::Question> asked;

} // namespace

bool ConfirmationAlert::ask(QWidget *parent, const Question &question)
{
    asked = question;
    if (nextAnswer)
        return std::exchange(nextAnswer, std::nullopt).value();
    // The alert is the parent's child, so it goes with a parent that goes away while it is open
    // (a page the user left from the status menu): it then counts as cancelled.
    const QPointer<QMessageBox> alert = new QMessageBox(parent);
    alert->setIcon(question.isDestructive ? QMessageBox::Warning : QMessageBox::Question);
    alert->setText(question.title);
    alert->setInformativeText(question.message);
    QPushButton *confirm = alert->addButton(question.confirmTitle,
        question.isDestructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    QPushButton *cancel = alert->addButton(question.cancelTitle, QMessageBox::RejectRole);
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    alert->exec();
    if (!alert)
        return false;
    const bool confirmed = alert->clickedButton() == confirm;
    delete alert.data();
    return confirmed;
}

void ConfirmationAlert::setNextAnswer(bool confirmed)
{
    nextAnswer = confirmed;
}

const std::optional<ConfirmationAlert::Question> &ConfirmationAlert::lastQuestion()
{
    return asked;
}

} // namespace Quillo
