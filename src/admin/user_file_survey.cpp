#include "admin/user_file_survey.hpp"

#include <array>
#include <cstring>

#include "admin/caller_table.hpp"
#include "admin/caller_units.hpp"
#include "admin/record_alignment.hpp"

namespace plebix {
namespace {

// How many units ahead of the one being judged its caller's place in the table is loaded
// into the cache: a table of a million callers is far larger than the cache, and loads
// that overlap take a fraction of the time of loads waited for one at a time.
constexpr std::size_t kLookAhead = 16;

std::string same_caller_line(const CallerUnit& unit, std::int64_t first) {
    return unit_label(unit) + (unit.count == 1 ? " is" : " are") + " the same caller as record " +
           std::to_string(first + 1);
}

// The bytes of the file that hold data, and so the most records that can be callers.
std::uint64_t data_bytes(const SharedFile& file) {
    std::uint64_t total = 0;
    for (std::uint64_t at = 0; at < file.size();) {
        const SharedFile::DataStretch data = file.next_data(at);
        total += data.end - data.start;
        if (data.end <= at) break;
        at = data.end;
    }
    return total;
}

class Surveyor {
public:
    Surveyor(const SharedFile& users, const DataSnapshot& snapshot, UserFileSurvey& survey)
        : users_(users), rules_(snapshot), alignment_(users), survey_(survey) {
        callers_.reserve(static_cast<std::size_t>(data_bytes(users) / kUserRecordSize));
    }

    // Units are judged in order, kLookAhead behind the one taken.
    void take(const CallerUnit& unit) {
        if (waiting_ == kLookAhead) judge(ring_[next_]);
        Waiting& slot = ring_[next_];
        slot.unit.first = unit.first;
        slot.unit.count = unit.count;
        std::memcpy(slot.unit.image.data(), unit.image.data(), kUserRecordSize);
        slot.hash = caller_hash(unit.image);
        callers_.prefetch(slot.hash);
        next_ = (next_ + 1) % kLookAhead;
        if (waiting_ < kLookAhead) ++waiting_;
    }

    FileStatus finish() {
        for (std::size_t left = waiting_; left > 0; --left) judge(ring_[(next_ + kLookAhead - left) % kLookAhead]);
        waiting_ = 0;
        survey_.misalignment = alignment_.finding();
        return failed_;
    }

private:
    struct Waiting {
        CallerUnit unit;
        std::uint64_t hash = 0;
    };

    void judge(const Waiting& waiting) {
        const CallerUnit& unit = waiting.unit;
        if (!failed_.ok()) return;
        if (FileStatus seen = alignment_.see(unit); !seen.ok()) failed_ = std::move(seen);
        rules_.sort_votes(unit.image, unit.count, survey_.tally,
                          [&](int slot, std::int16_t vote, const std::string& why) {
                              survey_.faulty_votes += unit.count;
                              survey_.vote_lines.add(unit_label(unit) + ": vote " + std::to_string(vote) +
                                                     " for slot " + std::to_string(slot) + ": " + why);
                          });
        const auto is_same = [&](std::int64_t first) {
            FileStatus read = users_.read_at(user_position(first), earlier_);
            if (!read.ok()) {
                failed_ = std::move(read);
                return true;
            }
            return same_caller_images(earlier_, unit.image);
        };
        if (const auto first = callers_.find_or_add(waiting.hash, unit.first, is_same)) {
            survey_.duplicate_lines.add(same_caller_line(unit, *first));
        } else if (unit.count > 1) {
            // The first record of a run is its caller's first; the rest are that caller again.
            CallerUnit rest = unit;
            ++rest.first;
            --rest.count;
            survey_.duplicate_lines.add(same_caller_line(rest, unit.first));
        }
    }

    const SharedFile& users_;
    const VoteRules rules_;
    FirstRecords callers_;
    AlignmentWatch alignment_;
    UserFileSurvey& survey_;
    FileStatus failed_;
    UserImage earlier_{};
    std::array<Waiting, kLookAhead> ring_{};
    std::size_t next_ = 0;     // where the next unit taken goes
    std::size_t waiting_ = 0;  // units taken and not yet judged, the oldest at next_ - waiting_
};

}  // namespace

FileStatus survey_user_file(const SharedFile& users, const DataSnapshot& snapshot, UserFileSurvey& survey) {
    Surveyor surveyor(users, snapshot, survey);
    if (FileStatus read = each_caller_unit(users, [&surveyor](const CallerUnit& unit) { surveyor.take(unit); });
        !read.ok())
        return read;
    return surveyor.finish();
}

}  // namespace plebix
