#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "store/file_calls.hpp"
#include "store/file_status.hpp"
#include "store/shared_file.hpp"

namespace plebix {

// What VOTES.DAT holds past its last whole record or past its 50th (a copy cut short, a
// tool that appended badly): bytes the door reads as no topic and, while they make the
// file no whole number of records, a reason to write nothing into it.
struct TopicFileTail {
    std::uint64_t size = 0;  // of VOTES.DAT
    std::uint64_t keep = 0;  // its whole records up to the 50th
    bool present() const { return size > keep; }
};

TopicFileTail topic_file_tail(const SharedFile& topics);

// Whether every whole record that stays reads as a topic record (in use 0 or 1): a file
// that is no board file at all (a symlink to some other file, say) is never cut.
bool kept_records_read_as_topics(const SharedFile& topics, const TopicFileTail& tail);

struct PutAside {
    FileStatus status;  // ok: done, and line says what was done
    std::string line;
};

// Puts the tail aside, with both data files held: its bytes go to a new file beside
// VOTES.DAT, named "VOTES.DAT.cut-" and the UTC time (with "-2", "-3", ... when a file of
// that name is there already; none is ever overwritten), which is synced with its
// directory; only then is VOTES.DAT cut to its whole records up to the 50th, and synced.
// A step that fails leaves VOTES.DAT as it was (the cut is undone when its sync fails)
// and no new file; were the undoing to fail as well, the new file is kept and the status
// names it. The bytes are copied a block at a time, whatever their number.
// REQUIRES: tail is topic_file_tail(topics) and present.
PutAside put_aside_topic_tail(SharedFile& topics, const TopicFileTail& tail, const std::filesystem::path& directory,
                              FileCalls& calls, std::int64_t now_seconds);

}  // namespace plebix
