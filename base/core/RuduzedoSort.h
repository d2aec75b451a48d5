#pragma once
// An abstract quicksort over indexes: the extension says how to compare and swap the
// elements at two indexes, the sort decides which. Not stable.

namespace RuduzedoSort {

class Quick {
 public:
  virtual ~Quick() = default;
  // Negative, zero or positive as the element at i orders before, equal to or after
  // the element at j.
  virtual int Compare(int i, int j) = 0;
  // Sorts the elements start..end (both included). Pre: end > start (20).
  // Median-of-three pivot, partition with two indexes moving inward; the recursion
  // goes into the smaller part only, so the stack stays logarithmic.
  void Sort(int start, int end);
  virtual void Swap(int i, int j) = 0;
};

}  // namespace RuduzedoSort
