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

// Every link that reaches the view passed the safe-link rule; returns the views the blocks need
// (one per block, its children's and its table cells).
std::size_t checkBlocks(const std::vector<SafeMarkdownDocument::Block> &blocks)
{
    std::size_t views = 0;
    for (const SafeMarkdownDocument::Block &block : blocks) {
        checkLinks(block.text);
        for (const auto &row : block.rows) {
            for (const SafeMarkdownText &cell : row)
                checkLinks(cell);
            views += std::size_t(row.size());
        }
        views += 1 + checkBlocks(block.children);
    }
    return views;
}

} // namespace

// An answer's Markdown into the safe document and its plain text, within its bounded cost.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const SafeMarkdownDocument document(Fuzz::text(data, size));
    // Past the bound, the rest of the answer is one more block.
    if (checkBlocks(document.blocks()) > SafeMarkdownDocument::maximumShownBlocks + 1)
        std::abort();
    (void)document.plainText();
    return 0;
}
