#pragma once

#include "Ask/AskResult.h"

#include <QString>

#include <utility>
#include <vector>

namespace Quillo {

// Tables within the answer's length limit that make the most cells: two columns over as many rows
// as fit; 200 columns over as many full rows as fit; a 300-column header over rows of one cell of
// 76 emoji each, which the header pads to 300 cells (a row has as many bytes as cells, so the
// table is read as a table). With their names.
inline std::vector<std::pair<const char *, QString>> costlyTableAnswers()
{
    using namespace Qt::StringLiterals;
    constexpr qsizetype limit = AskResult::maximumOutputLength;
    const auto columns = [](int count, const QString &cell) {
        return u"|"_s + (cell + u'|').repeated(count) + u'\n';
    };
    // Rows of `row` (of `scalars` scalars each) under `head`, as many as the limit leaves room for.
    const auto filled = [&](const QString &head, const QString &row, qsizetype scalars) {
        return head + row.repeated((limit - head.size()) / scalars);
    };
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(76);
    return {
        {"2 columns over 5,459 rows",
            filled(columns(2, u"h"_s) + columns(2, u"-"_s), columns(2, u"x"_s), 6)},
        {"200 columns over 79 rows",
            filled(columns(200, u"h"_s) + columns(200, u"-"_s), columns(200, u"x"_s), 402)},
        {"300-column header over emoji rows",
            filled(columns(300, u"h"_s) + columns(300, u"-"_s), columns(1, emoji), 79)},
    };
}

} // namespace Quillo
