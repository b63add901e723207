#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "term/ansi_interpreter.hpp"
#include "term/color_state.hpp"
#include "term/console.hpp"
#include "term/door_hooks.hpp"
#include "term/remote_link.hpp"
#include "util/pc_color.hpp"

namespace plebix {

// The one road to the caller's screen and the local one. Every byte goes through
// send_char: the local interpreter draws it first, then it goes to the caller's line
// unless there is none (local mode). Colours, cursor moves and clears are ANSI sequences
// in the same stream, so both screens get identical bytes. Every routine except
// send_char and send_char_nowait ends with the watchdog; send_char runs it only when the
// caller's line is backlogged, so that it can catch up.
class Output {
public:
    // The result of send_char_nowait for a byte the caller's line did not take.
    static constexpr int kNotAccepted = 101;
    Output(Console& console, DoorHooks& hooks);

    // The caller's line; nullptr (the default) is local mode.
    void attach_line(RemoteLink* line) { line_ = line; }
    RemoteLink* line() const { return line_; }

    void send_char(std::uint8_t c);
    // Layer interface; a progress mark that may be skipped when the caller falls behind
    // could use it. The console draws c in any case; the caller's line takes it unless
    // it is backlogged, and then, instead of waiting for the line to catch up, the byte
    // is not sent. 0 when it was taken (always in local mode), else kNotAccepted.
    int send_char_nowait(std::uint8_t c);
    // The bytes as that many send_char calls would send them, a run at a time.
    void send_bytes(std::span<const std::uint8_t> bytes);
    void send_string(std::string_view text);
    void door_printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The text starts at column 40 - length / 2 of the row, 0 at the least.
    void door_printf_centered(int row, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // fg 0-15 and bg 8-15 are the PC colour codes; a half outside its range sends nothing
    // but is still stored in the colour state.
    void set_color(PcColor fg, PcBackground bg);
    void goto_xy(int column, int row);
    void clear_screen();
    void clear_eol();

    // Sends the file's bytes unchanged, whatever its size, with the watchdog between blocks
    // of them. A file that cannot be read gets the line of for_each_screen_block instead;
    // an empty one sends nothing.
    void show_ansi_file(const std::string& path);
    // Hands a screen file, its name matched without regard to case, to take a block at a
    // time in order, for the routines that send one: memory stays bounded whatever the
    // file's size. False when it cannot be opened, and the caller has then been told so
    // with the not-found line. A read that fails part way ends the file there.
    bool for_each_screen_block(const std::string& path, const std::function<void(std::span<const std::uint8_t>)>& take);

    ColorState& color_state() { return colors_; }
    Console& console() { return console_; }
    // The runtime's checks and delays, for the routines built on top of these.
    DoorHooks& hooks() { return hooks_; }

private:
    Console& console_;
    DoorHooks& hooks_;
    ColorState colors_;
    AnsiInterpreter ansi_;
    RemoteLink* line_ = nullptr;
};

}  // namespace plebix
