/*
 * Sits between the door and the line below, escaping what goes out and stripping telnet commands
 * from what comes in. Incoming bytes are pulled by byte_waiting() and fed one at a time to take(),
 * a state machine whose state survives between calls, so a command may be split anywhere. A data
 * byte lands in ready_, where receive() collects it; an option request goes through negotiate() to
 * answer(), which may write a reply below. The option states set there also decide how send()
 * treats a CR.
 */
#include "door/telnet_line.hpp"

#include <algorithm>
#include <cstring>

namespace plebix {
namespace {

constexpr std::uint8_t kIac = 255;
constexpr std::uint8_t kDont = 254;
constexpr std::uint8_t kDo = 253;
constexpr std::uint8_t kWont = 252;
constexpr std::uint8_t kWill = 251;
constexpr std::uint8_t kSb = 250;
constexpr std::uint8_t kSe = 240;
constexpr std::uint8_t kCr = '\r';
constexpr std::uint8_t kLf = '\n';
constexpr std::uint8_t kNul = 0;

bool door_takes(std::uint8_t option) {
    return option == TelnetLine::kEcho || option == TelnetLine::kSuppressGoAhead || option == TelnetLine::kBinary;
}

// The caller's terminal must not echo as well, so ECHO is the one the door keeps for itself.
bool caller_may_take(std::uint8_t option) {
    return option == TelnetLine::kSuppressGoAhead || option == TelnetLine::kBinary;
}

}  // namespace

// The requests go out during construction, so the line below must already be able to send. Each
// option is left in want_yes, which is how answer() later knows a reply from a new request.
TelnetLine::TelnetLine(CallerLine& below) : LineStage(below) {
    ask(door_side_[kEcho], kWill, kEcho);
    ask(door_side_[kSuppressGoAhead], kWill, kSuppressGoAhead);
    ask(caller_side_[kSuppressGoAhead], kDo, kSuppressGoAhead);
    ask(door_side_[kBinary], kWill, kBinary);
    ask(caller_side_[kBinary], kDo, kBinary);
}

void TelnetLine::send(std::uint8_t byte) {
    below().send(byte);
    if (byte == kIac) below().send(kIac);
    // An option still in want_yes counts as off, so CR NUL is sent until the caller has agreed to
    // binary.
    if (byte == kCr && !door_option_on(kBinary)) below().send(kNul);
}

void TelnetLine::send(std::span<const std::uint8_t> bytes) {
    // Reading it once is enough, because option states change only while input is taken, not while
    // sending.
    const bool binary = door_option_on(kBinary);
    while (!bytes.empty()) {
        const std::uint8_t* const end = bytes.data() + bytes.size();
        const std::uint8_t* special = nullptr;
        if (binary) {
            special = static_cast<const std::uint8_t*>(std::memchr(bytes.data(), kIac, bytes.size()));
            if (special == nullptr) special = end;
        } else {
            special = std::find_if(bytes.data(), end, [](std::uint8_t b) { return b == kIac || b == kCr; });
        }
        const auto run = static_cast<std::size_t>(special - bytes.data());
        if (run > 0) below().send(bytes.first(run));
        if (special == end) return;
        // The single-byte send does the escaping. For "ab", 0xFF, "c" the run is 2: "ab" goes
        // below whole, 0xFF goes out twice, and subspan(3) leaves "c" for the next round.
        send(*special);
        bytes = bytes.subspan(run + 1);
    }
}

bool TelnetLine::byte_waiting() {
    // Answers to a caller who reads none of them would pile up without end: while the line
    // is backlogged nothing more is read, so nothing more is answered, until it drains.
    for (std::size_t taken = 0; !ready_ && taken < kReadBudgetBytes && !below().backlogged() && below().byte_waiting();
         ++taken) {
        take(below().receive());
    }
    // False can also mean that the budget went on commands alone, with more input still below. The
    // loop stops once ready_ is filled, so take() never overwrites a byte not yet collected.
    return ready_.has_value();
}

std::uint8_t TelnetLine::receive() {
    // Requires that byte_waiting() has just returned true; reading an empty ready_ is undefined.
    const std::uint8_t byte = *ready_;
    ready_.reset();
    return byte;
}

void TelnetLine::take(std::uint8_t byte) {
    switch (state_) {
    // The CR was already delivered, so Enter never waits for a second byte. CR LF "x" gives CR and
    // "x"; CR "x" gives the same, as "x" falls through and is handled as data, and so does an IAC.
    case State::after_cr:
        state_ = State::data;
        if (byte == kNul || byte == kLf) return;
        [[fallthrough]];
    case State::data:
        if (byte == kIac) {
            state_ = State::command;
        } else {
            ready_ = byte;
            if (byte == kCr) state_ = State::after_cr;
        }
        return;
    case State::command:
        if (byte == kIac) {
            ready_ = kIac;
            state_ = State::data;
        } else if (byte >= kWill && byte <= kDont) {
            // The codes 251 to 254 are WILL, WONT, DO and DONT. The option code is the next byte
            // and may come in a later read, so the verb is kept until then.
            verb_ = byte;
            state_ = State::option;
        } else {
            // SB starts a subnegotiation; every other command (NOP, AYT, BRK, GA, ...)
            // asks nothing of a door and is dropped.
            state_ = byte == kSb ? State::subnegotiation : State::data;
        }
        return;
    case State::option:
        negotiate(verb_, byte);
        state_ = State::data;
        return;
    case State::subnegotiation:
        // The contents are dropped; an IAC matters because IAC SE is what ends them.
        if (byte == kIac) state_ = State::subnegotiation_command;
        return;
    case State::subnegotiation_command:
        // IAC IAC is a 0xFF of the subnegotiation's own data.
        state_ = byte == kSe ? State::data : State::subnegotiation;
        return;
    }
}

void TelnetLine::negotiate(std::uint8_t verb, std::uint8_t option) {
    switch (verb) {
    // WILL and WONT speak of the caller's side and are answered with DO or DONT; DO and DONT speak
    // of the door's side and are answered with WILL or WONT.
    case kWill: answer(caller_side_[option], caller_may_take(option), true, kDo, kDont, option); break;
    case kWont: answer(caller_side_[option], caller_may_take(option), false, kDo, kDont, option); break;
    case kDo: answer(door_side_[option], door_takes(option), true, kWill, kWont, option); break;
    case kDont: answer(door_side_[option], door_takes(option), false, kWill, kWont, option); break;
    default: break;
    }
}

void TelnetLine::answer(Option& side, bool accepted, bool asked_on, std::uint8_t yes_verb, std::uint8_t no_verb,
                        std::uint8_t option) {
    if (asked_on) {
        switch (side) {
        case Option::no:
            // A refused option stays at no: DO for option 24 sends WONT 24 and changes nothing
            // here.
            if (accepted) side = Option::yes;
            send_command(accepted ? yes_verb : no_verb, option);
            break;
        // The caller agrees to the door's own request, so nothing is sent: DO ECHO after the
        // opening WILL ECHO just turns the option on.
        case Option::want_yes: side = Option::yes; break;
        case Option::yes: break;
        }
    } else {
        switch (side) {
        case Option::yes:
            side = Option::no;
            send_command(no_verb, option);
            break;
        case Option::want_yes: side = Option::no; break;
        // Already off, so silence is the right reply; confirming it again could set two ends
        // answering each other forever.
        case Option::no: break;
        }
    }
}

void TelnetLine::ask(Option& side, std::uint8_t verb, std::uint8_t option) {
    side = Option::want_yes;
    send_command(verb, option);
}

void TelnetLine::send_command(std::uint8_t verb, std::uint8_t option) {
    // Goes straight to the line below, since this class's own send() would double the IAC and turn
    // the command into data.
    below().send(kIac);
    below().send(verb);
    below().send(option);
}

}  // namespace plebix
