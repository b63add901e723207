#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "door/caller_line.hpp"

namespace plebix {

// The most bytes from below a stage takes in one byte_waiting() while they give it nothing
// to hand up (telnet commands, broken UTF-8). A flood of them then costs CPU, but every
// wait for a key comes back to the door's checks (signals, carrier, the time limit)
// between passes.
inline constexpr std::size_t kReadBudgetBytes = 64 * 1024;

// A stage of the caller's line (see line_stack.hpp): it sits on the line below and passes
// everything down unchanged, and a stage overrides only the part of the road it changes.
//
// Bytes for the caller come by two roads, one byte or a span. A span goes through
// send(byte) one byte at a time unless the stage overrides send(span) too, so a stage that
// changes bytes sees every one of them whichever road they take. A stage that leaves the
// output alone says so by deriving from InputStage, and spans then pass it whole. The line
// below must outlive the stage.
class LineStage : public CallerLine {
public:
    explicit LineStage(CallerLine& below) : below_(below) {}

    void send(std::uint8_t byte) override { below_.send(byte); }
    void send(std::span<const std::uint8_t> bytes) override { RemoteLink::send(bytes); }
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

// A stage that changes only what the caller sends: both output roads go below as they
// came, spans whole, and no stage built on it can change that.
class InputStage : public LineStage {
public:
    using LineStage::LineStage;

    void send(std::uint8_t byte) final { below().send(byte); }
    void send(std::span<const std::uint8_t> bytes) final { below().send(bytes); }
};

}  // namespace plebix
