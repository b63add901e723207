#pragma once

#include <algorithm>
#include <cstdint>

#include "term/sgr_effect.hpp"

namespace plebix {

// The parameters of one open control sequence, read as they arrive so that no buffer
// holds them: any number of parameter characters costs constant memory and constant time
// per character. Kept are the first two values (all a cursor command reads) and their
// fold as select-colour parameters (all the m command needs).
//
// Parameters are decimal numbers, each closed by ";" or by the command letter. An empty
// parameter is 0; a ";" at the end adds no parameter after it. A value above 32767 reads
// as 32767.
class CsiParameters {
public:
    static constexpr int kMaxValue = 32767;

    // Starts an empty list.
    void clear() { *this = CsiParameters{}; }
    void digit(std::uint8_t d) {
        value_ = std::min(value_ * 10 + d, kMaxValue);
        has_digits_ = true;
    }
    void separator() { close_parameter(); }
    // Called once the command letter has come: closes a number that no ";" ended.
    void finish() {
        if (has_digits_) close_parameter();
    }

    // 0 when the parameter is absent or empty.
    int first() const { return first_; }
    int second() const { return second_; }
    // With no parameter at all the list reads as a single 0.
    SgrEffect colors() const {
        if (count_ > 0) return colors_;
        SgrEffect reset;
        reset.add(0);
        return reset;
    }

private:
    void close_parameter() {
        if (count_ == 0) {
            first_ = value_;
        } else if (count_ == 1) {
            second_ = value_;
        }
        count_ = std::min(count_ + 1, 2);
        colors_.add(value_);
        value_ = 0;
        has_digits_ = false;
    }

    int value_ = 0;
    bool has_digits_ = false;
    int count_ = 0;  // parameters closed, counted no further than 2
    int first_ = 0;
    int second_ = 0;
    SgrEffect colors_;
};

}  // namespace plebix
