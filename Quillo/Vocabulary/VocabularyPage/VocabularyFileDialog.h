#pragma once

#include "Vocabulary/PersonalVocabularyTransfer.h"

#include <QString>

#include <optional>

class QWidget;

namespace Quillo {

// The file dialogs of the vocabulary's import and export: a CSV or text file to read, and where
// to save an export under a suggested name. None when the user cancels. Tests answer them ahead
// with setNextAnswer, and nothing is shown.
class VocabularyFileDialog
{
public:
    VocabularyFileDialog() = delete;

    static std::optional<QString> chooseImportFile(QWidget *parent);
    static std::optional<QString> chooseExportFile(
        QWidget *parent, const QString &suggestedName, PersonalVocabularyTransferFormat format);

    // Test seam: the next dialog answers `path` (none: cancelled) at once.
    static void setNextAnswer(std::optional<QString> path);
    // The name the last export dialog suggested.
    static const QString &lastSuggestedName();
};

} // namespace Quillo
