#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "door/line_stage.hpp"

namespace plebix {

// The telnet protocol on the caller's line, for a door that talks to the caller's socket
// itself.
//
// At construction the door asks for what a character-at-a-time door needs: it echoes
// (WILL ECHO), no go-ahead both ways (WILL SGA, DO SGA) and 8-bit data both ways (WILL
// BINARY, DO BINARY). Negotiation follows RFC 1143, so no exchange can loop: a request is
// answered only when it changes an option's state, and an option the door does not take
// is refused once. Commands (IAC and what follows) and subnegotiations (IAC SB ... IAC SE)
// never reach the door, wherever the reads split them; IAC IAC is one 0xFF.
//
// Enter arrives as CR NUL or CR LF from most clients and as a lone CR from some: each is
// read as one CR. Output has every 0xFF doubled; until the caller's side takes binary, a
// CR goes out as CR NUL, as a telnet line in text mode needs.
class TelnetLine final : public LineStage {
public:
    // The option codes the door negotiates.
    static constexpr std::uint8_t kBinary = 0;
    static constexpr std::uint8_t kEcho = 1;
    static constexpr std::uint8_t kSuppressGoAhead = 3;

    explicit TelnetLine(CallerLine& below);

    void send(std::uint8_t byte) override;
    // The runs between the bytes telnet changes (0xFF, and CR until binary) go below
    // whole.
    void send(std::span<const std::uint8_t> bytes) override;
    bool byte_waiting() override;
    std::uint8_t receive() override;

    // Whether the door's side of the option (its WILL) is on.
    bool door_option_on(std::uint8_t option) const { return door_side_[option] == Option::yes; }

private:
    // RFC 1143's states for one side of one option. The door only ever asks for an option
    // to be turned on, and does so once, so the "want no" states and the queue bit of the
    // full method never arise.
    enum class Option : std::uint8_t { no, yes, want_yes };
    enum class State : std::uint8_t { data, after_cr, command, option, subnegotiation, subnegotiation_command };

    void take(std::uint8_t byte);
    void negotiate(std::uint8_t verb, std::uint8_t option);
    // One side's answer to "on" (WILL/DO) or "off" (WONT/DONT) from the caller; sends the
    // verb that agrees or refuses when the state changes.
    void answer(Option& side, bool accepted, bool asked_on, std::uint8_t yes_verb, std::uint8_t no_verb,
                std::uint8_t option);
    void ask(Option& side, std::uint8_t verb, std::uint8_t option);
    void send_command(std::uint8_t verb, std::uint8_t option);

    std::array<Option, 256> door_side_{};
    std::array<Option, 256> caller_side_{};
    State state_ = State::data;
    std::uint8_t verb_ = 0;
    std::optional<std::uint8_t> ready_;
};

}  // namespace plebix
