// The safe Markdown document of an Ask answer, built again each time the answer is shown or
// copied: a 32,768-character answer of every block kind into blocks and its plain text, and the
// inputs known to make Markdown parsers slow ("a" followed by 8,000 "<!--", long runs of "[").
// Each figure is the median of 21 runs, in wall-clock time and in the thread's CPU time (which a
// busy machine inflates less).

#include "BenchmarkTiming.h"

#include "Ask/AskResult.h"
#include "Ask/SafeMarkdownDocument.h"

#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

struct Timing
{
    double wallMilliseconds;
    double cpuMilliseconds;
};

template<typename Work>
Timing medianTiming(int runs, Work work)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        const auto started = Clock::now();
        const auto cpuStarted = threadCpuTime();
        work();
        cpu.push_back(
            std::chrono::duration<double, std::milli>(threadCpuTime() - cpuStarted).count());
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
    return {median(std::move(wall)), median(std::move(cpu))};
}

// The longest answer the backend may send, of headings, paragraphs with inline marks and links,
// lists, quotes, tables and code, cut at exactly the limit.
QString longestAnswer()
{
    const QString section = uR"(## Section

A paragraph with *emphasis*, **strong text**, `inline code`, a [link](https://example.com/a?b=1)
and ~~struck~~ words, with a soft break
and raw <b>HTML</b>.

- first item
- second item with **bold**
  1. nested
  2. numbered

> A quote that says something *important*.

| Name | Value |
|------|------:|
| alpha | 1 |
| beta | 2 |

```cpp
int main() { return 0; }
```

---

)"_s;
    QString answer;
    while (answer.size() < AskResult::maximumOutputLength)
        answer += section;
    answer.truncate(AskResult::maximumOutputLength);
    return answer;
}

void report(const char *name, const QString &markdown)
{
    std::size_t blocks = 0;
    const Timing timing = medianTiming(21, [&] {
        const SafeMarkdownDocument document(markdown);
        blocks = document.blocks().size();
        (void)document.plainText();
    });
    std::printf("%-30s %8.2f ms wall %8.2f ms CPU  (%lld characters, %zu top-level blocks)\n", name,
        timing.wallMilliseconds, timing.cpuMilliseconds, static_cast<long long>(markdown.size()),
        blocks);
}

} // namespace

int main()
{
    report("answer of 32,768 characters", longestAnswer());
    report("\"a\" + 8,000 x \"<!--\"", u"a"_s + u"<!--"_s.repeated(8000));
    report("32,768 x \"[\"", u"["_s.repeated(AskResult::maximumOutputLength));
    report("16,384 x \"[a\"", u"[a"_s.repeated(AskResult::maximumOutputLength / 2));
    report("16,384 x \"![\"", u"!["_s.repeated(AskResult::maximumOutputLength / 2));
    return 0;
}
