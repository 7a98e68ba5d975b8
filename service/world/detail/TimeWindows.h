#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

// Times kept oldest first, for counts over a sliding window (codes of the hour and the day,
// answers of the day).
namespace tovan::service::detail {

// Lets go of the times up to and including `since`, and of their room once none is left.
inline void dropUntil(std::vector<double>& times, double since) {
    times.erase(times.begin(), std::upper_bound(times.begin(), times.end(), since));
    if (times.empty()) times.shrink_to_fit();
}

// How many of the times came after `since`.
inline size_t countAfter(const std::vector<double>& times, double since) {
    return static_cast<size_t>(times.end() - std::upper_bound(times.begin(), times.end(), since));
}

}  // namespace tovan::service::detail
