#include "TextProcessing/WritingStylesPage/WritingStyleView.h"

#include "App/AppModel.h"
#include "App/PreferenceChange.h"
#include "Localization/L10n.h"
#include "TextProcessing/WritingStylesPage/WritingStyleCard.h"
#include "TextProcessing/WritingStylesPage/WritingStyleEditor.h"
#include "TextProcessing/WritingStylesPage/WritingStylesPageContent.h"
#include "Views/Brand/BrandColors.h"
#include "Views/PageBlocks/ConfirmationAlert.h"
#include "Views/PageBlocks/Divider.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageColumn.h"
#include "Views/PageBlocks/MainPageHeader.h"
#include "Views/PageBlocks/MainPageScrollViewConfiguration.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/OutlinedPanel.h"
#include "Views/PageBlocks/PageText.h"
#include "Views/PageBlocks/QuilloTextLabel.h"
#include "Views/PageBlocks/SubtleFillPanel.h"
#include "Views/PageBlocks/SymbolImage.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// A switch: a pill in brand blue with the knob on the trailing side while on, grey while off.
class SwitchToggle final : public QAbstractButton
{
public:
    explicit SwitchToggle(QWidget *parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(38, 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor track = isChecked() ? brandBlue() : palette().color(QPalette::Mid);
        if (!isEnabled())
            track.setAlphaF(0.45f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(track);
        const QRectF bounds = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        const qreal knob = bounds.height() - 4;
        const bool onTheRight = isChecked() != isRightToLeft();
        const qreal x = onTheRight ? bounds.right() - 2 - knob : bounds.left() + 2;
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(x, bounds.top() + 2, knob, knob));
    }
};

QWidget *sectionTitle(const QString &key, QWidget *parent)
{
    return makePageText(L10n::string(key), MainPageTypography::semibold17(), false, parent);
}

QVBoxLayout *sectionStack(QWidget &section, int spacing)
{
    auto *stack = new QVBoxLayout(&section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    return stack;
}

} // namespace

WritingStyleView::WritingStyleView(AppModel &model, QWidget *parent)
    : QScrollArea(parent), model(model)
{
    setObjectName(u"writing-style.page"_s);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MainPageScrollViewConfiguration::apply(*this);
    viewport()->setBackgroundRole(QPalette::Window);
    connectPreferenceChange(
        model, &DictationPreferences::writingStyles, this, &WritingStyleView::refresh);
    connectPreferenceChange(
        model, &DictationPreferences::removeTrailingPeriod, this, &WritingStyleView::refresh);
    for (const auto signal :
        {&DictationState::phaseChanged, &DictationState::askConsentPresentedChanged})
        connect(&model.dictationState(), signal, this, &WritingStyleView::refresh);
    refresh();
}

WritingStyleEditor *WritingStyleView::editor() const
{
    return m_editor;
}

QString WritingStyleView::errorMessage() const
{
    return m_errorMessage;
}

void WritingStyleView::showError(const std::optional<QString> &message)
{
    m_errorMessage = message.value_or(QString());
    refresh();
}

void WritingStyleView::select(const QString &styleID)
{
    const auto failure = model.selectWritingStyle(styleID);
    showError(failure ? std::optional(L10n::string(localizationKey(*failure))) : std::nullopt);
}

void WritingStyleView::addStyle()
{
    openEditor({CustomWritingStyle::withNewID(QString(), QString()), false});
}

void WritingStyleView::openEditor(const WritingStyleDraft &draft)
{
    if (m_editor)
        return;
    m_editor = new WritingStyleEditor(model, draft, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->open();
}

void WritingStyleView::confirmDeletion(const CustomWritingStyle &style)
{
    const bool confirmed = ConfirmationAlert::ask(this,
        {L10n::string(u"writing_style.delete.title"),
            L10n::format(u"writing_style.delete.detail", {style.name}),
            L10n::string(u"common.delete"), L10n::string(u"common.cancel")});
    if (!confirmed)
        return;
    const auto failure = model.deleteWritingStyle(style.id);
    showError(failure ? std::optional(L10n::string(localizationKey(*failure))) : std::nullopt);
}

void WritingStyleView::resetTransientState()
{
    for (QDialog *dialog : findChildren<QDialog *>())
        dialog->reject();
}

void WritingStyleView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    if (watchedWindow == window())
        return;
    if (watchedWindow)
        watchedWindow->removeEventFilter(this);
    watchedWindow = window();
    watchedWindow->installEventFilter(this);
}

bool WritingStyleView::eventFilter(QObject *watched, QEvent *event)
{
    // The main window is kept when closed: every close drops what was open over the page.
    if (watched == watchedWindow && event->type() == QEvent::Close)
        resetTransientState();
    return QScrollArea::eventFilter(watched, event);
}

void WritingStyleView::refresh()
{
    const WritingStylesPageContent content
        = WritingStylesPageContent::make(model.preferences().writingStyles);
    const bool editable = model.canChangeSettings();
    const int scrolled = verticalScrollBar()->value();
    auto *page = new QWidget(this);
    QVBoxLayout *column = makeMainPageColumn(*page);
    QWidget *holder = column->parentWidget();
    column->addWidget(new MainPageHeader(
        L10n::string(u"writing_style.title"), L10n::string(u"writing_style.subtitle"), holder));

    auto *presets = new QWidget(holder);
    QVBoxLayout *presetStack = sectionStack(*presets, 12);
    presetStack->addWidget(sectionTitle(u"writing_style.presets"_s, presets));
    presetStack->addWidget(makeGrid(content.builtIn, presets));
    presetStack->addWidget(makePageText(L10n::string(u"writing_style.translation_note"),
        MainPageTypography::regular13(), true, presets));
    column->addWidget(presets);

    auto *custom = new QWidget(holder);
    QVBoxLayout *customStack = sectionStack(*custom, 14);
    customStack->addWidget(makeCustomHeader(custom));
    if (content.custom.isEmpty()) {
        auto *empty = new SubtleFillPanel(custom);
        empty->setObjectName(u"writing-style.empty"_s);
        auto *emptyStack = new QVBoxLayout(empty);
        emptyStack->setContentsMargins(20, 20, 20, 20);
        emptyStack->setSpacing(6);
        emptyStack->addWidget(new QuilloTextLabel(L10n::string(u"writing_style.empty.title"),
            u"slider.horizontal.3"_s, MainPageTypography::semibold14(),
            MainPageTypography::systemFont(12), empty));
        emptyStack->addWidget(makePageText(L10n::string(u"writing_style.empty.detail"),
            MainPageTypography::regular13(), true, empty));
        customStack->addWidget(empty);
    } else {
        customStack->addWidget(makeGrid(content.custom, custom));
    }
    column->addWidget(custom);

    if (!editable) {
        auto *busy = new QuilloTextLabel(L10n::string(u"writing_style.error.busy"), u"lock"_s,
            MainPageTypography::regular11(), MainPageTypography::systemFont(10), holder);
        busy->setObjectName(u"writing-style.busy"_s);
        setMainPageForeground(*busy, palette().color(QPalette::PlaceholderText));
        column->addWidget(busy);
    }
    if (!m_errorMessage.isEmpty()) {
        auto *error = makePageText(m_errorMessage, MainPageTypography::regular13(), false, holder);
        error->setObjectName(u"writing-style.error"_s);
        setMainPageForeground(*error, mainPageWarningColor());
        column->addWidget(error);
    }

    auto *enhancements = new QWidget(holder);
    QVBoxLayout *enhancementStack = sectionStack(*enhancements, 12);
    enhancementStack->addWidget(makeDivider(Qt::Horizontal, enhancements));
    enhancementStack->addSpacing(8);
    enhancementStack->addWidget(sectionTitle(u"writing_style.enhancements"_s, enhancements));
    enhancementStack->addWidget(makeTrailingPeriodCard(enhancements));
    column->addWidget(enhancements);
    column->addStretch();

    delete takeWidget();
    setWidget(page);
    verticalScrollBar()->setValue(scrolled);
}

QWidget *WritingStyleView::makeGrid(const QList<WritingStyleCardContent> &cards, QWidget *parent)
{
    const bool editable = model.canChangeSettings();
    auto *grid = new QWidget(parent);
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (int column = 0; column < WritingStylesPageContent::columns; ++column) {
        layout->setColumnStretch(column, 1);
        layout->setColumnMinimumWidth(column, 10);
    }
    for (qsizetype index = 0; index < cards.size(); ++index) {
        const WritingStyleCardContent &content = cards[index];
        auto *card = new WritingStyleCard(content, editable, grid);
        connect(card, &WritingStyleCard::selectRequested, this,
            [this, id = content.id] { select(id); });
        if (content.custom) {
            connect(card, &WritingStyleCard::editRequested, this, [this, style = *content.custom] {
                openEditor({style, true});
            });
            connect(card, &WritingStyleCard::deleteRequested, this,
                [this, style = *content.custom] { confirmDeletion(style); });
        }
        layout->addWidget(card, int(index / WritingStylesPageContent::columns),
            int(index % WritingStylesPageContent::columns));
    }
    return grid;
}

QWidget *WritingStyleView::makeCustomHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(sectionTitle(u"writing_style.custom"_s, header));
    row->addStretch();
    auto *add = new QPushButton(L10n::string(u"writing_style.add"), header);
    add->setObjectName(u"writing-style.add"_s);
    add->setIcon(SymbolImage::icon(u"plus"_s, palette().color(QPalette::ButtonText),
        MainPageTypography::systemFont(13), locale()));
    add->setFont(MainPageTypography::regular14());
    add->setEnabled(model.canChangeSettings());
    connect(add, &QPushButton::clicked, this, &WritingStyleView::addStyle);
    row->addWidget(add);
    return header;
}

QWidget *WritingStyleView::makeTrailingPeriodCard(QWidget *parent)
{
    auto *card = new OutlinedPanel(10, 0.08, parent);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    const QString title = L10n::string(u"writing_style.trailing_period.title");
    texts->addWidget(makePageText(title, MainPageTypography::semibold14(), false, card));
    texts->addWidget(makePageText(L10n::string(u"writing_style.trailing_period.detail"),
        MainPageTypography::regular13(), true, card));
    row->addLayout(texts, 1);
    auto *toggle = new SwitchToggle(card);
    toggle->setObjectName(u"writing-style.remove-trailing-period"_s);
    toggle->setAccessibleName(title);
    toggle->setChecked(model.preferences().removeTrailingPeriod);
    toggle->setEnabled(model.canChangeSettings());
    connect(toggle, &QAbstractButton::clicked, this, [this, toggle](bool checked) {
        model.setRemoveTrailingPeriod(checked);
        // A refused change leaves the stored value, which the switch shows.
        toggle->setChecked(model.preferences().removeTrailingPeriod);
    });
    row->addWidget(toggle);
    return card;
}

} // namespace Quillo
