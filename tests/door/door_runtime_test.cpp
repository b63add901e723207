#include "door/door_runtime.hpp"

#include <gtest/gtest.h>

#include "support/door_harness.hpp"
#include "util/end_of_run.hpp"

namespace plebix::testing {
namespace {

TEST(DoorStorageHooks, TheWaitingMessageGoesToTheCaller) {
    DoorHarness door;
    StorageHooks& hooks = door.runtime;
    hooks.waiting_for_file("VOTES.DAT");
    EXPECT_EQ(door.line.take(), "\n\rWaiting for file access.\n\r");
}

TEST(DoorStorageHooks, ARetrySleepsAndThenChecksTheCarrierAndTime) {
    DoorHarness door;
    StorageHooks& hooks = door.runtime;
    hooks.wait_before_retry(4);
    EXPECT_EQ(door.device.sleeps, std::vector<int>{4});

    door.device.terminated = true;
    EXPECT_THROW(hooks.wait_before_retry(8), EndOfRun);
    EXPECT_EQ(door.device.sleeps, (std::vector<int>{4, 8}));
}

}  // namespace
}  // namespace plebix::testing
