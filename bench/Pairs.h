#pragma once
// Measuring two sides in pairs on a machine whose speed drifts: each pair runs both sides one
// after the other, in alternating order (ours first, then theirs first, ...), so that neither side
// always runs on the cache or the disk state the other left; the figure is the median of the
// per-pair ratios, printed with the smallest and the largest.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/Median.h"

namespace vellum::bench {

// Runs `ours` and `theirs` once each; ours first in even pairs, theirs first in odd ones.
template <class Ours, class Theirs>
void RunPair(int pair, Ours&& ours, Theirs&& theirs)
{
    if (pair % 2 == 0) {
        ours();
        theirs();
    } else {
        theirs();
        ours();
    }
}

// "median 1.23 (min 1.10, max 1.41)"; "no pairs" for none.
inline std::string RatioText(const std::vector<double>& ratios)
{
    if (ratios.empty())
        return "no pairs";
    char text[96];
    std::snprintf(text, sizeof text, "median %.3f (min %.3f, max %.3f)", Median(ratios),
                  *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    return text;
}

}  // namespace vellum::bench
