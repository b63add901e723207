#include "admin/user_file_survey.hpp"

#include "admin/caller_table.hpp"
#include "admin/caller_units.hpp"
#include "admin/record_alignment.hpp"

namespace plebix {
namespace {

std::string same_caller_line(const CallerUnit& unit, std::int64_t first) {
    return unit_label(unit) + (unit.count == 1 ? " is" : " are") + " the same caller as record " +
           std::to_string(first + 1);
}

}  // namespace

FileStatus survey_user_file(const SharedFile& users, const DataSnapshot& snapshot, UserFileSurvey& survey) {
    const VoteRules rules(snapshot);
    FirstRecords callers;
    AlignmentWatch alignment(users);
    FileStatus failed;
    UserImage earlier{};
    const auto visit = [&](const CallerUnit& unit) {
        if (!failed.ok()) return;
        if (FileStatus seen = alignment.see(unit); !seen.ok()) failed = std::move(seen);
        rules.sort_votes(unit.image, unit.count, survey.tally, [&](int slot, std::int16_t vote, const std::string& why) {
            survey.faulty_votes += unit.count;
            survey.vote_lines.add(unit_label(unit) + ": vote " + std::to_string(vote) + " for slot " +
                                  std::to_string(slot) + ": " + why);
        });
        const auto is_same = [&](std::int64_t first) {
            FileStatus read = users.read_at(user_position(first), earlier);
            if (!read.ok()) {
                failed = std::move(read);
                return true;
            }
            return same_caller_images(earlier, unit.image);
        };
        if (const auto first = callers.find_or_add(caller_hash(unit.image), unit.first, is_same)) {
            survey.duplicate_lines.add(same_caller_line(unit, *first));
        } else if (unit.count > 1) {
            // The first record of a run is its caller's first; the rest are that caller again.
            CallerUnit rest = unit;
            ++rest.first;
            --rest.count;
            survey.duplicate_lines.add(same_caller_line(rest, unit.first));
        }
    };
    if (FileStatus read = each_caller_unit(users, visit); !read.ok()) return read;
    if (!failed.ok()) return failed;
    survey.misalignment = alignment.finding();
    return {};
}

}  // namespace plebix
