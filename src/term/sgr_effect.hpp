#pragma once

#include <cstdint>
#include <optional>

#include "term/color_state.hpp"

namespace plebix {

// What a run of select-colour parameters does to the colour state, folded as the
// parameters arrive. Each parameter either leaves a field alone or sets it to a constant,
// so any run, however long, comes down to at most one value per field, and applying the
// fold equals applying the parameters one by one.
class SgrEffect {
public:
    // One parameter: 0 resets to light grey on black, not bright; 1 sets bright; 30-37
    // and 40-47 pick the ANSI colour in PC numbering; every other value changes nothing.
    void add(int parameter);
    void apply_to(ColorState& colors) const;

private:
    std::optional<std::int16_t> foreground_;
    std::optional<std::int16_t> background_;
    std::optional<std::int16_t> intensity_;
};

}  // namespace plebix
