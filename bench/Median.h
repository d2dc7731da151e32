#pragma once
// The median of a benchmark's figures (per-pair ratios, run times): the middle value, or the mean
// of the two middle values of an even count; 0 for none.
#include <algorithm>
#include <vector>

namespace vellum::bench {

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace vellum::bench
