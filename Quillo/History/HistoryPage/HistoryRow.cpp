#include "History/HistoryPage/HistoryRow.h"

#include "History/HistoryPage/HistoryRecordText.h"
#include "Localization/L10n.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/QuilloTextLabel.h"
#include "Views/PageBlocks/SymbolImage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Secondary, or orange for what went wrong.
void setCaptionColour(QWidget *widget, bool warns)
{
    if (warns)
        setMainPageForeground(*widget, mainPageWarningColor());
    else
        widget->setForegroundRole(QPalette::PlaceholderText);
}

QuilloTextLabel *caption(const HistoryRowLabel &label, QWidget *parent)
{
    return new QuilloTextLabel(label.title, label.symbol, MainPageTypography::regular11(),
        MainPageTypography::systemFont(10), parent);
}

QToolButton *borderlessButton(const QString &title, const QString &symbol, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setText(title);
    button->setFont(MainPageTypography::medium11());
    button->setCursor(Qt::PointingHandCursor);
    if (!symbol.isEmpty()) {
        const QFont iconFont = MainPageTypography::systemFont(10, QFont::Medium);
        button->setIcon(SymbolImage::icon(
            symbol, parent->palette().color(QPalette::ButtonText), iconFont, parent->locale()));
        button->setIconSize(SymbolImage::size(iconFont).toSize());
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    return button;
}

} // namespace

HistoryRow::HistoryRow(HistoryRowContent content, QString text, QWidget *parent)
    : QWidget(parent), m_content(std::move(content)), text(std::move(text))
{
    setObjectName(u"history.record"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);

    auto *time = new QLabel(m_content.time, this);
    time->setObjectName(u"history.record.time"_s);
    time->setFont(MainPageTypography::regular11());
    time->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    time->setFixedWidth(66);
    setCaptionColour(time, false);
    row->addWidget(time, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    if (m_content.translationCaption) {
        auto *translation = caption(*m_content.translationCaption, this);
        translation->setObjectName(u"history.record.translation"_s);
        setCaptionColour(translation, m_content.translationFailed);
        column->addWidget(translation, 0, Qt::AlignLeading);
    }
    column->addWidget(
        new HistoryRecordText(m_content.text, m_content.isRightToLeft, std::nullopt, true, this));

    auto *captions = new QHBoxLayout;
    captions->setSpacing(10);
    if (m_content.sourceApplication) {
        auto *source = new QLabel(*m_content.sourceApplication, this);
        source->setObjectName(u"history.record.source"_s);
        source->setTextFormat(Qt::PlainText);
        source->setFont(MainPageTypography::regular11());
        setCaptionColour(source, m_content.captionsWarn);
        captions->addWidget(source);
    }
    if (m_content.deviceName) {
        auto *device = caption({*m_content.deviceName, u"laptopcomputer"_s}, this);
        device->setObjectName(u"history.record.device"_s);
        setCaptionColour(device, m_content.captionsWarn);
        captions->addWidget(device);
    }
    if (m_content.state) {
        auto *state = caption(*m_content.state, this);
        state->setObjectName(u"history.record.state"_s);
        setCaptionColour(state, m_content.captionsWarn);
        captions->addWidget(state);
    }
    captions->addStretch();
    column->addLayout(captions);

    if (m_content.playButton) {
        auto *actions = new QHBoxLayout;
        actions->setSpacing(8);
        auto *play
            = borderlessButton(m_content.playButton->title, m_content.playButton->symbol, this);
        play->setObjectName(u"history.record.play"_s);
        connect(
            play, &QToolButton::clicked, this, [this] { perform(HistoryRecordAction::playback); });
        actions->addWidget(play);
        if (m_content.retryButton) {
            auto *retry = borderlessButton(*m_content.retryButton, QString(), this);
            retry->setObjectName(u"history.record.retry"_s);
            connect(retry, &QToolButton::clicked, this,
                [this] { perform(HistoryRecordAction::retry); });
            actions->addWidget(retry);
        }
        actions->addStretch();
        column->addLayout(actions);
    }
    row->addLayout(column, 1);

    auto *more = new QToolButton(this);
    more->setObjectName(u"history.record.actions"_s);
    more->setAccessibleName(L10n::string(u"history.record.actions"));
    more->setAutoRaise(true);
    more->setFixedSize(24, 22);
    more->setIcon(SymbolImage::icon(u"ellipsis", palette().color(QPalette::PlaceholderText),
        MainPageTypography::systemFont(13), locale()));
    connect(more, &QToolButton::clicked, this, [this, more] {
        Q_EMIT menuRequested(QRect(more->mapToGlobal(QPoint(0, 0)), more->size()));
    });
    row->addWidget(more, 0, Qt::AlignTop);

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { Q_EMIT menuRequested(QRect(mapToGlobal(at), QSize(0, 0))); });
}

void HistoryRow::fillMenu(QMenu &menu)
{
    menu.clear();
    for (const HistoryRowMenuItem &item : m_content.menu) {
        QAction *action = menu.addAction(item.title);
        action->setEnabled(item.isEnabled);
        connect(action, &QAction::triggered, this, [this, which = item.action] { perform(which); });
    }
}

void HistoryRow::perform(HistoryRecordAction action)
{
    if (action != HistoryRecordAction::copy) {
        Q_EMIT actionTriggered(action);
        return;
    }
    if (!nonBlank(text))
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace Quillo
