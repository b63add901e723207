#include "term/sgr_effect.hpp"

namespace plebix {
namespace {

// ANSI orders the colours black, red, green, yellow, blue, magenta, cyan, white; the PC
// puts blue at 1 and red at 4.
constexpr std::int16_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

void SgrEffect::add(int parameter) {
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

void SgrEffect::apply_to(ColorState& colors) const {
    if (foreground_) colors.foreground = *foreground_;
    if (background_) colors.background = *background_;
    if (intensity_) colors.intensity = *intensity_;
}

}  // namespace plebix
