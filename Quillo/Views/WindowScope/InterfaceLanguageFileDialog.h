#pragma once

#include <QFileDialog>

#include <functional>

namespace Quillo {

// Qt's own file dialog, where the desktop offers none of its own, in the interface language: its
// texts come from Qt's translation (ApplicationLocalization), and the sizes, types and dates of
// its list are written in the interface language's locale, which Qt's file model leaves to the
// system's.
// The desktop's dialog, where there is one, is left as the desktop makes it.
class InterfaceLanguageFileDialog final : public QFileDialog
{
    Q_OBJECT

public:
    // The dialog's caption and its one name filter, in the interface language of the moment.
    struct Texts
    {
        QString caption;
        QString filter;
    };
    using LocalizedTexts = std::function<Texts()>;

    // As QFileDialog's: `directory` may end in the file name to suggest. The texts are asked of
    // `localizedTexts` again when the interface language changes while the dialog is open.
    InterfaceLanguageFileDialog(
        QWidget *parent, LocalizedTexts localizedTexts, const QString &directory);

    // Shows `dialog`, made with new as the child of the window it serves, modal, and deletes it
    // after: the chosen files, or none when the user cancelled or that window went away while the
    // dialog was open (taking the dialog with it).
    static QStringList run(InterfaceLanguageFileDialog *dialog);

private:
    void showTexts();

    LocalizedTexts texts;
};

} // namespace Quillo
