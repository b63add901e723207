#include "store/vote_percentage.hpp"

#include <algorithm>

namespace plebix {

std::int16_t vote_percentage(std::int16_t total, std::int16_t votes) {
    if (total <= 0 || votes <= 0) return 0;
    // 32-bit arithmetic: 100 x votes passes 16 bits from 328 votes on.
    const int percent = 100 * votes / total;
    return static_cast<std::int16_t>(std::min(percent, 100));
}

}  // namespace plebix
