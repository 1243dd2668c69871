#include "core/sortint.h"

#include <stdexcept>
#include <tuple>
#include <utility>

sortint::sortint(std::int32_t count) {
    if (count < 0)
        throw std::range_error("Range check error");
    ints.resize(static_cast<std::size_t>(count));
}

void sortint::add(std::int32_t value) {
    if (pos + 1 >= static_cast<std::int32_t>(ints.size())) {
        throw std::length_error("sortint: no room for another value");
    }
    ++pos;
    ints[static_cast<std::size_t>(pos)] = sint{pos, value};
}

void sortint::Beginsort(bool Shengxu) {
    getpos = -1;
    getposi = -1;
    fshengxu = Shengxu;
    Sortrange(0, pos);
}

std::int32_t sortint::Getsortvalue() {
    if (getpos >= pos)
        return -1;
    ++getpos;
    return ints[static_cast<std::size_t>(getpos)].value;
}

std::int32_t sortint::Getsortindex() {
    if (getposi >= pos)
        return -1;
    ++getposi;
    return ints[static_cast<std::size_t>(getposi)].index;
}

void sortint::Sortrange(std::int32_t lo, std::int32_t hi) {
    // Sorted runs make every partition split off one record, so recursion
    // would nest as deep as there are records. The ranges left to sort are
    // disjoint, so the order in which they are taken does not change the
    // result; the larger one waits on an explicit stack and the smaller one is
    // taken at once, which keeps the stack logarithmic.
    std::vector<std::pair<std::int32_t, std::int32_t>> pending;
    for (;;) {
        while (lo < hi) {
            const std::int32_t p = Partition(lo, hi);
            if (p - lo < hi - p) {
                pending.emplace_back(p + 1, hi);
                hi = p - 1;
            } else {
                pending.emplace_back(lo, p - 1);
                lo = p + 1;
            }
        }
        if (pending.empty())
            return;
        std::tie(lo, hi) = pending.back();
        pending.pop_back();
    }
}

std::int32_t sortint::Partition(std::int32_t lo, std::int32_t hi) {
    const auto at = [this](std::int32_t slot) -> sint& {
        return ints[static_cast<std::size_t>(slot)];
    };
    const sint pivot = at(lo);
    std::int32_t i = lo - 1;
    std::int32_t j = hi + 1;
    while (i + 1 != j) {
        const std::int32_t next = at(i + 1).value;
        const std::int32_t last = at(j - 1).value;
        const bool takeLow = fshengxu ? next <= pivot.value : next >= pivot.value;
        const bool takeHigh = fshengxu ? last > pivot.value : last < pivot.value;
        if (takeLow) {
            ++i;
        } else if (takeHigh) {
            --j;
        } else {
            std::swap(at(i + 1), at(j - 1));
            ++i;
            --j;
        }
    }
    at(lo) = at(i);
    at(i) = pivot;
    return i;
}
