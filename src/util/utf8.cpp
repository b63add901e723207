/*
 * Converts between code points and UTF-8: append_utf8 writes a whole character at once, while
 * Utf8Decoder gathers one over several feed calls. Between calls the decoder keeps the partial
 * value, the number of bytes still due and the smallest value allowed for that length. While a
 * sequence is pending, code_point returns the unfinished value.
 */
#include "util/utf8.hpp"

namespace plebix {

void append_utf8(std::string& out, char32_t code_point) {
    if ((code_point >= 0xD800 && code_point <= 0xDFFF) || code_point > 0x10FFFF) code_point = 0xFFFD;
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        // U+20AC becomes 0xE2 0x82 0xAC: the top 4 bits, then two groups of 6.
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

Utf8Decoder::Result Utf8Decoder::feed(std::uint8_t byte) {
    if ((byte & 0xC0) == 0x80) {
        if (remaining_ == 0) return Result::invalid;
        code_point_ = (code_point_ << 6) | (byte & 0x3Fu);
        if (--remaining_ > 0) return Result::pending;
        // Can be judged only once all bits are in: 0xC0 0x80 decodes to 0, below the 0x80 that two
        // bytes must reach, so it is invalid.
        const bool valid =
            code_point_ >= minimum_ && code_point_ <= 0x10FFFF && !(code_point_ >= 0xD800 && code_point_ <= 0xDFFF);
        return valid ? Result::complete : Result::invalid;
    }
    // A sequence still open is given up here without a result of its own; the new byte is then
    // judged by itself.
    remaining_ = 0;
    if (byte < 0x80) {
        code_point_ = byte;
        return Result::complete;
    }
    if ((byte & 0xE0) == 0xC0) {
        code_point_ = byte & 0x1Fu;
        minimum_ = 0x80;
        remaining_ = 1;
    } else if ((byte & 0xF0) == 0xE0) {
        code_point_ = byte & 0x0Fu;
        minimum_ = 0x800;
        remaining_ = 2;
    } else if ((byte & 0xF8) == 0xF0) {
        // Leads 0xF5 to 0xF7 get through here and fail at their last byte: 0xF5 alone already
        // stands for 0x140000, past 0x10FFFF.
        code_point_ = byte & 0x07u;
        minimum_ = 0x10000;
        remaining_ = 3;
    } else {
        return Result::invalid;
    }
    return Result::pending;
}

}  // namespace plebix
