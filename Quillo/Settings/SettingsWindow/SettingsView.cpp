#include "Settings/SettingsWindow/SettingsWindow.h"

#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Settings/SettingsPresentation.h"
#include "Views/PageBlocks/MainPageHeader.h"
#include "Views/PageBlocks/SidebarToolButton.h"
#include "Views/WindowScope/AppFocusScope.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

const char16_t *symbolOf(SettingsCategory category)
{
    switch (category) {
    case SettingsCategory::general:
        return u"gearshape";
    case SettingsCategory::shortcuts:
        return u"keyboard";
    case SettingsCategory::audio:
        return u"mic.fill";
    case SettingsCategory::ai:
        return u"info.circle";
    case SettingsCategory::account:
        return u"person.crop.circle";
    }
    Q_UNREACHABLE();
}

} // namespace

SettingsWindow::SettingsWindow(SettingsPresentation &presentation, QWidget *parent)
    : QWidget(parent), presentation(presentation), header(new MainPageHeader({}, {}, this))
{
    setMinimumSize(720, 480);
    resize(760, 560);
    new AppFocusScope(this);

    auto *row = new QHBoxLayout(this);
    auto *sidebar = new QVBoxLayout;
    sidebar->setSpacing(4);
    for (const SettingsCategory category : sidebarCategories()) {
        auto *button = new SidebarToolButton(title(category),
            QString::fromUtf16(symbolOf(category)), std::nullopt, std::nullopt, this);
        button->setObjectName(u"settings.category."_s + rawValue(category));
        button->setMinimumWidth(180);
        connect(button, &QAbstractButton::clicked, this,
            [this, category] { this->presentation.select(category); });
        sidebar->addWidget(button);
        categoryButtons[category] = button;
    }
    sidebar->addStretch();
    row->addLayout(sidebar);
    auto *pane = new QVBoxLayout;
    pane->setContentsMargins(32, 32, 32, 32);
    pane->addWidget(header);
    pane->addStretch();
    row->addLayout(pane, 1);

    connect(
        &presentation, &SettingsPresentation::categoryChanged, this, &SettingsWindow::showCategory);
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &SettingsWindow::localize);
    localize();
}

void SettingsWindow::present()
{
    show();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
}

void SettingsWindow::showCategory()
{
    for (const auto &[category, button] : categoryButtons)
        button->setSelected(category == presentation.category());
    header->setTitle(title(presentation.category()));
}

void SettingsWindow::localize()
{
    setWindowTitle(L10n::string(u"navigation.settings"));
    for (const auto &[category, button] : categoryButtons)
        button->setTitle(title(category));
    showCategory();
}

} // namespace Quillo
