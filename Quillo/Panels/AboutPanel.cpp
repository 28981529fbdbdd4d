#include "Panels/AboutPanel.h"

#include "Localization/AppVersionString.h"
#include "Localization/InformationDictionary.h"
#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Views/Brand/QuilloMark.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/WindowScope/AppFocusScope.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

AboutPanel::AboutPanel(QWidget *parent)
    : QDialog(parent)
    , appVersion(readAppVersion(InformationDictionary::load()))
    , version(new QLabel(this))
{
    new AppFocusScope(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(48, 28, 48, 24);
    layout->setSpacing(8);
    layout->addWidget(new QuilloMark(64, 32.0 / 55.0, this), 0, Qt::AlignHCenter);
    layout->addSpacing(6);
    auto *name = new QLabel(u"Quillo"_s, this);
    name->setFont(MainPageTypography::semibold16());
    layout->addWidget(name, 0, Qt::AlignHCenter);
    version->setFont(MainPageTypography::regular11());
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette secondary = version->palette();
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    version->setPalette(secondary);
    layout->addWidget(version, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &AboutPanel::localize);
    localize();
}

void AboutPanel::localize()
{
    setWindowTitle(L10n::string(u"menu.about"));
    version->setText(appVersionString(appVersion));
}

void AboutPanel::present()
{
    show();
    raise();
    activateWindow();
}

} // namespace Quillo
