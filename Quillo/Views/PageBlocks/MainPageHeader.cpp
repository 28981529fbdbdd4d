/*
 * Stacks a title label over a subtitle label. The setters replace only the texts, so fonts,
 * alignment and colours stay as the constructor set them.
 */
#include "Views/PageBlocks/MainPageHeader.h"

#include "Views/PageBlocks/AccessibleHeading.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageText.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

MainPageHeader::MainPageHeader(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
    , titleLabel(makeLeadingPageText(
          title, MainPageTypography::pageTitle(), false, Qt::AlignVCenter, this))
    , subtitleLabel(makeLeadingPageText(
          subtitle, MainPageTypography::regular13(), false, Qt::AlignVCenter, this))
{
    titleLabel->setObjectName(u"main-page.title"_s);
    // The heading is given its text apart from the label's, so setTitle repeats this call to keep
    // the two alike.
    markAsAccessibleHeading(*titleLabel, title);
    // Both labels are made with `secondary` false; this is the role that flag would have set.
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
    markAsAccessibleHeading(*titleLabel, title);
}

void MainPageHeader::setSubtitle(const QString &subtitle)
{
    subtitleLabel->setText(subtitle);
}

} // namespace Quillo
