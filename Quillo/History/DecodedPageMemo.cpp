/*
 * Spares decoding a page whose body matches the one remembered at its index. decode compares size
 * and two hashes, not the bytes, and parses only on a mismatch. The list grows only at its end, so
 * pages must come in order from 0.
 */
#include "History/DecodedPageMemo.h"

#include "History/CloudHistoryCoding.h"

#include <QHashFunctions>

#include <utility>

namespace Quillo {

namespace {

// Two independent seeds: two bodies that differ share both hashes by accident only once in about
// 2^128 comparisons.
constexpr size_t firstSeed = 0x9e3779b97f4a7c15U;
constexpr size_t secondSeed = 0xc2b2ae3d27d4eb4fU;

} // namespace

DecodedPageMemo::Entry DecodedPageMemo::fingerprint(const QByteArray &body)
{
    return {.size = body.size(),
        .firstHash = qHashBits(body.constData(), size_t(body.size()), firstSeed),
        .secondHash = qHashBits(body.constData(), size_t(body.size()), secondSeed),
        .page = {}};
}

std::optional<CloudHistoryPage> DecodedPageMemo::decode(
    const QString &sessionToken, qsizetype index, const QByteArray &body)
{
    if (sessionToken != token) {
        entries.clear();
        token = sessionToken;
    }
    Entry entry = fingerprint(body);
    if (index < entries.size()) {
        const Entry &known = entries.at(index);
        if (known.size == entry.size && known.firstHash == entry.firstHash
            && known.secondHash == entry.secondHash)
            return known.page;
    }
    auto page = CloudHistoryCoding::decodePage(body);
    if (!page) {
        // With three pages held, a bad body at index 1 leaves only page 0.
        keepFirst(index);
        return std::nullopt;
    }
    entry.page = *page;
    // An index past the end is decoded but not remembered, so the list has no gaps.
    if (index < entries.size())
        entries[index] = std::move(entry);
    else if (index == entries.size())
        entries.append(std::move(entry));
    return page;
}

void DecodedPageMemo::keepFirst(qsizetype count)
{
    // Without this check a larger count would pad the list with empty entries.
    if (count < entries.size())
        entries.resize(count);
}

} // namespace Quillo
