#pragma once

#include <algorithm>
#include <vector>

// The middle value of several runs; for an even count, the upper of the two middle ones.
inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}
