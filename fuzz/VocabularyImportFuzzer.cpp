/*
 * Decodes the same bytes as each import format in turn, and builds a preview from whatever
 * decodes. Nothing is compared, so only a failing call ends the run.
 */
#include "Vocabulary/PersonalVocabularyImportPreview.h"
#include "Vocabulary/PersonalVocabularyTransfer.h"

#include <cstddef>
#include <cstdint>

using namespace Quillo;

// An import file of either format, and the preview its terms make.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A view of the fuzzer's buffer, not a copy, so it must not outlive this call.
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const auto format :
        {PersonalVocabularyTransferFormat::csv, PersonalVocabularyTransferFormat::txt}) {
        const auto terms = decodeVocabularyImportData(bytes, format);
        if (terms)
            (void)buildVocabularyImportPreview(
                PersonalVocabularyImportSource::csv, terms.value(), {});
    }
    return 0;
}
