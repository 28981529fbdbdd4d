#include "Ask/SafeMarkdownDocument.h"
#include "FuzzInput.h"

#include <cstdlib>

using namespace Quillo;

namespace {

void checkLinks(const SafeMarkdownText &text)
{
    for (const SafeMarkdownRun &run : text.runs()) {
        if (!run.link.isEmpty() && !SafeMarkdownDocument::safeLinkURL(run.link.toString()))
            std::abort();
    }
}

// Every link that reaches the view passed the safe-link rule; returns the table cells of the
// blocks.
std::size_t checkBlocks(const std::vector<SafeMarkdownDocument::Block> &blocks)
{
    std::size_t cells = 0;
    for (const SafeMarkdownDocument::Block &block : blocks) {
        checkLinks(block.text);
        for (const auto &row : block.rows) {
            for (const SafeMarkdownText &cell : row)
                checkLinks(cell);
            cells += std::size_t(row.size());
        }
        cells += checkBlocks(block.children);
    }
    return cells;
}

} // namespace

// An answer's Markdown into the safe document and its plain text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = Fuzz::text(data, size);
    const SafeMarkdownDocument document(text);
    // A table makes no more cells than the bytes of its lines, however wide its header.
    if (checkBlocks(document.blocks()) > std::size_t(text.toUtf8().size()))
        std::abort();
    (void)document.plainText();
    return 0;
}
