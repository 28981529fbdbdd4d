#include "Panels/AboutPanel.h"

#include "Localization/AppVersionString.h"
#include "Localization/InformationDictionary.h"
#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Views/Brand/QuilloMark.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/SelectableText.h"
#include "Views/WindowScope/AppFocusScope.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Beside the title in the window's title bar: the window's icon and the buttons that common
// window managers draw there whatever the window asks for (openbox: minimise, maximise, close),
// with their margins.
constexpr int titleBarRoom = 150;

} // namespace

AboutPanel::AboutPanel(QWidget *parent)
    : QDialog(parent)
    , appVersion(readAppVersion(InformationDictionary::load()))
    , version(new SelectableText(this))
{
    // Nothing to maximize or minimize: the panel is as large as what it shows.
    setWindowFlags(
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    new AppFocusScope(this);
    // The version's focus ring lies in its margins, which the room around it makes up for.
    const QMargins ringRoom = version->contentsMargins();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(48, 28, 48, 24 - ringRoom.bottom());
    layout->setSpacing(8);
    layout->addWidget(new QuilloMark(64, 32.0 / 55.0, this), 0, Qt::AlignHCenter);
    layout->addSpacing(6);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(8 - ringRoom.top());
    auto *name = new QLabel(u"Quillo"_s, this);
    name->setFont(MainPageTypography::semibold16());
    texts->addWidget(name, 0, Qt::AlignHCenter);
    version->setFont(MainPageTypography::regular11());
    QPalette secondary = version->palette();
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    version->setPalette(secondary);
    texts->addWidget(version, 0, Qt::AlignHCenter);
    layout->addLayout(texts);

    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &AboutPanel::localize);
    localize();
}

void AboutPanel::localize()
{
    setWindowTitle(L10n::string(u"menu.about"));
    version->setText(appVersionString(appVersion));
    // As large as its content, and wide enough for its title in a bold title-bar font.
    QFont titleFont = font();
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + titleBarRoom;
    layout()->activate();
    const QSize content = layout()->totalSizeHint();
    setFixedSize(std::max(content.width(), titleWidth), content.height());
}

void AboutPanel::present()
{
    show();
    raise();
    activateWindow();
}

} // namespace Quillo
