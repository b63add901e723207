#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "store/records.hpp"

namespace plebix {

// Who may see a topic's counts.
enum class ResultsRule : std::int16_t { always = 0, after_vote = 1, after_close = 2, sysop_only = 3 };
// How the results screen shows them, for the whole board.
enum class ResultsStyle : std::int16_t { classic = 0, full = 1 };

// The security level of the sysop at the console, who may do everything.
inline constexpr std::int16_t kSysopLevel = 999;

// What VOTES.EXT holds for one slot. The defaults are a topic with nothing set, which
// behaves as a topic always has.
struct TopicSettings {
    std::uint32_t guard = 0;
    ResultsRule results_rule = ResultsRule::always;
    std::int16_t vote_level = 0;
    std::int16_t add_level = 0;
    std::int64_t opens_at = 0;
    std::int64_t closes_at = 0;
    std::int64_t closed_at = 0;
    std::string closed_by;

    // Nothing set, whatever the guard.
    bool is_default() const;
    bool operator==(const TopicSettings&) const = default;
};

struct BoardSettings {
    ResultsStyle results_style = ResultsStyle::classic;
    std::int16_t add_topic_level = 0;
    bool operator==(const BoardSettings&) const = default;
};

using SettingsHeaderImage = std::array<std::uint8_t, kSettingsHeaderSize>;
using SlotSettingsImage = std::array<std::uint8_t, kSlotSettingsSize>;

// The header's fields; nothing when its magic, version or record size are not this
// format's, so the file is damaged.
std::optional<BoardSettings> decode_settings_header(std::span<const std::uint8_t, kSettingsHeaderSize> image);
SettingsHeaderImage encode_settings_header(const BoardSettings& board);

// A rule this program does not know keeps the counts to the sysop: it may be one a later
// version seals by.
TopicSettings decode_slot_settings(std::span<const std::uint8_t, kSlotSettingsSize> image);
SlotSettingsImage encode_slot_settings(const TopicSettings& settings);

// The checksum of a topic as stored (its text, creator and first choice) that a slot's
// settings carry: never 0, which is an empty record's.
std::uint32_t settings_guard(const TopicRecord& topic);

// Where a topic stands at now: before its opening time, taking votes, or closed (by hand,
// or at its closing time).
enum class TopicPhase { not_yet_open, open, closed };
TopicPhase topic_phase(const TopicSettings& settings, std::int64_t now);
// When the topic closed or will close; 0 when it has no closing time and is open.
std::int64_t closing_time(const TopicSettings& settings);

// Who is asking: the caller's security level from the drop file, and whether it is the
// sysop at the console (local mode), who is held back by no level and no seal.
struct CallerRights {
    std::int16_t security_level = kSysopLevel;
    bool sysop = true;
};

bool may_vote(const TopicSettings& settings, const CallerRights& rights);
bool may_add_choice(const TopicSettings& settings, const CallerRights& rights);
// Whether the counts may be shown to this caller, who has_voted on the topic or not.
bool may_see_counts(const TopicSettings& settings, TopicPhase phase, const CallerRights& rights, bool has_voted);

}  // namespace plebix
