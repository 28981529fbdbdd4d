#pragma once

#include "Settings/SettingsWindow/HelpQuestion.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace Quillo {

// The help window's content: a title and subtitle over the fixed questions, each opening to its
// answer and to buttons that lead to the settings it talks about (any number open at once), and a
// last button to the feedback form. When no question has a text in any language, a notice says
// help is unavailable and offers the general settings. Follows the interface language in place,
// keeping the open questions, the focus and the scroll position.
class HelpView final : public QWidget
{
    Q_OBJECT

public:
    explicit HelpView(QList<HelpQuestion> questions, QWidget *parent = nullptr);

Q_SIGNALS:
    void settingsRequested(SettingsDestination destination);
    void feedbackRequested();

private:
    QWidget *makeQuestion(const HelpQuestion &question, QWidget *parent);
    bool isUnavailable() const;
    // The notice and its button, while no question has a text in the interface language.
    void showAvailability();

    QList<HelpQuestion> questions;
    QLabel *unavailableNotice;
    QPushButton *generalButton;
};

} // namespace Quillo
