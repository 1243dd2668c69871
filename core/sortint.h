#pragma once

#include <cstdint>
#include <vector>

// One record of the sorter: the key and the position at which it was added.
struct sint {
    std::int32_t index = 0; // zero-based position of the add; never negative
    std::int32_t value = 0; // the key that is sorted
};

// Sorts signed 32-bit integers in place with a first-element-pivot quicksort
// and hands back the sorted values and their insertion positions one at a time.
// The order of equal values is exactly the one that partitioning produces; it
// does not keep insertion order. Each reader returns -1 once it has handed out
// every record, and then stays where it is; since -1 is also a legal value,
// callers of Getsortvalue count their reads.
class sortint {
  public:
    // Room for `count` records; all of them start as zeros. Throws
    // std::range_error for a negative count.
    explicit sortint(std::int32_t count);

    // Appends a record {index = number of records so far, value}. Sorting frees
    // no slot: over the sorter's life at most `count` values fit; one more
    // throws std::length_error and changes nothing.
    void add(std::int32_t value);

    // Resets both readers and sorts the records added so far, ascending when
    // Shengxu is true, descending otherwise.
    void Beginsort(bool Shengxu);

    std::int32_t Getsortvalue();
    std::int32_t Getsortindex();

  private:
    void Sortrange(std::int32_t lo, std::int32_t hi);
    std::int32_t Partition(std::int32_t lo, std::int32_t hi);

    std::vector<sint> ints;
    std::int32_t pos = -1;     // slot of the last record added
    std::int32_t getpos = -1;  // slot last handed out by Getsortvalue
    std::int32_t getposi = -1; // slot last handed out by Getsortindex
    bool fshengxu = false;     // direction of the last Beginsort: true ascending
};
