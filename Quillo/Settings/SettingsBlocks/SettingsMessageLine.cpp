/*
 * Shows or hides one message label from two inputs, the model's settings message and the
 * presentation's message destination. A change of either runs the same full check in showMessage,
 * so the label ends up the same whichever of the two is set first.
 */
#include "Settings/SettingsBlocks/SettingsMessageLine.h"

#include "App/AppModel.h"
#include "Settings/SettingsPresentation.h"
#include "Views/PageBlocks/LeadingTextAlignment.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"

using namespace Qt::StringLiterals;

namespace Quillo {

SettingsMessageLine::SettingsMessageLine(const AppModel &model,
    const SettingsPresentation &presentation, SettingsDestination destination, QWidget *parent)
    : QLabel(parent), model(model), presentation(presentation), destination(destination)
{
    setObjectName(u"settings.message."_s + rawValue(destination));
    setFont(MainPageTypography::regular11());
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    keepTextOnLeadingSide(*this, Qt::AlignTop);

    connect(&model, &AppModel::settingsMessageChanged, this, &SettingsMessageLine::showMessage);
    connect(&presentation, &SettingsPresentation::messageDestinationChanged, this,
        &SettingsMessageLine::showMessage);
    // The signals report later changes only, so a message already set when the line is made needs
    // this call.
    showMessage();
}

void SettingsMessageLine::showMessage()
{
    const SettingsMessage &message = model.settingsMessage();
    const bool shown = message.text && presentation.messageDestination() == destination;
    // The optional text is read only once it is known to be set. A hidden line keeps its old text
    // and colour, and both are replaced before it shows again.
    if (shown) {
        setText(*message.text);
        if (message.isSuccess) {
            setMainPagePaletteForeground(*this, QPalette::PlaceholderText);
        } else {
            setMainPageForeground(*this, mainPageWarningColor());
        }
    }
    setVisible(shown);
}

} // namespace Quillo
