#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "door/caller_line.hpp"
#include "support/fake_line.hpp"
#include "util/byte_span.hpp"

namespace plebix::testing {

// What a stage of the caller's line sends below for the stream sent one byte at a time;
// the stream sent as two spans, split at every point, must give the same bytes.
inline std::string sent_by_both_roads(CallerLine& stage, FakeCallerLine& below, std::string_view stream) {
    below.flush_within(0);
    below.take();
    for (const char c : stream) stage.send(static_cast<std::uint8_t>(c));
    below.flush_within(0);
    const std::string by_byte = below.take();
    for (std::size_t split = 0; split <= stream.size(); ++split) {
        stage.send(byte_span(stream.substr(0, split)));
        stage.send(byte_span(stream.substr(split)));
        below.flush_within(0);
        EXPECT_EQ(below.take(), by_byte) << "split at " << split;
    }
    return by_byte;
}

}  // namespace plebix::testing
