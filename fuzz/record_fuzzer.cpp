// libFuzzer target for the record codecs: any bytes at all, read as a topic image and as
// a user image, must decode to texts that fit their fields, encode back over the same
// image without touching anything but a missing NUL, and decode again to the same record.
// Read as a settings header and as a slot's settings, they must decode to values the
// format has (or to no header at all), encode to an image that keeps every field as read,
// and decode again to the same settings.
// Any breach aborts, which libFuzzer reports with the input that caused it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "store/fixed_int16.hpp"
#include "store/fixed_wide_int.hpp"
#include "store/records.hpp"
#include "store/topic_settings.hpp"

namespace plebix {
namespace {

struct TextField {
    std::size_t offset;
    std::size_t size;
};

std::vector<TextField> topic_text_fields() {
    std::vector<TextField> fields = {{topic_offset::kTopicText, kTopicTextField},
                                     {topic_offset::kCreator, kCreatorField}};
    for (int k = 0; k < kMaxChoices; ++k) {
        const std::size_t choice = choice_position(k);
        fields.push_back({choice + choice_offset::kLine1, kChoiceLineField});
        fields.push_back({choice + choice_offset::kLine2, kChoiceLineField});
    }
    return fields;
}

std::vector<TextField> user_text_fields() {
    return {{user_offset::kFirstName, kNameField}, {user_offset::kLastName, kNameField}};
}

void require(bool condition) {
    if (!condition) std::abort();
}

// The input cut to N bytes, or zero-filled up to N, as a short or long file read would give.
template <std::size_t N>
std::array<std::uint8_t, N> image_from(const std::uint8_t* data, std::size_t size) {
    std::array<std::uint8_t, N> image{};
    std::copy_n(data, std::min(size, N), image.begin());
    return image;
}

void require_fits(const std::string& text, std::size_t field_size) {
    require(text.size() < field_size);
    require(text.find('\0') == std::string::npos);
}

// What encoding a decoded image back over itself must give: the image, with a NUL in the
// last byte of each text field that had none.
template <std::size_t N>
std::array<std::uint8_t, N> with_text_fields_ended(std::array<std::uint8_t, N> image,
                                                   const std::vector<TextField>& fields) {
    for (const TextField& field : fields) {
        const auto begin = image.begin() + static_cast<std::ptrdiff_t>(field.offset);
        const auto end = begin + static_cast<std::ptrdiff_t>(field.size);
        if (std::find(begin, end, std::uint8_t{0}) == end) *(end - 1) = 0;
    }
    return image;
}

void check_topic(const TopicImage& image) {
    const TopicRecord record = decode_topic(image);
    require_fits(record.topic_text, kTopicTextField);
    require_fits(record.creator, kCreatorField);
    for (const ChoiceEntry& choice : record.choices) {
        require_fits(choice.line1, kChoiceLineField);
        require_fits(choice.line2, kChoiceLineField);
    }
    require(record.defined_choices() >= 0 && record.defined_choices() <= kMaxChoices);

    TopicImage rewritten = image;
    encode_topic(record, rewritten);
    require(rewritten == with_text_fields_ended(image, topic_text_fields()));
    require(decode_topic(rewritten) == record);
    require(decode_topic(encode_topic(record)) == record);
    require(settings_guard(record) != 0);
}

void check_user(const UserImage& image) {
    const UserRecord record = decode_user(image);
    require_fits(record.first_name, kNameField);
    require_fits(record.last_name, kNameField);

    UserImage rewritten = image;
    encode_user(record, rewritten);
    require(rewritten == with_text_fields_ended(image, user_text_fields()));
    require(decode_user(rewritten) == record);
    require(decode_user(encode_user(record)) == record);
    require(same_caller(record.first_name, record.last_name, record.first_name, record.last_name));
}

bool same_bytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, std::size_t offset,
                std::size_t size) {
    return std::equal(a.begin() + static_cast<std::ptrdiff_t>(offset),
                      a.begin() + static_cast<std::ptrdiff_t>(offset + size),
                      b.begin() + static_cast<std::ptrdiff_t>(offset));
}

bool all_zero(std::span<const std::uint8_t> image, std::size_t offset, std::size_t size) {
    const auto begin = image.begin() + static_cast<std::ptrdiff_t>(offset);
    return std::all_of(begin, begin + static_cast<std::ptrdiff_t>(size), [](std::uint8_t b) { return b == 0; });
}

void check_decoded_header(const SettingsHeaderImage& image, const BoardSettings& board) {
    namespace ho = settings_header_offset;
    // Any style but full's 1 is the classic screen, as a board without the file has.
    require((board.results_style == ResultsStyle::full) == (image_int16(image, ho::kResultsStyle) == 1));

    const SettingsHeaderImage encoded = encode_settings_header(board);
    require(decode_settings_header(encoded) == board);
    // What made the header this format's, and the level, are kept as read.
    require(same_bytes(encoded, image, ho::kMagic, ho::kResultsStyle));
    require(same_bytes(encoded, image, ho::kAddTopicLevel, kInt16Size));
    require(all_zero(encoded, ho::kReserved, kSettingsHeaderReserved));
}

// Random bytes almost never carry the magic, version and record size, so the header is
// tried as read (and mostly refused) and again with those of this format put over it,
// which must decode whatever the rest holds.
void check_settings_header(SettingsHeaderImage image) {
    if (const std::optional<BoardSettings> board = decode_settings_header(image)) check_decoded_header(image, *board);
    const SettingsHeaderImage format = encode_settings_header({});
    const auto identity = static_cast<std::ptrdiff_t>(settings_header_offset::kResultsStyle);
    std::copy(format.begin(), format.begin() + identity, image.begin());
    const std::optional<BoardSettings> board = decode_settings_header(image);
    require(board.has_value());
    check_decoded_header(image, *board);
}

void check_slot_settings(const SlotSettingsImage& image) {
    namespace so = slot_settings_offset;
    const TopicSettings settings = decode_slot_settings(image);
    require_fits(settings.closed_by, kClosedByField);
    const auto rule = static_cast<std::int16_t>(settings.results_rule);
    require(rule >= 0 && rule <= 3);
    // A rule this version does not know keeps the counts to the sysop.
    const std::int16_t stored_rule = image_int16(image, so::kResultsRule);
    require(stored_rule == rule || (rule == 3 && (stored_rule < 0 || stored_rule > 3)));

    const SlotSettingsImage encoded = encode_slot_settings(settings);
    require(decode_slot_settings(encoded) == settings);
    require(same_bytes(encoded, image, so::kGuard, so::kResultsRule));
    require(same_bytes(encoded, image, so::kVoteLevel, so::kReserved16 - so::kVoteLevel));
    require(same_bytes(encoded, image, so::kOpensAt, so::kClosedBy - so::kOpensAt));
    require(same_bytes(encoded, image, so::kClosedBy, settings.closed_by.size()));
    require(all_zero(encoded, so::kClosedBy + settings.closed_by.size(), kClosedByField - settings.closed_by.size()));
    require(all_zero(encoded, so::kReserved16, kInt16Size));
    require(all_zero(encoded, so::kReserved, kSlotSettingsReserved));
}

}  // namespace
}  // namespace plebix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plebix::check_topic(plebix::image_from<plebix::kTopicRecordSize>(data, size));
    plebix::check_user(plebix::image_from<plebix::kUserRecordSize>(data, size));
    plebix::check_settings_header(plebix::image_from<plebix::kSettingsHeaderSize>(data, size));
    plebix::check_slot_settings(plebix::image_from<plebix::kSlotSettingsSize>(data, size));
    return 0;
}
