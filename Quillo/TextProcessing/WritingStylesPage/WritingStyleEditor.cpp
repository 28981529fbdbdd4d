/*
 * Lays out the style editor and carries its typed text to the model. save() builds a style from
 * the fields with value(), passes it on, and either closes the dialog or keeps the model's reason
 * in `refusal`, which showRefusal() puts into words. Only the reason's code is kept, so a change
 * of interface language can word it again. The reason is scrolled into view by two routes, a zero
 * timer and the scroll bar's range change, both ending in revealRefusal(). refreshEditability()
 * follows the model's permission to change settings and leaves the typed text alone.
 */
#include "TextProcessing/WritingStylesPage/WritingStyleEditor.h"

#include "App/AppModel.h"
#include "Localization/L10n.h"
#include "Views/PageBlocks/FocusedControlInView.h"
#include "Views/PageBlocks/LocalizedText.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageText.h"
#include "Views/PageBlocks/ScrollAreaFollowsContent.h"
#include "Views/WindowScope/AppFocusScope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// A nested column with a spacing of 6, against 16 between the groups, so that a heading, its field
// and its hint read as one unit.
QVBoxLayout *fieldGroup(QVBoxLayout &parent)
{
    auto *group = new QVBoxLayout;
    group->setSpacing(6);
    parent.addLayout(group);
    return group;
}

} // namespace

WritingStyleEditor::WritingStyleEditor(
    AppModel &model, const WritingStyleDraft &draft, QWidget *parent)
    : QDialog(parent)
    , model(model)
    , draft(draft)
    , name(new QLineEdit(draft.value.name, this))
    , instructions(new QPlainTextEdit(draft.value.instructions, this))
    , scroll(new QScrollArea(this))
    , error(makePageText(QString(), MainPageTypography::regular13(), false, this))
    , busy(showLocalized(makePageText(QString(), MainPageTypography::regular11(), true, this),
          u"writing_style.error.busy"_s, &QLabel::setText))
    , saveButton(showLocalized(new QPushButton(this), u"common.save"_s, &QAbstractButton::setText))
{
    setObjectName(u"writing-style.editor"_s);
    // One key serves both the window title and the heading. It is chosen once, as a draft does not
    // turn from adding to editing while the dialog is open.
    const QString title
        = draft.editing ? u"writing_style.editor.edit"_s : u"writing_style.editor.add"_s;
    showLocalized(static_cast<QWidget *>(this), title, &QWidget::setWindowTitle);
    setWindowModality(Qt::WindowModal);
    // The size is fixed, so when a refusal adds its text to the fields, whatever no longer fits
    // has to be reached by scrolling.
    setFixedSize(520, 520);
    setFont(MainPageTypography::regular14());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    column->addWidget(
        showLocalized(makePageText(QString(), MainPageTypography::semibold22(), false, this), title,
            &QLabel::setText));

    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FocusedControlInView::keep(*scroll);
    auto *fields = new QWidget(scroll);
    auto *stack = new QVBoxLayout(fields);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);

    QVBoxLayout *nameGroup = fieldGroup(*stack);
    nameGroup->addWidget(
        showLocalized(makePageText(QString(), MainPageTypography::semibold14(), false, fields),
            u"writing_style.name"_s, &QLabel::setText));
    name->setObjectName(u"writing-style.editor.name"_s);
    showLocalized(name, u"writing_style.name.placeholder"_s, &QLineEdit::setPlaceholderText);
    showLocalized(name, u"writing_style.name"_s, &QWidget::setAccessibleName);
    nameGroup->addWidget(name);
    nameGroup->addWidget(
        showLocalized(makePageText(QString(), MainPageTypography::regular11(), true, fields),
            u"writing_style.name.limit"_s, &QLabel::setText));

    QVBoxLayout *instructionsGroup = fieldGroup(*stack);
    instructionsGroup->addWidget(
        showLocalized(makePageText(QString(), MainPageTypography::semibold14(), false, fields),
            u"writing_style.instructions"_s, &QLabel::setText));
    instructionsGroup->addWidget(
        showLocalized(makePageText(QString(), MainPageTypography::regular13(), true, fields),
            u"writing_style.instructions.example"_s, &QLabel::setText));
    instructions->setObjectName(u"writing-style.editor.instructions"_s);
    showLocalized(instructions, u"writing_style.instructions"_s, &QWidget::setAccessibleName);
    instructions->setFont(MainPageTypography::regular14());
    instructions->setFixedHeight(180);
    // 6 of padding on the text background, in a rounded outline of the text colour at 15 %.
    const QColor text = palette().color(QPalette::WindowText);
    // The % after 15 is followed by a comma-free bracket and not by a digit, so arg() leaves it
    // alone and replaces only %1 to %3.
    instructions->setStyleSheet(
        u"QPlainTextEdit { padding: 6px; border: 1px solid rgba(%1, %2, %3, 15%);"
        " border-radius: 8px; background: palette(base); }"_s.arg(text.red())
            .arg(text.green())
            .arg(text.blue()));
    // Tab moves on to the next control instead of typing a tab character into the instructions.
    instructions->setTabChangesFocus(true);
    instructionsGroup->addWidget(instructions);
    instructionsGroup->addWidget(
        showLocalized(makePageText(QString(), MainPageTypography::regular11(), true, fields),
            u"writing_style.instructions.limit"_s, &QLabel::setText));

    stack->addWidget(
        showLocalized(makePageText(QString(), MainPageTypography::regular11(), true, fields),
            u"writing_style.editor.boundary"_s, &QLabel::setText));
    error->setObjectName(u"writing-style.editor.error"_s);
    // The label was made on the dialog, before `fields` existed, and moves here so that it scrolls
    // with the fields.
    error->setParent(fields);
    setMainPageForeground(*error, mainPageWarningColor());
    error->hide();
    stack->addWidget(error);
    busy->setObjectName(u"writing-style.editor.busy"_s);
    busy->setParent(fields);
    stack->addWidget(busy);
    stack->addStretch();
    scroll->setWidget(fields);
    ScrollAreaFollowsContent::keep(*scroll);
    // Until the user scrolls, the reason stays in view as the area makes room for it.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
        &WritingStyleEditor::revealRefusal);
    // Scrolling by wheel, key or dragging emits actionTriggered(). The value set by
    // ensureWidgetVisible() does not, so revealing the reason does not switch itself off.
    connect(scroll->verticalScrollBar(), &QScrollBar::actionTriggered, this,
        [this] { refusalToReveal = false; });
    column->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel
        = showLocalized(new QPushButton(this), u"common.cancel"_s, &QAbstractButton::setText);
    cancel->setObjectName(u"writing-style.editor.cancel"_s);
    // Never the default: Return on the focused Cancel cancels.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    saveButton->setObjectName(u"writing-style.editor.save"_s);
    // Return in the name field presses Save; in the instructions it starts a new line.
    saveButton->setDefault(true);
    connect(saveButton, &QPushButton::clicked, this, &WritingStyleEditor::save);
    buttons->addWidget(saveButton);
    column->addLayout(buttons);
    // Save was made before Cancel, which stands first.
    setTabOrder(cancel, saveButton);

    connect(
        &model, &AppModel::canChangeSettingsChanged, this, &WritingStyleEditor::refreshEditability);
    // Sets the first state, as the signal reports only later changes.
    refreshEditability();
    // The other texts follow the language through showLocalized(). The refusal has no fixed key,
    // so it is worded again here.
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &WritingStyleEditor::showRefusal);
    new AppFocusScope(this);
    name->setFocus();
}

// Keeps the draft's id, so a saved edit still names the stored style it began from. The texts are
// passed on as typed, without trimming or checks.
CustomWritingStyle WritingStyleEditor::value() const
{
    return {draft.value.id, name->text(), instructions->toPlainText()};
}

QString WritingStyleEditor::errorMessage() const
{
    return refusal ? L10n::string(localizationKey(*refusal)) : QString();
}

// With no refusal this empties and hides the label, so the reason of an earlier attempt does not
// linger.
void WritingStyleEditor::showRefusal()
{
    error->setText(errorMessage());
    error->setVisible(refusal.has_value());
}

// An empty result from the model means that the style was accepted, and only then does the dialog
// close. After a refusal the fields keep their text for another try.
void WritingStyleEditor::save()
{
    refusal = model.saveWritingStyle(value(), draft.editing);
    showRefusal();
    if (refusal) {
        // The reason lies below the fields: brought into view once it is laid out and the area
        // scrolls far enough (it may first need its scroll bar).
        refusalToReveal = true;
        // Covers a refusal that leaves the scroll range as it was, for which rangeChanged() would
        // not call revealRefusal(). With `this` as context the call is dropped if the dialog is
        // destroyed first.
        QTimer::singleShot(0, this, &WritingStyleEditor::revealRefusal);
        return;
    }
    accept();
}

void WritingStyleEditor::revealRefusal()
{
    // The flag can outlast a later accepted save, so the label's visibility is tested as well. It
    // is not cleared after scrolling, because a further change of the range may push the reason
    // out of view again.
    if (!refusalToReveal || !error->isVisible())
        return;
    scroll->ensureWidgetVisible(error);
}

void WritingStyleEditor::refreshEditability()
{
    const bool editable = model.canChangeSettings();
    // Cancel is left out, so the dialog can still be closed while changes are refused.
    const std::array<QWidget *, 3> controls {name, instructions, saveButton};
    if (!editable) {
        // Parked before disabling: Qt takes the focus from a widget that is disabled, and
        // afterwards it could no longer be seen which one had it.
        for (QWidget *control : controls)
            parkedFocus.park(*control);
    }
    for (QWidget *control : controls)
        control->setEnabled(editable);
    busy->setVisible(!editable);
    // Comes after enabling, since a disabled widget cannot take the focus.
    if (editable)
        parkedFocus.restore();
}

} // namespace Quillo
