/*
 * Builds the general settings as a column of three blocks split by dividers: language row,
 * permissions, about. Permission state flows one way: a row's button starts a request, the model
 * publishes the outcome through permissionsChanged, and showPermissions copies it into both rows.
 * The request handlers never mark a row granted themselves, so the rows can't run ahead of the
 * model. The pane keeps references to the model and both platform services, so all three must
 * outlive it.
 */
#include "Settings/SettingsWindow/GeneralPane.h"

#include "App/AppModel.h"
#include "Localization/AppVersionString.h"
#include "Localization/InformationDictionary.h"
#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Platform/AccessibilityPermission.h"
#include "Platform/PrivacySettingsOpening.h"
#include "Settings/SettingsWindow/InterfaceLanguageRow.h"
#include "Settings/SettingsWindow/PermissionRow.h"
#include "Settings/SettingsWindow/SettingsSection.h"
#include "Support/TaskHandle.h"
#include "Views/Brand/QuilloMark.h"
#include "Views/PageBlocks/Divider.h"
#include "Views/PageBlocks/LocalizedText.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageText.h"
#include "Views/PageBlocks/QuilloWordmark.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Installs a layout on the widget with the heading as its first item and returns it, so callers
// append their content below. The margins are zero because the pane's own spacing of 24 already
// separates the blocks.
QVBoxLayout *block(QWidget &widget, const QString &headingKey)
{
    auto *stack = new QVBoxLayout(&widget);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    stack->addWidget(showLocalized(makeLeadingPageText(QString(), MainPageTypography::semibold16(),
                                       false, Qt::AlignVCenter, &widget),
        headingKey, &QLabel::setText));
    return stack;
}

} // namespace

GeneralPane::GeneralPane(AppModel &model, AccessibilityPermission &accessibility,
    PrivacySettingsOpening &privacySettings, QWidget *parent)
    : QWidget(parent), model(model), accessibility(accessibility), privacySettings(privacySettings)
{
    auto *languageRow = new InterfaceLanguageRow(model, this);
    markSettingsSection(*languageRow, SettingsDestination::general);

    auto *items = new QVBoxLayout(this);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(24);
    items->addWidget(languageRow);
    items->addWidget(makeDivider(Qt::Horizontal, this));
    items->addWidget(makePermissions());
    items->addWidget(makeDivider(Qt::Horizontal, this));
    items->addWidget(makeAbout());

    connect(&model, &AppModel::permissionsChanged, this, &GeneralPane::showPermissions);
    // The signal reports only later changes, so the first state is read here. This has to follow
    // makePermissions, which creates the two rows that showPermissions writes to without a null
    // check.
    showPermissions();
}

QWidget *GeneralPane::makePermissions()
{
    auto *permissions = new QWidget(this);
    permissions->setObjectName(u"settings.permissions"_s);
    QVBoxLayout *stack = block(*permissions, u"settings.permissions.title"_s);

    accessibilityRow = new PermissionRow(u"accessibility"_s, permissions);
    accessibilityRow->setTextKeys(
        u"permission.accessibility.title"_s, u"permission.accessibility.detail"_s);
    markSettingsSection(*accessibilityRow, SettingsDestination::accessibility);
    connect(accessibilityRow, &PermissionRow::requested, this, &GeneralPane::requestAccessibility);

    microphoneRow = new PermissionRow(u"mic.fill"_s, permissions);
    microphoneRow->setTextKeys(u"permission.microphone.title"_s, u"permission.microphone.detail"_s);
    markSettingsSection(*microphoneRow, SettingsDestination::microphone);
    // The request waits while the desktop asks the user; the row follows the published state.
    connect(microphoneRow, &PermissionRow::requested, this, [this] {
        // The task is given the model rather than the pane and is detached, so it holds nothing of
        // the pane, which may be gone before the user answers.
        TaskHandle::start(&model, [](TaskTarget<AppModel> model) {
            return model->requestMicrophoneAccess();
        }).detach();
    });

    stack->addWidget(accessibilityRow);
    stack->addWidget(makeDivider(Qt::Horizontal, permissions));
    stack->addWidget(microphoneRow);
    return permissions;
}

QWidget *GeneralPane::makeAbout()
{
    auto *about = new QWidget(this);
    QVBoxLayout *stack = block(*about, u"menu.about"_s);

    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    names->addWidget(makeQuilloWordmark(18, 0, about));
    auto *version = makeLeadingPageText(
        QString(), MainPageTypography::regular11(), true, Qt::AlignVCenter, about);
    // Its stand-in for a missing number is a text of the interface language.
    const auto showVersion = [version, read = readAppVersion(InformationDictionary::load())] {
        version->setText(appVersionString(read));
    };
    showVersion();
    // The version was read once and is held by value in the lambda; a language change only renders
    // it again. With the label as the receiver, the connection ends when the label is destroyed,
    // so the captured pointer is not used after that.
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, version,
        showVersion);
    version->setObjectName(u"settings.version"_s);
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    names->addWidget(version);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new QuilloMark(32, 32.0 / 55.0, about));
    row->addLayout(names);
    row->addStretch();
    stack->addLayout(row);
    stack->addWidget(showLocalized(makeLeadingPageText(QString(), MainPageTypography::regular13(),
                                       true, Qt::AlignVCenter, about),
        u"settings.local_access"_s, &QLabel::setText));
    return about;
}

void GeneralPane::showPermissions()
{
    const DictationPermissions &permissions = model.permissions();
    accessibilityRow->setGranted(permissions.accessibilityGranted);
    // Any state other than granted, such as one where the user was not asked yet, shows the row as
    // not granted.
    microphoneRow->setGranted(permissions.microphone == MicrophonePermission::granted);
}

void GeneralPane::requestAccessibility()
{
    // The settings page opens whatever comes of the request, as no result is looked at. The row
    // stays as it is until the model next emits permissionsChanged.
    accessibility.request();
    privacySettings.openPrivacySettings(u"Privacy_Accessibility"_s);
}

} // namespace Quillo
