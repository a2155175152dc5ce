#pragma once

#include <algorithm>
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

// The largest sample; 0 when there is none.
inline double worst(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

} // namespace BenchFigures
