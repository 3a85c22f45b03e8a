#pragma once

#include <QtGlobal>

#include <algorithm>
#include <vector>

// The order of count positions that a bottom-up merge sort gives: every step takes from one of
// two bounded runs, so a comparison that is not transitive (numbers among texts) can only give
// an odd order, never leave the range. compare(a, b) < 0 puts position a before b; ties keep
// their order.
template <class TCompare>
std::vector<qsizetype> MergeOrder(qsizetype count, TCompare compare) {
  std::vector<qsizetype> order(count), scratch(count);
  for (qsizetype i = 0; i < count; ++i) order[i] = i;
  for (qsizetype width = 1; width < count; width *= 2) {
    for (qsizetype left = 0; left < count; left += 2 * width) {
      const qsizetype mid = std::min(left + width, count),
                      right = std::min(left + 2 * width, count);
      qsizetype i = left, j = mid, k = left;
      while (i < mid && j < right)
        scratch[k++] = compare(order[j], order[i]) < 0 ? order[j++] : order[i++];
      while (i < mid) scratch[k++] = order[i++];
      while (j < right) scratch[k++] = order[j++];
    }
    order.swap(scratch);
  }
  return order;
}
