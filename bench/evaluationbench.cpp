// Throughput of the page evaluation against the floor it cannot go below:
// the lower-casing pass over the same text, which the evaluation does first.

#include "generatedpage.h"
#include "traffic/statisticspage.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <map>

namespace {

const QString kLimitField = QStringLiteral("250000");

const QString &Page(qsizetype chars)
{
    static std::map<qsizetype, QString> pages;
    auto found = pages.find(chars);
    if (found == pages.end())
        found = pages.emplace(chars, GeneratedStatisticsPage(chars)).first;
    return found->second;
}

void setCounters(benchmark::State &state, const QString &page)
{
    state.SetBytesProcessed(state.iterations() * page.size());
    state.counters["chars"] = double(page.size());
}

void BM_LowerCase(benchmark::State &state)
{
    const QString &page = Page(state.range(0));
    for (auto _ : state) {
        QString lower = page.toLower();
        benchmark::DoNotOptimize(lower.constData());
    }
    setCounters(state, page);
}

// A page that fails to evaluate would measure the failure path only.
bool evaluatesFully(benchmark::State &state, const QString &page)
{
    const StatisticsResult result = EvaluateStatisticsPage(page, kLimitField);
    if (!result.ok || result.months.size() < 10) {
        state.SkipWithError("the generated page does not evaluate");
        return false;
    }
    state.counters["months"] = double(result.months.size());
    return true;
}

void BM_Evaluate(benchmark::State &state)
{
    const QString &page = Page(state.range(0));
    if (!evaluatesFully(state, page))
        return;
    for (auto _ : state) {
        StatisticsResult result = EvaluateStatisticsPage(page, kLimitField);
        benchmark::DoNotOptimize(result.months.data());
    }
    setCounters(state, page);
}

constexpr qsizetype kKB = 1024;
constexpr qsizetype kMB = 1024 * 1024;

void Sizes(benchmark::internal::Benchmark *bench)
{
    bench->Arg(10 * kKB)->Arg(kMB)->Arg(10 * kMB)->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(BM_LowerCase)->Apply(Sizes);
BENCHMARK(BM_Evaluate)->Apply(Sizes);

int main(int argc, char **argv)
{
    // An application object, as the program has one around the evaluation.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
