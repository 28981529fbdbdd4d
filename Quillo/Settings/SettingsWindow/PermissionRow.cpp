/*
 * Shows one permission as a tinted tile, two wrapping labels and a button. The row stores
 * localization keys and a granted flag, and showTexts derives every text from them, so it runs
 * after either changes and whenever the interface language changes. A press only emits requested;
 * the look changes when setGranted is called.
 */
#include "Settings/SettingsWindow/PermissionRow.h"

#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Views/Brand/BrandColors.h"
#include "Views/PageBlocks/LeadingTextAlignment.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/SymbolImage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace Quillo {

// The symbol on a rounded square of its own colour at 10 % opacity.
class PermissionTile final : public QWidget
{
public:
    PermissionTile(const QString &icon, QWidget *parent) : QWidget(parent), icon(icon)
    {
        setFixedSize(36, 36);
    }

    void setColour(const QColor &colour)
    {
        // Nothing is drawn here; update() schedules a repaint that reads the stored colour.
        this->colour = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Only this copy is faded, so the symbol below is still drawn in the full colour.
        QColor fill = colour;
        fill.setAlphaF(0.1f);
        // A painter's default pen would outline the square.
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        SymbolImage::draw(painter, icon, QRectF(rect()), colour,
            MainPageTypography::systemFont(15, QFont::DemiBold), locale());
    }

private:
    QString icon;
    // Invalid until setColour is called, which PermissionRow does through setGranted in its
    // constructor, before the tile can be painted.
    QColor colour;
};

namespace {

QLabel *wrappingLabel(const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    // Plain text keeps characters such as < in a translation as they are written, instead of
    // letting Qt detect rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    keepTextOnLeadingSide(*label, Qt::AlignVCenter);
    return label;
}

} // namespace

PermissionRow::PermissionRow(const QString &icon, QWidget *parent)
    : QWidget(parent)
    , tile(new PermissionTile(icon, this))
    , title(wrappingLabel(MainPageTypography::semibold14(), this))
    , detail(wrappingLabel(MainPageTypography::regular13(), this))
    , m_button(new QPushButton(this))
{
    detail->setForegroundRole(QPalette::PlaceholderText);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(title);
    texts->addWidget(detail);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    row->addWidget(tile);
    // The stretch gives spare width to the texts, while the tile keeps its fixed 36.
    row->addLayout(texts, 1);
    row->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &PermissionRow::requested);
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &PermissionRow::showTexts);
    // Sets the tile colour and the button title for the first time. The keys are still empty, so
    // the title and the explanation stay blank until setTextKeys.
    setGranted(false);
}

void PermissionRow::setTextKeys(const QString &titleKey, const QString &detailKey)
{
    this->titleKey = titleKey;
    this->detailKey = detailKey;
    showTexts();
}

void PermissionRow::setGranted(bool granted)
{
    // Stored first, because showTexts picks the button title from this field.
    this->granted = granted;
    tile->setColour(granted ? brandGreen() : brandBlue());
    m_button->setEnabled(!granted);
    showTexts();
}

void PermissionRow::showTexts()
{
    // An empty key means setTextKeys has not supplied one yet; the label is then blank and no
    // lookup is made.
    title->setText(titleKey.isEmpty() ? QString() : L10n::string(titleKey));
    detail->setText(detailKey.isEmpty() ? QString() : L10n::string(detailKey));
    m_button->setText(L10n::string(granted ? u"common.allowed" : u"common.allow"));
    // Screen readers tell the two rows' buttons apart by the permission, and meet the row itself
    // when the settings open at a permission whose button is disabled.
    setAccessibleName(title->text());
    setAccessibleDescription(detail->text());
    // Reads both texts back, so it must come after they are set; in a new language it would
    // otherwise announce the old words.
    m_button->setAccessibleName(
        L10n::format(u"accessibility.labelled_value", {title->text(), m_button->text()}));
}

} // namespace Quillo
