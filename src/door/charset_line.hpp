#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/caller_charset.hpp"
#include "door/line_stage.hpp"
#include "util/utf8.hpp"

namespace plebix {

// The caller's character set on the line: above it everything is CP437, below it what the
// caller's terminal speaks.
//
// Output to a UTF-8 caller: every byte 0x80-0xFF goes out as the UTF-8 of its CP437 glyph;
// bytes below 0x80 (text, controls and escape sequences) pass as they are. Typing from a
// UTF-8 caller: each character comes up as its CP437 byte, a character CP437 lacks (or
// whose glyph CP437 has only among its control bytes) as "?"; ASCII passes as it is, and
// broken UTF-8 is dropped. One character typed is one byte above, so lengths count
// characters.
class CharsetLine final : public LineStage {
public:
    // REQUIRES: charset is not automatic (choose it first, see charset_probe.hpp).
    CharsetLine(CallerLine& below, CallerCharset charset);

    void send(std::uint8_t byte) override;
    // Converted into one buffer and sent below whole.
    void send(std::span<const std::uint8_t> bytes) override;
    bool byte_waiting() override;
    std::uint8_t receive() override;

    // From now on the line speaks charset; bytes put back are read again as it reads them.
    void set_charset(CallerCharset charset);
    CallerCharset charset() const { return charset_; }
    // Bytes that came from below ahead of everything still to come, as the caller sent
    // them: typing that arrived while the terminal was being asked its character set.
    void put_back(std::string_view bytes);

private:
    bool decodes_input() const { return charset_ == CallerCharset::utf8 || charset_ == CallerCharset::utf8_input; }
    std::optional<std::uint8_t> next_below();
    void take(std::uint8_t byte);

    CallerCharset charset_;
    std::deque<std::uint8_t> put_back_;
    Utf8Decoder decoder_;
    std::optional<std::uint8_t> ready_;
    // The last span converted for a UTF-8 caller; kept for its capacity.
    std::vector<std::uint8_t> converted_;
};

}  // namespace plebix
