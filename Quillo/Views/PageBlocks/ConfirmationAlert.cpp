#include "Views/PageBlocks/ConfirmationAlert.h"

#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace Quillo {

namespace {

std::optional<bool> nextAnswer;
std::optional<ConfirmationAlert::Question> asked;

} // namespace

bool ConfirmationAlert::ask(QWidget *parent, const LocalizedQuestion &question)
{
    asked = question();
    if (nextAnswer)
        return std::exchange(nextAnswer, std::nullopt).value();
    // The alert is the parent's child, so it goes with a parent that goes away while it is open
    // (a page the user left from the status menu): it then counts as cancelled.
    const QPointer<QMessageBox> alert = new QMessageBox(parent);
    alert->setIcon(asked->isDestructive ? QMessageBox::Warning : QMessageBox::Question);
    QPushButton *confirm = alert->addButton(
        QString(), asked->isDestructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    QPushButton *cancel = alert->addButton(QString(), QMessageBox::RejectRole);
    // The buttons first: the alert fits its size to the texts as they change.
    const auto show = [alert = alert.data(), confirm, cancel](const Question &shown) {
        confirm->setText(shown.confirmTitle);
        cancel->setText(shown.cancelTitle);
        alert->setText(shown.title);
        alert->setInformativeText(shown.message);
    };
    show(*asked);
    QObject::connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange,
        alert, [&question, show] {
            asked = question();
            show(*asked);
        });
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
