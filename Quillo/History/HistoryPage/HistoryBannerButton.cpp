/*
 * Lays out a symbol, two texts and a capsule as children of one button, which paints the card and
 * the focus appearance behind them. `setBanner` fills in the texts and switches the button between
 * one that takes clicks and focus and one that takes neither.
 */
#include "History/HistoryPage/HistoryBannerButton.h"

#include "Views/PageBlocks/CaptionCapsule.h"
#include "Views/PageBlocks/MainPageCard.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/SymbolView.h"
#include "Views/WindowScope/SidebarFocusAppearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

QLabel *makeLabel(const QFont &font, bool secondary, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Plain, so that a character such as < is shown and not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

HistoryBannerButton::HistoryBannerButton(QWidget *parent)
    : QAbstractButton(parent)
    , title(makeLabel(MainPageTypography::semibold17(), false, this))
    , detail(makeLabel(MainPageTypography::regular13(), true, this))
    , capsule(new CaptionCapsule(6, this))
{
    setObjectName(u"history.banner"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    auto *shield = new SymbolView(u"lock.shield.fill"_s, MainPageTypography::systemFont(18), this);
    shield->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(shield, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(title);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    capsule->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    capsule->setObjectName(u"history.retention"_s);
    row->addWidget(capsule, 0, Qt::AlignVCenter);
    // Makes the button itself the mouse's target over its whole area. It runs last because it
    // reaches only the children that exist by now.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HistoryBannerButton::setBanner(const HistoryBanner &banner)
{
    title->setText(banner.title);
    detail->setText(banner.detail);
    capsule->setText(banner.capsule);
    // Mouse, focus and cursor are all set on every call, since the next banner may be of the other
    // kind.
    setAttribute(Qt::WA_TransparentForMouseEvents, !banner.opensSettings);
    setFocusPolicy(banner.opensSettings ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(banner.opensSettings ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(banner.title);
}

QSize HistoryBannerButton::sizeHint() const
{
    return layout()->sizeHint();
}

QSize HistoryBannerButton::minimumSizeHint() const
{
    return layout()->minimumSize();
}

void HistoryBannerButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Half a pixel in on each side: for a width of 300 the card runs from 0.5 to 299.5, so a
    // one-pixel line centred on its edge stays inside the widget.
    MainPageCard::paint(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), palette());
    SidebarFocusAppearance::draw(painter, *this);
}

} // namespace Quillo
