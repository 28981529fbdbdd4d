#pragma once

#include <QFileDialog>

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
    // As QFileDialog's: `directory` may end in the file name to suggest.
    InterfaceLanguageFileDialog(
        QWidget *parent, const QString &caption, const QString &directory, const QString &filter);

    // Shows `dialog`, made with new as the child of the window it serves, modal, and deletes it
    // after: the chosen files, or none when the user cancelled or that window went away while the
    // dialog was open (taking the dialog with it).
    static QStringList run(InterfaceLanguageFileDialog *dialog);
};

} // namespace Quillo
