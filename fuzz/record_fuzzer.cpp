// libFuzzer target for the record codecs: any bytes at all, read as a topic image and as
// a user image, must decode to texts that fit their fields, encode back over the same
// image without touching anything but a missing NUL, and decode again to the same record.
// Any breach aborts, which libFuzzer reports with the input that caused it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "store/records.hpp"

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

}  // namespace
}  // namespace plebix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plebix::check_topic(plebix::image_from<plebix::kTopicRecordSize>(data, size));
    plebix::check_user(plebix::image_from<plebix::kUserRecordSize>(data, size));
    return 0;
}
