#pragma once

#include "Settings/SettingsWindow/HelpQuestion.h"

#include <QWidget>

#include <set>

class QVBoxLayout;

namespace Quillo {

// The help window's content: a title and subtitle over the fixed questions, each opening to its
// answer and to buttons that lead to the settings it talks about (any number open at once), and a
// last button to the feedback form. When no question has a text in any language, a notice says
// help is unavailable and offers the general settings. Follows the interface language in place.
class HelpView final : public QWidget
{
    Q_OBJECT

public:
    explicit HelpView(QList<HelpQuestion> questions, QWidget *parent = nullptr);

Q_SIGNALS:
    void settingsRequested(SettingsDestination destination);
    void feedbackRequested();

private:
    void build();
    QWidget *makeQuestion(const HelpQuestion &question, QWidget *parent);
    bool isUnavailable() const;

    QList<HelpQuestion> questions;
    // The identifiers of the open questions.
    std::set<QString> expanded;
    QWidget *content = nullptr;
};

} // namespace Quillo
