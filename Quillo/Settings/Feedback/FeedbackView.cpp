/*
 * Builds the form inside a scrolling page and keeps it in step with the presentation, which it
 * uses by reference and which must therefore outlive it. Edits, clicks and picked files go to the
 * presentation; its signals come back to showText, showAttachments and showState, which redraw
 * from its current values. A language change enters at retranslate, which runs on into
 * showAttachments and from there into showState. Those methods use widgets made by the constructor
 * and its helpers, so the first drawing comes last in the constructor.
 */
#include "Settings/Feedback/FeedbackView.h"

#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Settings/Feedback/FeedbackAttachmentRow.h"
#include "Settings/Feedback/FeedbackFileDialog.h"
#include "Settings/Feedback/FeedbackFormContent.h"
#include "Settings/Feedback/FeedbackPresentation.h"
#include "Views/Brand/BrandColors.h"
#include "Views/PageBlocks/ActivityIndicator.h"
#include "Views/PageBlocks/Divider.h"
#include "Views/PageBlocks/FocusedControlInView.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageScrollViewConfiguration.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageText.h"
#include "Views/PageBlocks/RoundedPanel.h"
#include "Views/PageBlocks/SymbolImage.h"
#include "Views/PageBlocks/SymbolView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

FeedbackView::FeedbackView(FeedbackPresentation &presentation, QWidget *parent)
    : QWidget(parent), presentation(presentation)
{
    setObjectName(u"feedback.view"_s);
    setFont(MainPageTypography::regular14());
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page takes the width of the viewport, so long texts wrap; with the horizontal bar off,
    // the form scrolls only up and down.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MainPageScrollViewConfiguration::apply(*scroll);
    FocusedControlInView::keep(*scroll);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // Created without a parent: the scroll area takes ownership in setWidget, once the page is
    // filled.
    auto *page = new QWidget;
    auto *stack = new QVBoxLayout(page);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(16);

    heading = makeLeadingPageText({}, MainPageTypography::semibold22(), false, Qt::AlignTop, page);
    privacy = makeLeadingPageText({}, MainPageTypography::regular13(), true, Qt::AlignTop, page);
    stack->addWidget(heading);
    stack->addWidget(privacy);

    stack->addWidget(makeSender(page));

    stack->addWidget(makeEditor(page));
    auto *counterRow = new QHBoxLayout;
    memoryOnly
        = makeLeadingPageText({}, MainPageTypography::regular13(), true, Qt::AlignVCenter, page);
    counter = new QLabel(page);
    counter->setObjectName(u"feedback.counter"_s);
    counter->setFont(MainPageTypography::regular11());
    counter->setTextFormat(Qt::PlainText);
    counterRow->addWidget(memoryOnly, 1);
    counterRow->addWidget(counter);
    stack->addLayout(counterRow);
    warning = makeLeadingPageText({}, MainPageTypography::regular11(), false, Qt::AlignTop, page);
    warning->setObjectName(u"feedback.too_long"_s);
    setMainPageForeground(*warning, mainPageWarningColor());
    stack->addWidget(warning);

    stack->addWidget(makeDivider(Qt::Horizontal, page));
    stack->addLayout(makeAttachmentsHeader(page));
    attachmentList = new QWidget(page);
    attachmentRows = new QVBoxLayout(attachmentList);
    attachmentRows->setContentsMargins(0, 0, 0, 0);
    attachmentRows->setSpacing(8);
    summary = makePageText({}, MainPageTypography::regular11(), true, attachmentList);
    summary->setObjectName(u"feedback.attachments.summary"_s);
    summary->setAlignment(Qt::AlignCenter);
    // The summary goes in first but stays at the bottom, because showAttachments inserts the rows
    // from index 0 and pushes it down.
    attachmentRows->addWidget(summary);
    stack->addWidget(attachmentList);

    status = makeLeadingPageText({}, MainPageTypography::regular11(), false, Qt::AlignTop, page);
    status->setObjectName(u"feedback.status"_s);
    // A Tab stop, so that a screen reader reaches what went wrong.
    status->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    status->setFocusPolicy(Qt::StrongFocus);
    stack->addWidget(status);
    stack->addLayout(makeButtonRow(page));
    // Takes up spare height, so the form stays at the top of a tall window instead of spreading
    // out.
    stack->addStretch();
    scroll->setWidget(page);

    // Connected ahead of showState, and Qt runs slots in the order of connection: the editor holds
    // the new text before the state is redrawn and the focus may move.
    connect(&presentation, &FeedbackPresentation::textChanged, this, &FeedbackView::showText);
    connect(&presentation, &FeedbackPresentation::attachmentsChanged, this,
        &FeedbackView::showAttachments);
    // A change of the attachments redraws the state with the rows.
    for (const auto changed :
        {&FeedbackPresentation::textChanged, &FeedbackPresentation::accountEmailChanged,
            &FeedbackPresentation::messageKeyChanged, &FeedbackPresentation::submittingChanged,
            &FeedbackPresentation::addingAttachmentsChanged})
        connect(&presentation, changed, this, &FeedbackView::showState);
    // The notifier is connected with this view as context, so the connection ends when the view is
    // destroyed.
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &FeedbackView::retranslate);
    // The draft may have content from before this view existed, and no signal will announce it, so
    // the form is drawn once by hand.
    showText();
    retranslate();
}

QWidget *FeedbackView::makeSender(QWidget *parent)
{
    // Icon and text share one container, so showState hides the whole line, with its spacing, in a
    // single call.
    sender = new QWidget(parent);
    auto *senderIcon
        = new SymbolView(u"person.crop.circle"_s, MainPageTypography::regular13(), sender);
    senderIcon->setForegroundRole(QPalette::PlaceholderText);
    senderText
        = makeLeadingPageText({}, MainPageTypography::regular13(), true, Qt::AlignVCenter, sender);
    senderText->setObjectName(u"feedback.account"_s);
    senderText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto *senderRow = new QHBoxLayout(sender);
    senderRow->setContentsMargins(0, 0, 0, 0);
    senderRow->setSpacing(6);
    senderRow->addWidget(senderIcon);
    senderRow->addWidget(senderText, 1);
    return sender;
}

QWidget *FeedbackView::makeEditor(QWidget *parent)
{
    auto *frame = new RoundedPanel(
        {.cornerRadius = 8, .fill = QPalette::Base, .fillOpacity = 1, .outlineOpacity = 0.12f},
        parent);
    // As high as the design's least height: the editor scrolls a longer text itself.
    frame->setFixedHeight(130);
    editor = new QPlainTextEdit(frame);
    editor->setObjectName(u"feedback.editor"_s);
    editor->setFont(MainPageTypography::regular14());
    editor->setFrameShape(QFrame::NoFrame);
    // Lets the panel's own fill and rounded corners show through behind the text.
    editor->setStyleSheet(u"QPlainTextEdit { background: transparent; }"_s);
    // Tab moves on to the next control instead of typing a tab character, so the keyboard can
    // leave the editor.
    editor->setTabChangesFocus(true);
    auto *inset = new QVBoxLayout(frame);
    inset->setContentsMargins(8, 8, 8, 8);
    inset->addWidget(editor);
    // Every edit hands over the whole text. The textChanged signal that answers it finds the
    // editor already equal in showText and stops there, so typing causes no loop.
    connect(editor, &QPlainTextEdit::textChanged, this,
        [this] { presentation.setText(editor->toPlainText()); });
    return frame;
}

QLayout *FeedbackView::makeAttachmentsHeader(QWidget *parent)
{
    attachmentsTitle
        = makeLeadingPageText({}, MainPageTypography::semibold14(), false, Qt::AlignTop, parent);
    attachmentsLimits
        = makeLeadingPageText({}, MainPageTypography::regular11(), true, Qt::AlignTop, parent);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(attachmentsTitle);
    titles->addWidget(attachmentsLimits);

    addButton = new QPushButton(parent);
    addButton->setObjectName(u"feedback.attachments.add"_s);
    connect(addButton, &QPushButton::clicked, this, &FeedbackView::chooseAttachments);
    auto *header = new QHBoxLayout;
    header->addLayout(titles, 1);
    // No stretch here: the titles take the spare width and the button keeps its own size, centred
    // beside the two lines.
    header->addWidget(addButton, 0, Qt::AlignVCenter);
    return header;
}

QLayout *FeedbackView::makeButtonRow(QWidget *parent)
{
    copyButton = new QPushButton(parent);
    copyButton->setObjectName(u"feedback.copy"_s);
    // Both buttons call the presentation directly, which tests canCopy or canSubmit itself, so
    // their enabled state is a display and not the only guard.
    connect(copyButton, &QPushButton::clicked, &presentation, &FeedbackPresentation::copyDraft);
    progress = new ActivityIndicator(16, parent);
    submitButton = new QPushButton(parent);
    submitButton->setObjectName(u"feedback.submit"_s);
    submitButton->setDefault(true);
    connect(submitButton, &QPushButton::clicked, &presentation, &FeedbackPresentation::submit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(copyButton);
    buttons->addWidget(progress);
    buttons->addWidget(submitButton);
    return buttons;
}

void FeedbackView::retranslate()
{
    // The form's name is where the focus waits while every control is disabled.
    setAccessibleName(L10n::string(u"feedback.title"));
    heading->setText(L10n::string(u"feedback.prompt"));
    privacy->setText(L10n::string(u"feedback.privacy"));
    editor->setAccessibleName(L10n::string(u"feedback.prompt"));
    memoryOnly->setText(L10n::string(u"feedback.memory_only"));
    warning->setText(L10n::string(u"feedback.too_long"));
    attachmentsTitle->setText(L10n::string(u"feedback.attachments.title"));
    attachmentsLimits->setText(L10n::string(u"feedback.attachments.limits"));
    addButton->setText(L10n::string(u"feedback.attachments.add"));
    const QFont iconFont = MainPageTypography::regular14();
    // The icon is made for one locale and one palette colour, so it is drawn again with the texts
    // when the language changes.
    addButton->setIcon(SymbolImage::icon(u"paperclip", palette().color(QPalette::ButtonText),
        iconFont, QLocale(L10n::localeIdentifier())));
    addButton->setIconSize(SymbolImage::size(iconFont).toSize());
    copyButton->setText(L10n::string(u"feedback.copy"));
    // Row texts, the summary and the texts that depend on the state are worded there and in
    // showState, so they need no lines here.
    showAttachments();
}

void FeedbackView::showText()
{
    // setPlainText resets the cursor and the undo history, so it is left out when the editor
    // already holds the text, as after each keystroke.
    if (editor->toPlainText() == presentation.text())
        return;
    // A text that comes from the draft must not be written back as an edit: setText would clear
    // the status message.
    const QSignalBlocker quiet(editor);
    editor->setPlainText(presentation.text());
}

void FeedbackView::showAttachments()
{
    // Collects the rows in the order of the attachments, reusing those whose path is still listed.
    // A reused row keeps its button, and with it the focus.
    QList<FeedbackAttachmentRow *> kept;
    for (const FeedbackAttachment &attachment : presentation.attachments()) {
        const auto shown = std::find_if(
            rows.cbegin(), rows.cend(), [&](const QPointer<FeedbackAttachmentRow> &row) {
                return row && row->path() == attachment.path;
            });
        FeedbackAttachmentRow *row = shown != rows.cend() ? shown->data() : nullptr;
        if (row) {
            // The path stayed the same but the language may not have, since retranslate also comes
            // through here.
            row->retranslate(attachment);
        } else {
            row = new FeedbackAttachmentRow(attachment, attachmentList);
            connect(row, &FeedbackAttachmentRow::removeRequested, &presentation,
                &FeedbackPresentation::removeAttachment);
        }
        kept.append(row);
    }
    const QList<FeedbackAttachmentRow *> before(rows.cbegin(), rows.cend());
    // With the same rows in the same order, as after a language change, the layout, the focus and
    // the Tab order are left alone.
    if (kept != before) {
        // The window's own focus widget is asked for, because it is known even while another
        // window is active.
        QWidget *const focused = window()->focusWidget();
        for (qsizetype index = 0; index < before.size(); ++index) {
            FeedbackAttachmentRow *row = before[index];
            if (kept.contains(row))
                continue;
            // The focus moves on before the row is hidden; otherwise Qt would choose the next
            // widget itself when the focused one disappears.
            if (row->isAncestorOf(focused)) {
                if (QWidget *next = focusAfterRemoving(index, kept))
                    next->setFocus(Qt::OtherFocusReason);
            }
            // The row's own remove button may be what changed the list: it goes once its click
            // has returned.
            attachmentRows->removeWidget(row);
            // Deletion waits for the event loop, so the row is hidden now and doesn't linger
            // outside the layout.
            row->hide();
            row->deleteLater();
        }
        // The rows in the list's order, above the summary.
        for (qsizetype index = 0; index < kept.size(); ++index) {
            // Taking a row out first makes its index exact. With A and C kept, A goes to 0 and C
            // to 1, which leaves the summary at 2.
            attachmentRows->removeWidget(kept[index]);
            attachmentRows->insertWidget(int(index), kept[index]);
        }
        // Replaced only now, because focusAfterRemoving walks the old rows with an index into the
        // old order.
        rows = QList<QPointer<FeedbackAttachmentRow>>(kept.cbegin(), kept.cend());
        orderTabStops();
    }
    const QLocale locale(L10n::localeIdentifier());
    summary->setText(L10n::format(u"feedback.attachments.summary",
        {locale.toString(presentation.attachments().size()),
            FeedbackFormContent::fileSize(presentation.totalAttachmentBytes(), locale)}));
    // Called even when no row changed: the summary's visibility and the buttons depend on the
    // count, and a new row's remove button needs its enabled state.
    showState();
}

QWidget *FeedbackView::focusAfterRemoving(
    qsizetype index, const QList<FeedbackAttachmentRow *> &kept) const
{
    // Looks for the nearest surviving row below, then above, and falls back to the add button.
    // From A, B and C, removing B leads to C, removing C leads to B, and removing all three leads
    // to the add button. Rows that go in the same change are passed over.
    for (qsizetype next = index + 1; next < rows.size(); ++next) {
        if (kept.contains(rows[next].data()))
            return rows[next]->removeButton();
    }
    for (qsizetype previous = index - 1; previous >= 0; --previous) {
        if (kept.contains(rows[previous].data()))
            return rows[previous]->removeButton();
    }
    return addButton;
}

void FeedbackView::orderTabStops()
{
    // Rows are created after the buttons below them, so by default Tab would reach them last. The
    // chain is tied again from the add button through the rows in order; with no rows it goes
    // straight to the status.
    QWidget *previous = addButton;
    for (const QPointer<FeedbackAttachmentRow> &row : std::as_const(rows)) {
        QWidget::setTabOrder(previous, row->removeButton());
        previous = row->removeButton();
    }
    QWidget::setTabOrder(previous, status);
    QWidget::setTabOrder(status, copyButton);
    QWidget::setTabOrder(copyButton, submitButton);
}

void FeedbackView::showState()
{
    // Everything is read anew from the presentation at each call, so any of its signals can lead
    // here without saying what changed.
    const FeedbackFormContent content = FeedbackFormContent::of({
        .descriptionLength = presentation.descriptionLength(),
        .accountEmail = presentation.accountEmail(),
        .attachmentCount = int(presentation.attachments().size()),
        .messageKey = presentation.messageKey(),
        .isSubmitting = presentation.isSubmitting(),
        .canCopy = presentation.canCopy(),
        .canSubmit = presentation.canSubmit(),
        .canAddAttachments = presentation.canAddAttachments(),
    });
    sender->setVisible(content.showsSender);
    senderText->setText(L10n::format(u"feedback.submitted_as", {presentation.accountEmail()}));
    counter->setText(FeedbackFormContent::counterText(presentation.descriptionLength()));
    // Both branches set a colour, because the label keeps the warning colour from an earlier call
    // until it is given another.
    if (content.isOverLimit)
        setMainPageForeground(*counter, mainPageWarningColor());
    else
        setMainPagePaletteForeground(*counter, QPalette::PlaceholderText);
    warning->setVisible(content.isOverLimit);
    attachmentList->setVisible(content.showsAttachments);
    // Without a message this is empty, which also clears the description left on the submit button
    // by an earlier outcome.
    const QString statusText = content.statusKey ? L10n::string(*content.statusKey) : QString();
    status->setVisible(content.statusKey.has_value());
    status->setText(statusText);
    // The button that was pressed tells a screen reader the outcome when it has the focus again.
    submitButton->setAccessibleDescription(statusText);
    // Only a sent draft turns green; failures and the copy messages use the normal text colour.
    if (content.statusIsSuccess)
        setMainPageForeground(*status, brandGreen());
    else
        setMainPagePaletteForeground(*status, QPalette::WindowText);
    progress->setVisible(content.showsProgress);
    submitButton->setText(
        L10n::string(content.showsProgress ? u"feedback.submitting" : u"feedback.submit"));

    // The controls are gathered with their coming state first, because the focus has to be parked
    // before any of them is disabled.
    QList<std::pair<QWidget *, bool>> controls {{editor, content.editorEnabled},
        {addButton, content.addEnabled}, {copyButton, content.copyEnabled},
        {submitButton, content.submitEnabled}};
    for (const QPointer<FeedbackAttachmentRow> &row : std::as_const(rows))
        controls.append({row->removeButton(), content.removeEnabled});
    // The control holding the focus keeps it while it is disabled, and takes it back after.
    for (const auto &[control, enabled] : std::as_const(controls)) {
        if (!enabled)
            parkedFocus.park(*control);
    }
    // A pass of its own: Qt moves the focus away from a widget as it is disabled, perhaps to one
    // that is disabled a moment later in this same loop.
    for (const auto &[control, enabled] : std::as_const(controls))
        control->setEnabled(enabled);
    // Must follow the enabling, since a disabled widget can't take the focus. The check below then
    // looks for a focus still resting on the form itself.
    parkedFocus.restore();
    // A sent draft leaves the pressed button disabled: the emptied editor takes the focus. Files
    // being checked hold "Add Files…" disabled only for a moment: it takes its focus back after.
    if (!presentation.isSubmitting() && !presentation.isAddingAttachments()
        && window()->focusWidget() == this && editor->isEnabled())
        editor->setFocus(Qt::OtherFocusReason);
}

void FeedbackView::chooseAttachments()
{
    // Asked before the dialog opens, so the user isn't made to pick files that could not be added.
    if (!presentation.canAddAttachments())
        return;
    // A cancelled dialog leaves the draft and its message as they are. The draft can change while
    // the dialog is open, so addAttachments makes its own checks on the paths it gets.
    if (const std::optional<QStringList> paths = FeedbackFileDialog::chooseAttachments(this))
        presentation.addAttachments(*paths);
}

} // namespace Quillo
