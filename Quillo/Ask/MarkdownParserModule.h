#pragma once

#include "Ask/MarkdownSyntaxTree.h"
#include "Support/LoadableModule.h"

#include <QByteArrayView>
#include <QStringList>

#include <memory>

namespace Quillo {

// The Markdown parser of Ask's answers, a library the program does not link: the parser's
// libraries (cmark-gfm and its extensions) are mapped the first time an answer is read, never
// while the program waits. Loaded once and kept loaded.
class MarkdownParserModule
{
public:
    // Tries the paths in order; the first that loads is the module.
    explicit MarkdownParserModule(QStringList candidatePaths);

    // The installed module: next to the executable (the build tree), else in the installation's
    // library folder "lib/quillo".
    static MarkdownParserModule &installed();

    // Any thread. Loads the module on first use. None when the module is missing or unusable (the
    // first time, an error line says where it was looked for and why it failed).
    std::unique_ptr<MarkdownSyntaxTree> parse(QByteArrayView utf8);

private:
    LoadableModule module;
};

} // namespace Quillo
