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

// Every link that reaches the view passed the safe-link rule.
void checkBlocks(const std::vector<SafeMarkdownDocument::Block> &blocks)
{
    for (const SafeMarkdownDocument::Block &block : blocks) {
        checkLinks(block.text);
        for (const auto &row : block.rows) {
            for (const SafeMarkdownText &cell : row)
                checkLinks(cell);
        }
        checkBlocks(block.children);
    }
}

} // namespace

// An answer's Markdown into the safe document and its plain text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const SafeMarkdownDocument document(Fuzz::text(data, size));
    checkBlocks(document.blocks());
    (void)document.plainText();
    return 0;
}
