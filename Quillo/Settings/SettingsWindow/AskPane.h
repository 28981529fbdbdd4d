#pragma once

#include "Views/PageBlocks/ParkedFocus.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace Quillo {

class AppModel;
class SettingsPresentation;

// The Ask settings: what Ask does and which data it sends, whether the user agreed to that, and
// the review button that withdraws the agreement so that it is asked for again at the next use,
// with the settings message under it. Keeps no state: it shows the model's consent and hands the
// withdrawal to the model.
class AskPane final : public QWidget
{
    Q_OBJECT

public:
    AskPane(AppModel &model, SettingsPresentation &presentation, QWidget *parent = nullptr);

    QLabel *consentStatus() const { return status; }
    QPushButton *reviewButton() const { return review; }

private:
    QLayout *makeHeader();
    QLayout *makeConsentRow();
    void showConsent();

    AppModel &model;
    SettingsPresentation &presentation;
    QLabel *status = nullptr;
    QPushButton *review = nullptr;
    ParkedFocus parkedFocus {*this};
};

} // namespace Quillo
