#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

// The figures of a series of timings as bench/run.sh reads them.

// The q-quantile, interpolated between the sorted values.
inline double Quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    const double position = q * double(values.size() - 1);
    const auto below = std::size_t(position);
    const auto above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (position - double(below));
}

// "series=NAME n=... median_ms=... p25_ms=... p75_ms=... min_ms=... max_ms=...";
// nothing for an empty series.
inline void PrintSeries(const char *name, const std::vector<double> &ms)
{
    if (ms.empty())
        return;
    std::printf("series=%s n=%zu median_ms=%.4f p25_ms=%.4f p75_ms=%.4f min_ms=%.4f max_ms=%.4f\n",
                name, ms.size(), Quantile(ms, 0.5), Quantile(ms, 0.25), Quantile(ms, 0.75),
                Quantile(ms, 0), Quantile(ms, 1));
}
