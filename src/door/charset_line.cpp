#include "door/charset_line.hpp"

#include <algorithm>
#include <cassert>

#include "util/cp437.hpp"

namespace plebix {
namespace {

constexpr std::uint8_t kFirstHighByte = 0x80;
constexpr std::uint8_t kNotInCp437 = '?';
constexpr std::size_t kLongestGlyph = 3;

// The UTF-8 of the glyph of every CP437 byte from 0x80 on (all in the BMP, so three bytes
// at most), made once: the output of a screen file costs a table look-up per byte.
struct HighGlyph {
    std::array<std::uint8_t, 3> bytes{};
    std::uint8_t length = 0;
};

struct HighGlyphs {
    HighGlyphs() {
        for (int byte = kFirstHighByte; byte <= 0xFF; ++byte) {
            std::string utf8;
            append_utf8(utf8, cp437_to_unicode(static_cast<std::uint8_t>(byte)));
            HighGlyph& glyph = glyphs[byte - kFirstHighByte];
            assert(utf8.size() <= glyph.bytes.size());
            std::copy(utf8.begin(), utf8.end(), glyph.bytes.begin());
            glyph.length = static_cast<std::uint8_t>(utf8.size());
        }
    }
    std::array<HighGlyph, 128> glyphs;
};

const HighGlyphs& high_glyphs() {
    static const HighGlyphs table;
    return table;
}

const HighGlyph& utf8_of_high_byte(const HighGlyphs& table, std::uint8_t byte) {
    return table.glyphs[byte - kFirstHighByte];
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
    const HighGlyph& glyph = utf8_of_high_byte(high_glyphs(), byte);
    below().send(std::span(glyph.bytes).first(glyph.length));
}

void CharsetLine::send(std::span<const std::uint8_t> bytes) {
    if (charset_ != CallerCharset::utf8) {
        below().send(bytes);
        return;
    }
    // The whole span converted into one buffer and sent below at once. Every glyph is
    // written as three bytes and the next one goes where its own length ends, which
    // costs no copy of a varying length.
    converted_.resize(bytes.size() * kLongestGlyph);
    const HighGlyphs& table = high_glyphs();
    std::uint8_t* out = converted_.data();
    for (const std::uint8_t byte : bytes) {
        if (byte < kFirstHighByte) {
            *out++ = byte;
        } else {
            const HighGlyph& glyph = utf8_of_high_byte(table, byte);
            out[0] = glyph.bytes[0];
            out[1] = glyph.bytes[1];
            out[2] = glyph.bytes[2];
            out += glyph.length;
        }
    }
    below().send(std::span<const std::uint8_t>(converted_.data(), out));
}

bool CharsetLine::byte_waiting() {
    for (std::size_t taken = 0; !ready_ && taken < kReadBudgetBytes; ++taken) {
        const std::optional<std::uint8_t> byte = next_below();
        if (!byte) break;
        take(*byte);
    }
    return ready_.has_value();
}

std::uint8_t CharsetLine::receive() {
    // Call only after byte_waiting() has returned true, since that is what fills ready_.
    const std::uint8_t byte = *ready_;
    ready_.reset();
    return byte;
}

void CharsetLine::set_charset(CallerCharset charset) {
    assert(charset != CallerCharset::automatic);
    charset_ = charset;
    // Keeps the start of a character read under the old charset from joining bytes read under the
    // new one.
    decoder_.reset();
}

void CharsetLine::put_back(std::string_view bytes) { put_back_.insert(put_back_.begin(), bytes.begin(), bytes.end()); }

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
    // U+263A is in CP437 only as 0x01, so it becomes '?' and does not reach the door as a control
    // byte.
    ready_ = cp437 && *cp437 >= kFirstHighByte ? *cp437 : kNotInCp437;
}

}  // namespace plebix
