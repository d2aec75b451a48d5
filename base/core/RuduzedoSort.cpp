#include "base/core/RuduzedoSort.h"

#include "base/core/Trap.h"

namespace RuduzedoSort {

void Quick::Sort(int start, int end) {
  Ruduzedo::Pre(end > start, 20);
  while (end > start) {
    if (end - start == 1) {
      if (Compare(start, end) > 0) Swap(start, end);
      return;
    }
    // Median of three: afterwards start <= mid <= end, the median at mid.
    int mid = static_cast<int>((static_cast<long long>(start) + end) / 2);
    if (Compare(start, mid) > 0) Swap(start, mid);
    if (Compare(mid, end) > 0) {
      Swap(mid, end);
      if (Compare(start, mid) > 0) Swap(start, mid);
    }
    // Partition around the pivot element, following it when a swap moves it. The
    // bounds on the scans only matter for a Compare that is not a consistent order.
    int p = mid, i = start, j = end;
    while (i <= j) {
      while (i < end && Compare(i, p) < 0) ++i;
      while (j > start && Compare(j, p) > 0) --j;
      if (i > j) break;
      if (i != j) {
        Swap(i, j);
        if (p == i)
          p = j;
        else if (p == j)
          p = i;
      }
      ++i;
      --j;
    }
    // Recurse into the smaller part, loop on the larger one.
    if (j - start < end - i) {
      if (j > start) Sort(start, j);
      start = i;
    } else {
      if (end > i) Sort(i, end);
      end = j;
    }
  }
}

}  // namespace RuduzedoSort
