/*
 * Gives the same bytes to each reader of the vocabulary wire format, whether or not another
 * accepted them. Results are dropped.
 */
#include "Vocabulary/PersonalVocabularyRules.h"
#include "Vocabulary/PersonalVocabularyWire.h"

#include <cstddef>
#include <cstdint>

using namespace Quillo;

// A reply of the vocabulary routes (or a cache file's snapshot), read and then validated.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // Reading and validating are separate steps: a snapshot that reads well may still fail
    // validation, and it is written back as an object either way.
    if (const auto snapshot = PersonalVocabularyWire::readSnapshot(bytes)) {
        (void)validateVocabularySnapshot(*snapshot);
        (void)PersonalVocabularyWire::snapshotObject(*snapshot);
    }
    if (const auto response = PersonalVocabularyWire::readImportResponse(bytes))
        (void)validateVocabularySnapshot(response->snapshot);
    (void)PersonalVocabularyWire::readErrorCode(bytes);
    return 0;
}
