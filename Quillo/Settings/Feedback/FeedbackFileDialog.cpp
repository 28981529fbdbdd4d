/*
 * Returns the files picked in a modal choice, or an answer set beforehand, in which case no dialog
 * is created. The title and the name filter reach the dialog as a function, so they can be worded
 * again in another language.
 */
#include "Settings/Feedback/FeedbackFileDialog.h"

#include "Localization/L10n.h"
#include "Views/WindowScope/InterfaceLanguageFileDialog.h"

#include <QStandardPaths>

#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// The outer optional says whether an answer is waiting; the inner one is that answer, and empty
// there means cancelled.
std::optional<std::optional<QStringList>> nextAnswer;

// In the order the feedback's upload checks list them.
constexpr QStringView extensions[] {u"png", u"jpg", u"jpeg", u"heic", u"heif", u"pdf", u"txt",
    u"log", u"md", u"csv", u"json", u"rtf"};

} // namespace

std::optional<QStringList> FeedbackFileDialog::chooseAttachments(QWidget *parent)
{
    // The exchange empties the slot, so an answer serves one call and the following call opens the
    // dialog.
    if (nextAnswer)
        return std::exchange(nextAnswer, std::nullopt).value();
    auto *dialog = new InterfaceLanguageFileDialog(
        parent,
        [] {
            return InterfaceLanguageFileDialog::Texts {
                L10n::string(u"feedback.attachments.add"), nameFilter()};
        },
        QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    const QStringList paths = InterfaceLanguageFileDialog::run(dialog);
    if (paths.isEmpty())
        return std::nullopt;
    return paths;
}

QString FeedbackFileDialog::nameFilter()
{
    // Name filters match case-sensitively on some desktops, so both cases are listed.
    QStringList patterns;
    // For png this adds *.png and *.PNG; the patterns then stand in parentheses, separated by
    // spaces, as QFileDialog expects.
    for (const QStringView extension : extensions)
        patterns << u"*."_s + extension.toString() << u"*."_s + extension.toString().toUpper();
    return L10n::string(u"feedback.attachments.file_types") + u" ("_s + patterns.join(u' ') + u')';
}

void FeedbackFileDialog::setNextAnswer(std::optional<QStringList> paths)
{
    nextAnswer = std::move(paths);
}

} // namespace Quillo
