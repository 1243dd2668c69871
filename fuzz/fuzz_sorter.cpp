// The sorter against std::stable_sort. Equal values leave the sorter in an
// order of their own, so values are compared slot by slot and each index
// must name a record that was added with the value read at its slot.
//
// Two kinds of input: a long run of values that a generator seeded from the
// input makes in a chosen pattern (random, few distinct, sorted, reversed,
// organ pipe), where a partition fault shows; and a script of adds, sorts
// and reads of the values given, which follows the readers' end marker and
// the capacity through any interleaving.

#include "core/sortint.h"
#include "fuzz/Check.h"
#include "fuzz/FuzzBytes.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

std::vector<std::int32_t> Sorted(std::vector<std::int32_t> values, bool ascending) {
    if (ascending)
        std::stable_sort(values.begin(), values.end());
    else
        std::stable_sort(values.begin(), values.end(), std::greater<>());
    return values;
}

// Adds all values, sorts, and reads every value and every index, then the
// end marker of both readers, twice.
void CheckWholeSort(const std::vector<std::int32_t>& added, bool ascending) {
    sortint sorter(static_cast<std::int32_t>(added.size()));
    for (const std::int32_t v : added)
        sorter.add(v);
    sorter.Beginsort(ascending);
    const std::vector<std::int32_t> expected = Sorted(added, ascending);
    std::vector<bool> seen(added.size());
    for (std::size_t k = 0; k < added.size(); ++k) {
        const std::int32_t value = sorter.Getsortvalue();
        Check(value == expected[k], "the sorted values are std::stable_sort's");
        const std::int32_t index = sorter.Getsortindex();
        Check(index >= 0 && static_cast<std::size_t>(index) < added.size(),
              "an index names an added record");
        Check(!seen[static_cast<std::size_t>(index)], "no index is read twice");
        seen[static_cast<std::size_t>(index)] = true;
        Check(added[static_cast<std::size_t>(index)] == value,
              "the index at a slot is that of a record with the slot's value");
    }
    for (int k = 0; k < 2; ++k) {
        Check(sorter.Getsortvalue() == -1 && sorter.Getsortindex() == -1,
              "both readers give -1 after the last record and stay there");
    }
}

std::vector<std::int32_t> Generated(FuzzBytes& in) {
    const int count = in.Between(0, 1200);
    const int pattern = in.Byte() % 5;
    const std::uint32_t spread = in.Long();
    std::mt19937 random(in.Long());
    // Keys from -spread/2 up, at least two distinct ones; full range for 0.
    const auto key = [&] {
        if (spread == 0)
            return static_cast<std::int32_t>(random());
        return static_cast<std::int32_t>(random() % (spread % 65536 + 2)) -
               static_cast<std::int32_t>(spread % 65536 / 2);
    };
    std::vector<std::int32_t> values(static_cast<std::size_t>(count));
    for (std::int32_t& v : values)
        v = key();
    switch (pattern) {
    case 1:
        std::sort(values.begin(), values.end());
        break;
    case 2:
        std::sort(values.begin(), values.end(), std::greater<>());
        break;
    case 3: // organ pipe: rising, then falling
        std::sort(values.begin(), values.end());
        std::reverse(values.begin() + count / 2, values.end());
        break;
    case 4: // sorted with a few values swapped
        std::sort(values.begin(), values.end());
        for (int k = in.Byte() % 8; k > 0 && count > 1; --k) {
            std::swap(values[random() % values.size()], values[random() % values.size()]);
        }
        break;
    default:
        break;
    }
    return values;
}

// The records in slot order as the sorter holds them, as far as they are
// known: values exactly; for indices only which value each one was added with.
struct Model {
    std::vector<std::int32_t> addedValues; // by index
    std::vector<std::int32_t> slots;       // value per slot
    std::size_t capacity = 0;
    std::size_t valueReader = 0; // slots read by Getsortvalue
    std::size_t indexReader = 0; // slots read by Getsortindex
};

void RunScript(FuzzBytes& in) {
    const int capacity = in.Between(-2, 40);
    if (capacity < 0) {
        bool refused = false;
        try {
            sortint sorter(capacity);
        } catch (const std::range_error&) {
            refused = true;
        }
        Check(refused, "a negative count throws std::range_error");
        return;
    }
    sortint sorter(capacity);
    Model model;
    model.capacity = static_cast<std::size_t>(capacity);
    for (int steps = 0; steps < 200 && !in.Empty(); ++steps) {
        const std::uint8_t op = in.Byte();
        switch (op % 4) {
        case 0: {
            // Small keys make ties; one op in four takes any 32-bit key.
            const std::int32_t value = op & 0x10 ? static_cast<std::int32_t>(in.Long())
                                                 : static_cast<std::int8_t>(in.Byte()) % 5;
            bool full = false;
            try {
                sorter.add(value);
            } catch (const std::length_error&) {
                full = true;
            }
            Check(full == (model.slots.size() == model.capacity),
                  "add throws std::length_error exactly when the sorter is full");
            if (!full) {
                model.addedValues.push_back(value);
                model.slots.push_back(value);
            }
            break;
        }
        case 1: {
            const bool ascending = op & 0x10;
            sorter.Beginsort(ascending);
            model.slots = Sorted(model.slots, ascending);
            model.valueReader = model.indexReader = 0;
            break;
        }
        case 2: {
            const std::int32_t value = sorter.Getsortvalue();
            if (model.valueReader == model.slots.size()) {
                Check(value == -1, "Getsortvalue gives -1 past the last record");
            } else {
                Check(value == model.slots[model.valueReader++],
                      "Getsortvalue reads the slots in order");
            }
            break;
        }
        default: {
            const std::int32_t index = sorter.Getsortindex();
            if (model.indexReader == model.slots.size()) {
                Check(index == -1, "Getsortindex gives -1 past the last record");
            } else {
                Check(index >= 0 && static_cast<std::size_t>(index) < model.addedValues.size(),
                      "an index names an added record");
                Check(model.addedValues[static_cast<std::size_t>(index)] ==
                          model.slots[model.indexReader++],
                      "the index at a slot is that of a record with the slot's value");
            }
            break;
        }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzBytes in(data, size);
    const std::uint8_t kind = in.Byte();
    if (kind % 2 == 0) {
        const std::vector<std::int32_t> values = Generated(in);
        CheckWholeSort(values, true);
        CheckWholeSort(values, false);
    } else {
        RunScript(in);
    }
    return 0;
}
