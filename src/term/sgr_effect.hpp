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
    // Inline, as the parameters of the colour changes of a screen file are the commonest
    // thing the interpreter reads.
    void add(int parameter) {
        // ANSI orders the colours black, red, green, yellow, blue, magenta, cyan, white; the
        // PC puts blue at 1 and red at 4.
        static constexpr std::int16_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        if (parameter == 0) {
            intensity_ = 0;
            foreground_ = 7;
            background_ = 0;
        } else if (parameter == 1) {
            intensity_ = 8;
        } else if (parameter >= 30 && parameter <= 37) {
            foreground_ = kAnsiToPc[parameter - 30];
        } else if (parameter >= 40 && parameter <= 47) {
            background_ = kAnsiToPc[parameter - 40];
        }
    }
    void apply_to(ColorState& colors) const {
        if (foreground_) colors.foreground = *foreground_;
        if (background_) colors.background = *background_;
        if (intensity_) colors.intensity = *intensity_;
    }

private:
    std::optional<std::int16_t> foreground_;
    std::optional<std::int16_t> background_;
    std::optional<std::int16_t> intensity_;
};

}  // namespace plebix
