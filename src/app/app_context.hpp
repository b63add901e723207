#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/records.hpp"
#include "store/vote_store.hpp"
#include "term/key_codes.hpp"
#include "term/output.hpp"
#include "util/door_log.hpp"

namespace plebix {

class DoorRuntime;

// The voting door's own state for the run, and the few things its dialogues ask of the
// door runtime beneath: the screens to print on, the caller's keys, the caller's name,
// whether the run is local, a pause, and taking the door down.
class AppContext {
public:
    AppContext(DoorRuntime& door, VoteStore files);

    // Both screens: text, colours, clears and screen files.
    Output& out;
    // The data files in the current directory.
    VoteStore store;
    // The caller's record as it was last read or stored.
    UserRecord current_user{};
    // The topics in use at the last rebuild; a typed topic number n is entry n - 1.
    std::vector<ActiveIdxEntry> active_idx{};
    // Builds active_idx anew from the files as they stand, as every screen that shows or
    // numbers the topics does first: other nodes add and delete topics, and topics open
    // and close by the clock, while the caller is in the door.
    void refresh_index();

    // The caller's keys, through the line editors and one-key answers of the door.
    Key get_key();
    std::string input_line(int max);
    std::int16_t input_number();
    char yes_no();

    // The caller's name as the drop file gave it.
    const std::string& caller_first_name() const;
    const std::string& caller_last_name() const;
    // The sysop at the console, no caller on a line.
    bool local_mode() const;
    // What the drop file's security level and local mode let the caller do.
    CallerRights caller_rights() const;
    void delay_ms(int milliseconds);
    // Takes the door down; the run's end is the caller's business.
    void door_exit();
    // The sysop's log of the run.
    const DoorLog& log() const;

private:
    DoorRuntime& door_;
};

}  // namespace plebix
