#pragma once

#include <cstdint>

namespace plebix {

// The keyboard of the local console, as PC key codes: a character code, or an extended
// key as two reads, 0 and then its scan code.
class LocalKeyboard {
public:
    virtual ~LocalKeyboard() = default;
    virtual bool key_waiting() = 0;
    // REQUIRES: key_waiting().
    virtual std::uint8_t read_key() = 0;
};

}  // namespace plebix
