#pragma once

#include <cstdint>
#include <string>

namespace plebix {

// Appends the UTF-8 form of the code point. Surrogates and values past U+10FFFF, which
// have none, are written as U+FFFD.
void append_utf8(std::string& out, char32_t code_point);

// Decodes UTF-8 one byte at a time. Broken input never yields a character: overlong
// forms, surrogates, values past U+10FFFF and stray continuation bytes are invalid, and a
// sequence cut short by a new lead byte or an ASCII byte is dropped for that byte.
class Utf8Decoder {
public:
    enum class Result { pending, complete, invalid };

    // complete: code_point() holds the character just finished.
    Result feed(std::uint8_t byte);
    char32_t code_point() const { return code_point_; }
    // A multi-byte character has begun and is not finished.
    bool in_sequence() const { return remaining_ > 0; }
    void reset() { remaining_ = 0; }

private:
    char32_t code_point_ = 0;
    char32_t minimum_ = 0;  // smallest value the sequence's length may encode
    int remaining_ = 0;
};

}  // namespace plebix
