/*
 * Lays out one attachment as a symbol, its name above its size, and a remove button, over a
 * rounded fill the row paints itself. A click only sends out the stored path; the row neither
 * leaves the list nor changes the draft. The constructor leaves the size label empty and ends in
 * retranslate, which the owner calls again with the same attachment when the interface language
 * changes.
 */
#include "Settings/Feedback/FeedbackAttachmentRow.h"

#include "Localization/L10n.h"
#include "Settings/Feedback/FeedbackFormContent.h"
#include "Views/PageBlocks/ElidedTextLabel.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageText.h"
#include "Views/PageBlocks/SymbolImage.h"
#include "Views/PageBlocks/SymbolView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

FeedbackAttachmentRow::FeedbackAttachmentRow(const FeedbackAttachment &attachment, QWidget *parent)
    : QWidget(parent), m_path(attachment.path), remove(new QToolButton(this))
{
    setObjectName(u"feedback.attachment"_s);
    auto *icon = new SymbolView(FeedbackFormContent::attachmentSymbol(attachment.mimeType),
        MainPageTypography::systemFont(18), this);
    icon->setForegroundRole(QPalette::PlaceholderText);

    auto *name = new ElidedTextLabel(attachment.filename, Qt::ElideMiddle, this);
    name->setObjectName(u"feedback.attachment.name"_s);
    size = makeLeadingPageText({}, MainPageTypography::regular11(), true, Qt::AlignVCenter, this);
    size->setWordWrap(false);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(name);
    texts->addWidget(size);

    remove->setObjectName(u"feedback.attachment.remove"_s);
    remove->setAutoRaise(true);
    remove->setCursor(Qt::PointingHandCursor);
    const QFont iconFont = MainPageTypography::systemFont(16);
    remove->setIcon(SymbolImage::icon(u"xmark.circle.fill",
        palette().color(QPalette::PlaceholderText), iconFont, QLocale(L10n::localeIdentifier())));
    remove->setIconSize(SymbolImage::size(iconFont).toSize());
    // The signal carries the row's own path, so the receiver needs no reference to the row that
    // sent it.
    connect(remove, &QToolButton::clicked, this, [this] { Q_EMIT removeRequested(m_path); });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    row->addWidget(icon);
    // The stretch gives the spare width to the texts and keeps the remove button at the trailing
    // edge.
    row->addLayout(texts, 1);
    row->addWidget(remove);
    retranslate(attachment);
}

void FeedbackAttachmentRow::retranslate(const FeedbackAttachment &attachment)
{
    // The locale is built anew at each call, so the number format and the unit follow a change of
    // language.
    size->setText(
        FeedbackFormContent::fileSize(attachment.byteCount, QLocale(L10n::localeIdentifier())));
    // The button shows only an icon, so the file name here is what tells several remove buttons
    // apart for a screen reader.
    remove->setAccessibleName(L10n::format(u"feedback.attachments.remove", {attachment.filename}));
}

void FeedbackAttachmentRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mainPageSubtleFill());
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

} // namespace Quillo
