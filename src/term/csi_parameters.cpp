/*
 * Folds each closed parameter into running state, keeping no list.
 */
#include "term/csi_parameters.hpp"

namespace plebix {

SgrEffect CsiParameters::colors() const {
    if (count_ > 0) return colors_;
    SgrEffect reset;
    reset.add(0);
    return reset;
}

void CsiParameters::close_parameter() {
    if (count_ == 0) {
        first_ = value_;
    } else if (count_ == 1) {
        second_ = value_;
    }
    // For 1;5;33 the count stays 2, so 33 reaches only colors_.
    count_ = std::min(count_ + 1, 2);
    colors_.add(value_);
    value_ = 0;
    has_digits_ = false;
}

}  // namespace plebix
