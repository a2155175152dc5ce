#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The figures the benchmarks print from their samples.
namespace BenchFigures {

// The middle sample (the upper one of an even count); 0 when there is none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The sample that `share` of them (0 to 1) do not exceed, 0.99 for the 99th percentile; 0 when
// there is none.
inline double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = std::size_t(share * double(values.size() - 1) + 0.5);
    return values.at(std::min(index, values.size() - 1));
}

// The largest sample; 0 when there is none.
inline double worst(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

} // namespace BenchFigures
