#pragma once

#include "Ask/AskResult.h"

#include <QString>

#include <utility>
#include <vector>

namespace Quillo {

// Tables within the answer's length limit (in Unicode scalars) that make the most cells: two
// columns over as many rows as fit; 200 columns over as many full rows as fit; 300 columns of an
// emoji each (four bytes in UTF-8, two UTF-16 units) over as many rows as fit. With their names.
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
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    return {
        {"2 columns over 5,459 rows",
            filled(columns(2, u"h"_s) + columns(2, u"-"_s), columns(2, u"x"_s), 6)},
        {"200 columns over 79 rows",
            filled(columns(200, u"h"_s) + columns(200, u"-"_s), columns(200, u"x"_s), 402)},
        {"300 columns of emoji over 52 rows",
            filled(columns(300, u"h"_s) + columns(300, u"-"_s), columns(300, emoji), 602)},
    };
}

} // namespace Quillo
