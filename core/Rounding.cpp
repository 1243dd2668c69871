#include "core/Rounding.h"

#include "core/Errors.h"

#include <cmath>
#include <limits>

std::int32_t Round(double value) {
    const double rounded = std::nearbyint(value);
    // The comparisons are false for NaN, so NaN is refused as well.
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
          rounded <= std::numeric_limits<std::int32_t>::max())) {
        throw InvalidOpError();
    }
    return static_cast<std::int32_t>(rounded);
}
