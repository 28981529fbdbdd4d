/*
 * Turns UTF-8 Markdown into a syntax tree by calling a function looked up in a library loaded at
 * run time, and keeps one shared instance for the installed library.
 */
#include "Ask/MarkdownParserModule.h"

using namespace Qt::StringLiterals;

namespace Quillo {

MarkdownParserModule::MarkdownParserModule(QStringList candidatePaths)
    : module(
        std::move(candidatePaths), parseMarkdownSyntaxSymbol, u"markdown_parser_module_missing"_s)
{ }

MarkdownParserModule &MarkdownParserModule::installed()
{
    static MarkdownParserModule module(
        LoadableModule::installedPaths(QStringLiteral(QUILLO_MARKDOWN_PARSER_MODULE_NAME)));
    return module;
}

std::unique_ptr<MarkdownSyntaxTree> MarkdownParserModule::parse(QByteArrayView utf8)
{
    // The cast is unchecked: the signature must match what the module exports under that name.
    const auto parseSyntax = reinterpret_cast<ParseMarkdownSyntax>(module.entryPoint());
    if (!parseSyntax)
        return nullptr;
    return std::unique_ptr<MarkdownSyntaxTree>(parseSyntax(utf8.data(), std::size_t(utf8.size())));
}

} // namespace Quillo
