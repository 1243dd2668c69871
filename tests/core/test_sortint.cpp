/*
 * Checks sortint, a fixed-capacity sorter of 32-bit integers. add appends up to the capacity given
 * at construction, and Beginsort reorders the stored pairs of value and insertion index in place.
 * Getsortvalue and Getsortindex then each walk the current order with their own cursor, returning
 * -1 once past the end; since -1 can also be a real value, callers must count their reads. The
 * tests pin down the exact order of equal values, what happens when sorting again or adding after
 * a sort, the errors for capacity misuse, and the stack depth needed on long sorted input.
 */
#include "core/sortint.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <stdexcept>
#include <vector>

namespace {

struct Readout {
    std::vector<std::int32_t> values;
    std::vector<std::int32_t> indices;
};

// Adds the values, sorts once, and reads as many values and indices as were
// added, plus one more of each to see the end marker.
Readout SortAndRead(const std::vector<std::int32_t>& added, bool ascending, int sorts = 1) {
    // The capacity equals the number of values, so the sorter is exactly full before sorting.
    sortint sorter(static_cast<std::int32_t>(added.size()));
    for (std::int32_t v : added)
        sorter.add(v);
    // Each further sort starts from the order the previous one left.
    for (int k = 0; k < sorts; ++k)
        sorter.Beginsort(ascending);
    Readout out;
    for (std::size_t k = 0; k < added.size(); ++k)
        out.values.push_back(sorter.Getsortvalue());
    for (std::size_t k = 0; k < added.size(); ++k)
        out.indices.push_back(sorter.Getsortindex());
    // After every index has been read, one more read must give the -1 end marker.
    EXPECT_EQ(sorter.Getsortindex(), -1);
    return out;
}

struct TieCase {
    std::vector<std::int32_t> added;
    bool ascending;
    std::vector<std::int32_t> values;
    std::vector<std::int32_t> indices;
};

// The sort is not stable. In the first case the two 5s come out as index 2 then 0, the reverse of
// the order added.
TEST(Sortint, OrdersEqualValuesAsPartitioningLeavesThem) {
    const std::vector<TieCase> cases = {
        {{5, 3, 5, 1}, true, {1, 3, 5, 5}, {3, 1, 2, 0}},
        {{5, 3, 5, 1}, false, {5, 5, 3, 1}, {2, 0, 1, 3}},
        {{7, 7, 2, 2}, true, {2, 2, 7, 7}, {2, 3, 1, 0}},
        {{7, 7, 2, 2}, false, {7, 7, 2, 2}, {1, 0, 3, 2}},
        {{1, 2, 3, 4}, false, {4, 3, 2, 1}, {3, 2, 1, 0}},
        {{4, 3, 2, 1}, true, {1, 2, 3, 4}, {3, 2, 1, 0}},
        {{8, 8}, true, {8, 8}, {1, 0}},
        {std::vector<std::int32_t>(10, 6),
         true,
         std::vector<std::int32_t>(10, 6),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}},
        {std::vector<std::int32_t>(10, 6),
         false,
         std::vector<std::int32_t>(10, 6),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}},
    };
    for (const TieCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.added) +
                     (c.ascending ? " ascending" : " descending"));
        const Readout out = SortAndRead(c.added, c.ascending);
        EXPECT_EQ(out.values, c.values);
        EXPECT_EQ(out.indices, c.indices);
    }
}

TEST(Sortint, SecondSortStartsFromTheCurrentArrangement) {
    const Readout out = SortAndRead({5, 3, 5, 1}, true, 2);
    // The second sort starts from 3, 1, 2, 0 and swaps the two 5s back to 0, 2, so sorting twice
    // does not repeat the same result.
    EXPECT_EQ(out.indices, (std::vector<std::int32_t>{3, 1, 0, 2}));
}

TEST(Sortint, ReadersHaveIndependentCursorsAndStopAtTheEnd) {
    sortint sorter(3);
    for (std::int32_t v : {9, -1, 4})
        sorter.add(v);
    sorter.Beginsort(true);
    EXPECT_EQ(sorter.Getsortvalue(), -1); // a real value
    EXPECT_EQ(sorter.Getsortindex(), 1);
    EXPECT_EQ(sorter.Getsortindex(), 2);
    EXPECT_EQ(sorter.Getsortvalue(), 4);
    EXPECT_EQ(sorter.Getsortvalue(), 9);
    // The end looks the same as a real -1, so the count of values must be known to tell them
    // apart.
    EXPECT_EQ(sorter.Getsortvalue(), -1); // the end
    // Each cursor is separate: reading all the values has not moved the index cursor.
    EXPECT_EQ(sorter.Getsortindex(), 0);
    EXPECT_EQ(sorter.Getsortindex(), -1); // the end
    EXPECT_EQ(sorter.Getsortindex(), -1);
}

// Without Beginsort the reads follow the order added.
TEST(Sortint, ReadsBeforeSortingWalkTheOrderAdded) {
    sortint sorter(3);
    for (std::int32_t v : {9, -1, 4})
        sorter.add(v);
    EXPECT_EQ(sorter.Getsortvalue(), 9);
    EXPECT_EQ(sorter.Getsortvalue(), -1);
    EXPECT_EQ(sorter.Getsortvalue(), 4);
    for (std::int32_t index : {0, 1, 2})
        EXPECT_EQ(sorter.Getsortindex(), index);
}

TEST(Sortint, EmptyAndSingleSorters) {
    sortint empty(0);
    empty.Beginsort(true);
    EXPECT_EQ(empty.Getsortvalue(), -1);
    EXPECT_EQ(empty.Getsortindex(), -1);

    sortint one(1);
    one.add(9);
    one.Beginsort(false);
    EXPECT_EQ(one.Getsortvalue(), 9);
    EXPECT_EQ(one.Getsortvalue(), -1);
    EXPECT_EQ(one.Getsortindex(), 0);
    EXPECT_EQ(one.Getsortindex(), -1);
}

TEST(Sortint, RefusesWhatDoesNotFit) {
    // A negative capacity is refused at construction; adding to a zero-capacity sorter is refused
    // at add.
    EXPECT_THROW(sortint(-1), std::range_error);
    EXPECT_THROW(sortint(0).add(1), std::length_error);

    sortint two(2);
    two.add(5);
    two.add(3);
    two.Beginsort(true);
    // The sorter is full, so add throws length_error; the reads after it show the sorted contents
    // are unchanged.
    EXPECT_THROW(two.add(4), std::length_error);
    // The refused add changed nothing.
    EXPECT_EQ(two.Getsortvalue(), 3);
    EXPECT_EQ(two.Getsortvalue(), 5);
    EXPECT_EQ(two.Getsortvalue(), -1);
}

TEST(Sortint, AddAfterSortAppendsUnsorted) {
    sortint sorter(3);
    sorter.add(5);
    sorter.add(3);
    sorter.Beginsort(true);
    // The new value goes after the sorted ones, so reads give 3, 5, then 1, with index 2 last.
    sorter.add(1);
    EXPECT_EQ(sorter.Getsortvalue(), 3);
    EXPECT_EQ(sorter.Getsortvalue(), 5);
    EXPECT_EQ(sorter.Getsortvalue(), 1);
    EXPECT_EQ(sorter.Getsortindex(), 1);
    EXPECT_EQ(sorter.Getsortindex(), 0);
    EXPECT_EQ(sorter.Getsortindex(), 2);
}

// A sorted run makes every partition split off one record. Sorting one on a
// small stack shows that the nesting does not grow with the run's length.
TEST(Sortint, LongSortedRunsFitOnASmallStack) {
    struct Job {
        std::vector<std::int32_t> values;
        bool ok = false;
    } job;
    // 8000 values already ascending; sorting them descending would nest 8000 deep if recursion
    // followed each split.
    for (std::int32_t v = 0; v < 8000; ++v)
        job.values.push_back(v);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // A 256 KiB stack makes deep nesting overflow within this test, well before the default stack
    // would.
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    const auto run = [](void* arg) -> void* {
        Job& j = *static_cast<Job*>(arg);
        sortint sorter(static_cast<std::int32_t>(j.values.size()));
        for (std::int32_t v : j.values)
            sorter.add(v);
        sorter.Beginsort(false);
        j.ok = true;
        // Descending order is the input reversed, so values are compared from the last input
        // element backwards.
        for (std::size_t k = j.values.size(); k-- > 0;)
            j.ok = j.ok && sorter.Getsortvalue() == j.values[k];
        return nullptr;
    };
    // The unary plus turns the lambda without captures into the plain function pointer
    // pthread_create takes.
    ASSERT_EQ(pthread_create(&thread, &attr, +run, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(job.ok);
}

} // namespace
