#pragma once

#include <cstdint>
#include <span>

#include "door/caller_line.hpp"

namespace plebix {

// A stage on the caller's line between the line itself and the door above it (telnet,
// the caller's character set): it passes everything to the line below unchanged, and a
// stage overrides only the part of the road it changes. A stage that changes what is sent
// overrides both sends (see RemoteLink::send of a span for the byte-wise one). The line
// below must outlive it.
class LineLayer : public CallerLine {
public:
    explicit LineLayer(CallerLine& below) : below_(below) {}

    void send(std::uint8_t byte) override { below_.send(byte); }
    void send(std::span<const std::uint8_t> bytes) override { below_.send(bytes); }
    bool backlogged() const override { return below_.backlogged(); }
    bool byte_waiting() override { return below_.byte_waiting(); }
    std::uint8_t receive() override { return below_.receive(); }
    bool carrier_detect() override { return below_.carrier_detect(); }
    void set_line_parameters(std::uint8_t parameter_byte) override { below_.set_line_parameters(parameter_byte); }
    bool flush_within(int stall_ms) override { return below_.flush_within(stall_ms); }
    void drop_unsent() override { below_.drop_unsent(); }
    int input_fd() const override { return below_.input_fd(); }
    void deinit() override { below_.deinit(); }

protected:
    CallerLine& below() { return below_; }

private:
    CallerLine& below_;
};

}  // namespace plebix
