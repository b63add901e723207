#pragma once

#include <cstdint>

namespace plebix {

// The caller's line as terminal I/O sees it. Absent in local mode.
class RemoteLink {
public:
    virtual ~RemoteLink() = default;
    // Queues one byte for the caller, unchanged.
    virtual void send(std::uint8_t byte) = 0;
    virtual bool byte_waiting() = 0;
    // REQUIRES: byte_waiting().
    virtual std::uint8_t receive() = 0;
};

}  // namespace plebix
