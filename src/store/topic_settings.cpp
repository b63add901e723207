/*
 * Converts the settings header and slot records to and from fixed-size byte images, and answers
 * from the decoded values what a caller may do at a given time. Nothing here opens a file or keeps
 * state between calls. A header that does not match is refused whole, while a slot record always
 * decodes. The result of topic_phase is an input to may_see_counts, so it is worked out first.
 */
#include "store/topic_settings.hpp"

#include <algorithm>

#include "store/fixed_int16.hpp"
#include "store/fixed_wide_int.hpp"

namespace plebix {
namespace {

constexpr std::array<std::uint8_t, kSettingsMagicSize> kMagic{'P', 'L', 'B', 'X', 'E', 'X', 'T', 0x1A};

namespace so = slot_settings_offset;
namespace ho = settings_header_offset;

// FNV-1a, 32 bits: cheap, and any change to the texts it covers changes it.
void mix(std::uint32_t& hash, std::string_view text) {
    for (const char c : text) {
        // The cast matters where char is signed: byte 0xE9 would otherwise widen to 0xFFFFFFE9 and
        // flip the upper 24 bits, so one text could have different guards on different platforms.
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    hash *= 16777619u;  // a NUL after each text, so that "ab" "c" is not "a" "bc"
}

}  // namespace

bool TopicSettings::is_default() const {
    TopicSettings plain;
    // Taking over the guard makes the comparison ignore it, while every other field still counts.
    plain.guard = guard;
    return *this == plain;
}

std::optional<BoardSettings> decode_settings_header(std::span<const std::uint8_t, kSettingsHeaderSize> image) {
    if (!std::equal(kMagic.begin(), kMagic.end(), image.begin() + ho::kMagic)) return std::nullopt;
    if (image_int16(image, ho::kVersion) != kSettingsVersion) return std::nullopt;
    if (image_int16(image, ho::kRecordSize) != static_cast<std::int16_t>(kSlotSettingsSize)) return std::nullopt;
    BoardSettings board;
    // Only 1 selects full; any other number, 7 say, reads as classic and does not refuse the
    // header.
    board.results_style = image_int16(image, ho::kResultsStyle) == 1 ? ResultsStyle::full : ResultsStyle::classic;
    board.add_topic_level = image_int16(image, ho::kAddTopicLevel);
    return board;
}

SettingsHeaderImage encode_settings_header(const BoardSettings& board) {
    SettingsHeaderImage image{};
    std::copy(kMagic.begin(), kMagic.end(), image.begin() + ho::kMagic);
    patch_int16(image, ho::kVersion, kSettingsVersion);
    patch_int16(image, ho::kRecordSize, static_cast<std::int16_t>(kSlotSettingsSize));
    patch_int16(image, ho::kResultsStyle, static_cast<std::int16_t>(board.results_style));
    patch_int16(image, ho::kAddTopicLevel, board.add_topic_level);
    return image;
}

TopicSettings decode_slot_settings(std::span<const std::uint8_t, kSlotSettingsSize> image) {
    TopicSettings settings;
    settings.guard = image_uint32(image, so::kGuard);
    const std::int16_t rule = image_int16(image, so::kResultsRule);
    // The range is checked before the cast, so the enum never holds an unnamed value: 4 or -1
    // becomes sysop_only.
    settings.results_rule = rule >= 0 && rule <= 3 ? static_cast<ResultsRule>(rule) : ResultsRule::sysop_only;
    settings.vote_level = image_int16(image, so::kVoteLevel);
    settings.add_level = image_int16(image, so::kAddLevel);
    settings.opens_at = image_int64(image, so::kOpensAt);
    settings.closes_at = image_int64(image, so::kClosesAt);
    settings.closed_at = image_int64(image, so::kClosedAt);
    // The field's last byte is left out, so a name without a NUL still ends inside the field.
    const auto name = image.subspan(so::kClosedBy, kClosedByField - 1);
    settings.closed_by.assign(name.begin(), std::find(name.begin(), name.end(), std::uint8_t{0}));
    return settings;
}

SlotSettingsImage encode_slot_settings(const TopicSettings& settings) {
    SlotSettingsImage image{};
    patch_uint32(image, so::kGuard, settings.guard);
    patch_int16(image, so::kResultsRule, static_cast<std::int16_t>(settings.results_rule));
    patch_int16(image, so::kVoteLevel, settings.vote_level);
    patch_int16(image, so::kAddLevel, settings.add_level);
    patch_int64(image, so::kOpensAt, settings.opens_at);
    patch_int64(image, so::kClosesAt, settings.closes_at);
    patch_int64(image, so::kClosedAt, settings.closed_at);
    // Cutting to one byte less than the field leaves its last byte 0 from the zeroed image, so the
    // stored name always ends in a NUL.
    const std::string_view name = std::string_view(settings.closed_by).substr(0, kClosedByField - 1);
    std::copy(name.begin(), std::find(name.begin(), name.end(), '\0'), image.begin() + so::kClosedBy);
    return image;
}

// Vote counts and the choices after the first are left out, so a stored vote does not change the
// guard.
std::uint32_t settings_guard(const TopicRecord& topic) {
    std::uint32_t hash = 2166136261u;
    mix(hash, topic.topic_text);
    mix(hash, topic.creator);
    mix(hash, topic.choices[0].line1);
    mix(hash, topic.choices[0].line2);
    return hash == 0 ? 1 : hash;
}

TopicPhase topic_phase(const TopicSettings& settings, std::int64_t now) {
    // The order decides: a closing by hand wins even before opens_at. With opens_at 100 and
    // closes_at 200, 99 is not_yet_open, 100 to 199 are open and 200 is closed; a time of 0 sets
    // no limit.
    if (settings.closed_at != 0) return TopicPhase::closed;
    if (settings.opens_at != 0 && now < settings.opens_at) return TopicPhase::not_yet_open;
    if (settings.closes_at != 0 && now >= settings.closes_at) return TopicPhase::closed;
    return TopicPhase::open;
}

std::int64_t closing_time(const TopicSettings& settings) {
    // A topic closed by hand at 150 with closes_at 200 gives 150.
    return settings.closed_at != 0 ? settings.closed_at : settings.closes_at;
}

bool may_vote(const TopicSettings& settings, const CallerRights& rights) {
    return rights.sysop || rights.security_level >= settings.vote_level;
}

bool may_add_choice(const TopicSettings& settings, const CallerRights& rights) {
    return rights.sysop || rights.security_level >= settings.add_level;
}

bool may_see_counts(const TopicSettings& settings, TopicPhase phase, const CallerRights& rights, bool has_voted) {
    if (rights.sysop) return true;
    switch (settings.results_rule) {
    case ResultsRule::always: return true;
    case ResultsRule::after_vote: return has_voted || phase == TopicPhase::closed;
    case ResultsRule::after_close: return phase == TopicPhase::closed;
    case ResultsRule::sysop_only: return false;
    }
    // Reached only by a value outside the enum; the counts then stay hidden.
    return false;
}

}  // namespace plebix
