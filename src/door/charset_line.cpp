#include "door/charset_line.hpp"

#include <algorithm>
#include <cassert>

#include "util/cp437.hpp"

namespace plebix {
namespace {

constexpr std::uint8_t kFirstHighByte = 0x80;
constexpr std::uint8_t kNotInCp437 = '?';

// The UTF-8 of the glyph of every CP437 byte from 0x80 on, made once: the output of a
// screen file costs a table look-up per byte.
struct HighGlyphs {
    HighGlyphs() {
        for (int byte = kFirstHighByte; byte <= 0xFF; ++byte) {
            append_utf8(utf8[byte - kFirstHighByte], cp437_to_unicode(static_cast<std::uint8_t>(byte)));
        }
    }
    std::array<std::string, 128> utf8;
};

const std::string& utf8_of_high_byte(std::uint8_t byte) {
    static const HighGlyphs glyphs;
    return glyphs.utf8[byte - kFirstHighByte];
}

}  // namespace

CharsetLine::CharsetLine(CallerLine& below, CallerCharset charset) : LineStage(below), charset_(charset) {
    assert(charset != CallerCharset::automatic);
}

void CharsetLine::send(std::uint8_t byte) {
    if (charset_ != CallerCharset::utf8 || byte < kFirstHighByte) {
        below().send(byte);
        return;
    }
    for (const char c : utf8_of_high_byte(byte)) below().send(static_cast<std::uint8_t>(c));
}

void CharsetLine::send(std::span<const std::uint8_t> bytes) {
    if (charset_ != CallerCharset::utf8) {
        below().send(bytes);
        return;
    }
    while (!bytes.empty()) {
        const auto high = std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b >= kFirstHighByte; });
        const auto plain = static_cast<std::size_t>(high - bytes.begin());
        if (plain > 0) below().send(bytes.first(plain));
        if (plain == bytes.size()) return;
        send(bytes[plain]);
        bytes = bytes.subspan(plain + 1);
    }
}

bool CharsetLine::byte_waiting() {
    while (!ready_) {
        const std::optional<std::uint8_t> byte = next_below();
        if (!byte) break;
        take(*byte);
    }
    return ready_.has_value();
}

std::uint8_t CharsetLine::receive() {
    const std::uint8_t byte = *ready_;
    ready_.reset();
    return byte;
}

void CharsetLine::set_charset(CallerCharset charset) {
    assert(charset != CallerCharset::automatic);
    charset_ = charset;
    decoder_.reset();
}

void CharsetLine::put_back(std::string_view bytes) {
    put_back_.insert(put_back_.begin(), bytes.begin(), bytes.end());
}

std::optional<std::uint8_t> CharsetLine::next_below() {
    if (!put_back_.empty()) {
        const std::uint8_t byte = put_back_.front();
        put_back_.pop_front();
        return byte;
    }
    if (!below().byte_waiting()) return std::nullopt;
    return below().receive();
}

void CharsetLine::take(std::uint8_t byte) {
    if (!decodes_input()) {
        ready_ = byte;
        return;
    }
    if (decoder_.feed(byte) != Utf8Decoder::Result::complete) return;
    const char32_t code_point = decoder_.code_point();
    if (code_point < kFirstHighByte) {
        ready_ = static_cast<std::uint8_t>(code_point);
        return;
    }
    const std::optional<std::uint8_t> cp437 = unicode_to_cp437(code_point);
    ready_ = cp437 && *cp437 >= kFirstHighByte ? *cp437 : kNotInCp437;
}

}  // namespace plebix
