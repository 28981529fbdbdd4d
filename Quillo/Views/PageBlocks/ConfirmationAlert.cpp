#include "Views/PageBlocks/ConfirmationAlert.h"

#include <QMessageBox>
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
    QMessageBox alert(parent);
    alert.setIcon(question.isDestructive ? QMessageBox::Warning : QMessageBox::Question);
    alert.setText(question.title);
    alert.setInformativeText(question.message);
    QPushButton *confirm = alert.addButton(question.confirmTitle,
        question.isDestructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    QPushButton *cancel = alert.addButton(question.cancelTitle, QMessageBox::RejectRole);
    alert.setDefaultButton(cancel);
    alert.setEscapeButton(cancel);
    alert.exec();
    return alert.clickedButton() == confirm;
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
