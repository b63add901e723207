#include "term/output.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "term/color_sequences.hpp"
#include "util/byte_span.hpp"
#include "util/dos_name.hpp"
#include "util/file_blocks.hpp"

namespace plebix {
namespace {

// Bytes of a screen file sent between two runs of the watchdog.
constexpr std::size_t kWatchedBlock = 4096;

std::string format_text(const char* format, std::va_list args) {
    std::va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

}  // namespace

Output::Output(Console& console, DoorHooks& hooks) : console_(console), hooks_(hooks), ansi_(console, colors_) {}

void Output::send_char(std::uint8_t c) {
    ansi_.ansi_feed(c);
    if (line_ == nullptr) return;
    line_->send(c);
    if (line_->backlogged()) hooks_.door_watchdog();
}

int Output::send_char_nowait(std::uint8_t c) {
    ansi_.ansi_feed(c);
    if (line_ == nullptr) return 0;
    if (line_->backlogged()) return kNotAccepted;
    line_->send(c);
    return 0;
}

void Output::send_bytes(std::span<const std::uint8_t> bytes) {
    if (line_ == nullptr) {
        ansi_.ansi_feed(bytes);
        return;
    }
    // A block at a time, so that a line that fell behind gets the watchdog (which lets it
    // catch up) before much more is queued, as byte by byte.
    while (!bytes.empty()) {
        const std::span<const std::uint8_t> block = bytes.first(std::min(bytes.size(), kWatchedBlock));
        ansi_.ansi_feed(block);
        line_->send(block);
        bytes = bytes.subspan(block.size());
        if (line_->backlogged()) hooks_.door_watchdog();
    }
}

void Output::send_string(std::string_view text) {
    send_bytes(byte_span(text));
    hooks_.door_watchdog();
}

void Output::door_printf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::string text = format_text(format, args);
    va_end(args);
    send_string(text);
    hooks_.door_watchdog();
}

void Output::door_printf_centered(int row, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::string text = format_text(format, args);
    va_end(args);
    // Texts of 82 characters or more would give a negative column, which no terminal
    // reads as one; they start at column 0 like those of 80 and 81, which ANSI takes as 1.
    goto_xy(std::max(0, 40 - static_cast<int>(text.size() / 2)), row);
    send_string(text);
    hooks_.door_watchdog();
}

void Output::set_color(PcColor fg, PcBackground bg) {
    colors_.foreground = static_cast<std::int16_t>(fg);
    colors_.background = static_cast<std::int16_t>(bg);
    if (code(fg) >= 0 && code(fg) <= 15) send_string(foreground_sequence(code(fg)));
    if (code(bg) >= 8 && code(bg) <= 15) send_string(background_sequence(code(bg) - 8));
    hooks_.door_watchdog();
}

void Output::goto_xy(int column, int row) { door_printf("\x1B[%d;%dH", row, column); }

// ANSI-BBS terminals home the cursor on ESC [ 2 J; xterm-like ones keep it where it was,
// so the home is sent as well and every screen starts at the top left.
void Output::clear_screen() {
    send_string("\x1B[2J\x1B[H");
    hooks_.door_watchdog();
}

void Output::clear_eol() {
    send_string("\x1B[K");
    hooks_.door_watchdog();
}

void Output::show_ansi_file(const std::string& path) {
    // A block at a time with the watchdog between, so a hang-up, a signal or the time
    // limit ends the run in the middle of a long file, not after its last byte.
    bool first = true;
    for_each_screen_block(path, [&](std::span<const std::uint8_t> bytes) {
        while (!bytes.empty()) {
            if (!first) hooks_.door_watchdog();
            first = false;
            const std::span<const std::uint8_t> block = bytes.first(std::min(bytes.size(), kWatchedBlock));
            send_bytes(block);
            bytes = bytes.subspan(block.size());
        }
    });
    hooks_.door_watchdog();
}

bool Output::for_each_screen_block(const std::string& path,
                                   const std::function<void(std::span<const std::uint8_t>)>& take) {
    FileBlocks file(resolve_dos_path(path));
    if (!file.is_open()) {
        door_printf("File:  %s was not found.  Please inform Sysop.\n\r", path.c_str());
        return false;
    }
    for (std::span<const std::uint8_t> block = file.next(); !block.empty(); block = file.next()) take(block);
    return true;
}

}  // namespace plebix
