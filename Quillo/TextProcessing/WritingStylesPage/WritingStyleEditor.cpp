#include "TextProcessing/WritingStylesPage/WritingStyleEditor.h"

#include "App/AppModel.h"
#include "Localization/L10n.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageText.h"
#include "Views/WindowScope/AppFocusScope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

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
    , busy(makePageText(
          L10n::string(u"writing_style.error.busy"), MainPageTypography::regular11(), true, this))
    , saveButton(new QPushButton(L10n::string(u"common.save"), this))
{
    setObjectName(u"writing-style.editor"_s);
    setWindowTitle(
        L10n::string(draft.editing ? u"writing_style.editor.edit" : u"writing_style.editor.add"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(520, 520);
    setFont(MainPageTypography::regular14());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    column->addWidget(makePageText(windowTitle(), MainPageTypography::semibold22(), false, this));

    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *fields = new QWidget(scroll);
    auto *stack = new QVBoxLayout(fields);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);

    QVBoxLayout *nameGroup = fieldGroup(*stack);
    nameGroup->addWidget(makePageText(
        L10n::string(u"writing_style.name"), MainPageTypography::semibold14(), false, fields));
    name->setObjectName(u"writing-style.editor.name"_s);
    name->setPlaceholderText(L10n::string(u"writing_style.name.placeholder"));
    name->setAccessibleName(L10n::string(u"writing_style.name"));
    nameGroup->addWidget(name);
    nameGroup->addWidget(makePageText(
        L10n::string(u"writing_style.name.limit"), MainPageTypography::regular11(), true, fields));

    QVBoxLayout *instructionsGroup = fieldGroup(*stack);
    instructionsGroup->addWidget(makePageText(L10n::string(u"writing_style.instructions"),
        MainPageTypography::semibold14(), false, fields));
    instructionsGroup->addWidget(makePageText(L10n::string(u"writing_style.instructions.example"),
        MainPageTypography::regular13(), true, fields));
    instructions->setObjectName(u"writing-style.editor.instructions"_s);
    instructions->setAccessibleName(L10n::string(u"writing_style.instructions"));
    instructions->setFont(MainPageTypography::regular14());
    instructions->setFixedHeight(180);
    // 6 of padding on the text background, in a rounded outline of the text colour at 15 %.
    const QColor text = palette().color(QPalette::WindowText);
    instructions->setStyleSheet(
        u"QPlainTextEdit { padding: 6px; border: 1px solid rgba(%1, %2, %3, 15%);"
        " border-radius: 8px; background: palette(base); }"_s.arg(text.red())
            .arg(text.green())
            .arg(text.blue()));
    instructions->setTabChangesFocus(true);
    instructionsGroup->addWidget(instructions);
    instructionsGroup->addWidget(makePageText(L10n::string(u"writing_style.instructions.limit"),
        MainPageTypography::regular11(), true, fields));

    stack->addWidget(makePageText(L10n::string(u"writing_style.editor.boundary"),
        MainPageTypography::regular11(), true, fields));
    error->setObjectName(u"writing-style.editor.error"_s);
    error->setParent(fields);
    setMainPageForeground(*error, mainPageWarningColor());
    error->hide();
    stack->addWidget(error);
    busy->setObjectName(u"writing-style.editor.busy"_s);
    busy->setParent(fields);
    stack->addWidget(busy);
    stack->addStretch();
    scroll->setWidget(fields);
    column->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(L10n::string(u"common.cancel"), this);
    cancel->setObjectName(u"writing-style.editor.cancel"_s);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    saveButton->setObjectName(u"writing-style.editor.save"_s);
    saveButton->setDefault(true);
    connect(saveButton, &QPushButton::clicked, this, &WritingStyleEditor::save);
    buttons->addWidget(saveButton);
    column->addLayout(buttons);

    for (const auto signal :
        {&DictationState::phaseChanged, &DictationState::askConsentPresentedChanged})
        connect(&model.dictationState(), signal, this, &WritingStyleEditor::refreshEditability);
    refreshEditability();
    new AppFocusScope(this);
    name->setFocus();
}

CustomWritingStyle WritingStyleEditor::value() const
{
    return {draft.value.id, name->text(), instructions->toPlainText()};
}

QString WritingStyleEditor::errorMessage() const
{
    return error->text();
}

void WritingStyleEditor::save()
{
    if (const auto failure = model.saveWritingStyle(value(), draft.editing)) {
        error->setText(L10n::string(localizationKey(*failure)));
        error->show();
        // The reason lies below the fields: brought into view once it is laid out.
        QTimer::singleShot(0, this, [this] { scroll->ensureWidgetVisible(error); });
        return;
    }
    accept();
}

void WritingStyleEditor::refreshEditability()
{
    const bool editable = model.canChangeSettings();
    name->setEnabled(editable);
    instructions->setEnabled(editable);
    saveButton->setEnabled(editable);
    busy->setVisible(!editable);
}

} // namespace Quillo
