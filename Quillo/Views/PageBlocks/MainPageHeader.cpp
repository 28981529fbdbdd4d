#include "Views/PageBlocks/MainPageHeader.h"

#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

constexpr char headingProperty[] = "quilloAccessibleHeading";

// Labels marked as headings are announced with the heading role, named by their text.
QAccessibleInterface *headingAccessible(const QString &, QObject *object)
{
    auto *label = qobject_cast<QLabel *>(object);
    if (!label || !label->property(headingProperty).toBool())
        return nullptr;
    return new QAccessibleWidget(label, QAccessible::Heading);
}

} // namespace

MainPageHeader::MainPageHeader(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
    , titleLabel(makeLeadingPageText(
          title, MainPageTypography::pageTitle(), false, Qt::AlignVCenter, this))
    , subtitleLabel(makeLeadingPageText(
          subtitle, MainPageTypography::regular13(), false, Qt::AlignVCenter, this))
{
    static const bool headingsInstalled = [] {
        QAccessible::installFactory(&headingAccessible);
        return true;
    }();
    Q_UNUSED(headingsInstalled);

    titleLabel->setObjectName(u"main-page.title"_s);
    titleLabel->setProperty(headingProperty, true);
    titleLabel->setAccessibleName(title);
    subtitleLabel->setForegroundRole(QPalette::PlaceholderText);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(titleLabel);
    layout->addWidget(subtitleLabel);
}

void MainPageHeader::setTitle(const QString &title)
{
    titleLabel->setText(title);
    titleLabel->setAccessibleName(title);
}

void MainPageHeader::setSubtitle(const QString &subtitle)
{
    subtitleLabel->setText(subtitle);
}

} // namespace Quillo
