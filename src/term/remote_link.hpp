#pragma once

#include <cstdint>
#include <span>

namespace plebix {

// The caller's line as terminal I/O sees it. Absent in local mode.
class RemoteLink {
public:
    virtual ~RemoteLink() = default;
    // Queues one byte for the caller, unchanged.
    virtual void send(std::uint8_t byte) = 0;
    // Queues the bytes in order, unchanged, as that many send(byte) calls would. Lines
    // that keep a buffer take them in one append.
    virtual void send(std::span<const std::uint8_t> bytes) {
        for (const std::uint8_t byte : bytes) send(byte);
    }
    // More is queued than a line that keeps up ever holds: the sender must let the line
    // catch up before it queues much more. A line that writes at once never is.
    virtual bool backlogged() const { return false; }
    virtual bool byte_waiting() = 0;
    // REQUIRES: byte_waiting().
    virtual std::uint8_t receive() = 0;
};

}  // namespace plebix
