/*
 * Pins the byte layout of topic and user records, and the rules for comparing caller names,
 * against numbers and bytes written out by hand. Most layout tests start from an image filled with
 * one marker byte, let the codec read or write it, and compare with an expected image built by
 * place(). A marker that turns up in a decoded text, or is missing from an encoded image, shows an
 * access outside the field's own bytes. Later tests cover texts that are too long or lack a NUL,
 * random images, and extreme numbers.
 */
#include "store/records.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plebix {
namespace {

using namespace std::literals;

// The offsets below are written out as numbers on purpose: they are the file format, and
// a slip in the header's constants must show here rather than be repeated.

template <std::size_t N>
std::array<std::uint8_t, N> filled(std::uint8_t byte) {
    std::array<std::uint8_t, N> image;
    image.fill(byte);
    return image;
}

// Puts bytes into an image as a hand-made file would hold them.
template <std::size_t N>
void place(std::array<std::uint8_t, N>& image, std::size_t offset, std::string_view bytes) {
    // ASSERT_LE needs a function returning void, and on failure it leaves only place(); the
    // calling test runs on with the bytes not placed.
    ASSERT_LE(offset + bytes.size(), N);
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
}

template <std::size_t N>
::testing::AssertionResult same_bytes(const std::array<std::uint8_t, N>& actual,
                                      const std::array<std::uint8_t, N>& expected) {
    // Reports just the first differing offset, which can be looked up directly among the offsets
    // in these tests. Both images have the same N, so mismatch cannot run past the end of
    // expected.
    const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin());
    if (a == actual.end()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "first difference at offset " << (a - actual.begin()) << ": byte "
                                         << int{*a} << " where " << int{*e} << " was expected";
}

std::string letters(char letter, std::size_t count) { return std::string(count, letter); }

// A choice's votes as two hand-picked bytes: low byte k + 1, high byte 0x70 + k, which
// goes negative from choice 16 on.
std::string choice_vote_bytes(int k) { return {static_cast<char>(k + 1), static_cast<char>(0x70 + k)}; }
std::int16_t choice_vote_value(int k) {
    // Builds the number by arithmetic, independently of the codec's own byte handling. Choice 0
    // gives 0x7001 = 28673; choice 16 gives 0x8011 = 32785, which is over 0x7FFF and becomes 32785
    // - 65536 = -32751.
    const int value = (0x70 + k) * 256 + (k + 1);
    return static_cast<std::int16_t>(value >= 0x8000 ? value - 0x10000 : value);
}

TEST(DecodeTopic, ReadsEveryFieldAtItsOffset) {
    // With 'Z' as filler, a text read past its NUL or from the wrong offset would show letters
    // that were never placed.
    TopicImage image = filled<kTopicRecordSize>('Z');
    place(image, 0, "\x01\x02"sv);
    // The sv suffix keeps the written-out \0 as part of the view; a plain literal turned into a
    // string_view would stop before it.
    place(image, 2, "Is it?\0"sv);
    place(image, 68, "\x03\x00"sv);
    place(image, 70, "\x34\x12"sv);
    place(image, 72, "\xFE\xFF"sv);
    place(image, 74, "Ann Bee\0"sv);
    // A choice takes 132 bytes: two lines of 65 and a 2-byte count. Choice 0 therefore has its
    // lines at 109 and 174 and its count at 239, and choice 1 starts at 241.
    for (int k = 0; k < 25; ++k) {
        place(image, 109 + 132 * k, "first " + std::string(1, static_cast<char>('a' + k)) + '\0');
        place(image, 109 + 132 * k + 65, "second " + std::to_string(k) + '\0');
        place(image, 239 + 132 * k, choice_vote_bytes(k));
    }

    const TopicRecord record = decode_topic(image);

    EXPECT_EQ(record.in_use, 0x0201);
    EXPECT_EQ(record.topic_text, "Is it?");
    EXPECT_EQ(record.choice_count, 3);
    EXPECT_EQ(record.total_votes, 0x1234);
    EXPECT_EQ(record.allow_add, -2);
    EXPECT_EQ(record.creator, "Ann Bee");
    for (int k = 0; k < 25; ++k) {
        EXPECT_EQ(record.choices[k].line1, "first " + std::string(1, static_cast<char>('a' + k))) << k;
        EXPECT_EQ(record.choices[k].line2, "second " + std::to_string(k)) << k;
        EXPECT_EQ(record.choices[k].votes, choice_vote_value(k)) << k;
    }
}

TEST(DecodeUser, ReadsEveryFieldAtItsOffset) {
    UserImage image = filled<kUserRecordSize>('Z');
    place(image, 0, "Jane\0"sv);
    place(image, 36, "Doe\0"sv);
    for (int s = 0; s < 50; ++s) {
        // The braces make a string of exactly these two bytes, low byte first. Slot 1 holds 01 41
        // and must decode to 0x4101; each slot has its own value, so a shifted index cannot pass.
        place(image, 72 + 2 * s, std::string{static_cast<char>(s), static_cast<char>(0x40 + s)});
    }

    const UserRecord record = decode_user(image);

    EXPECT_EQ(record.first_name, "Jane");
    EXPECT_EQ(record.last_name, "Doe");
    for (int s = 0; s < 50; ++s) EXPECT_EQ(record.vote[s], (0x40 + s) * 256 + s) << "slot " << s;
}

// The input for the encoding tests. Its numbers differ from field to field, total_votes is
// negative, and the second line is empty for even choices, so that both a bare NUL and a real text
// get written there.
TopicRecord sample_topic() {
    TopicRecord record;
    record.in_use = 1;
    record.topic_text = "Why?";
    record.choice_count = 25;
    record.total_votes = -2;
    record.allow_add = 0x0102;
    record.creator = "Ann Bee";
    for (int k = 0; k < 25; ++k) {
        record.choices[k].line1 = "L" + std::string(1, static_cast<char>('a' + k));
        record.choices[k].line2 = k % 2 == 0 ? "" : "M" + std::to_string(k);
        record.choices[k].votes = choice_vote_value(k);
    }
    return record;
}

TEST(EncodeTopic, PutsEachFieldAtItsOffsetAndNothingElse) {
    // The two-argument form writes into an existing image. The 0xEE bytes behind each NUL have to
    // survive, so an encoder that pads its fields with zeros would fail here.
    TopicImage image = filled<kTopicRecordSize>(0xEE);
    encode_topic(sample_topic(), image);

    TopicImage expected = filled<kTopicRecordSize>(0xEE);
    place(expected, 0, "\x01\x00"sv);
    place(expected, 2, "Why?\0"sv);
    place(expected, 68, "\x19\x00"sv);
    place(expected, 70, "\xFE\xFF"sv);
    place(expected, 72, "\x02\x01"sv);
    place(expected, 74, "Ann Bee\0"sv);
    for (int k = 0; k < 25; ++k) {
        place(expected, 109 + 132 * k, "L" + std::string(1, static_cast<char>('a' + k)) + '\0');
        // Both arms of the conditional become std::string, so + '\0' appends a NUL character. For
        // choice 0 that is the single byte at 174; the other 64 bytes of the line stay 0xEE.
        place(expected, 109 + 132 * k + 65, (k % 2 == 0 ? "" : "M" + std::to_string(k)) + '\0');
        place(expected, 239 + 132 * k, choice_vote_bytes(k));
    }
    EXPECT_TRUE(same_bytes(image, expected));
}

TEST(EncodeTopic, ChoiceVotesLieAtTheOddOffsets) {
    const TopicImage image = encode_topic(sample_topic());
    for (int k = 0; k < 25; ++k) {
        const std::size_t offset = 239 + 132 * static_cast<std::size_t>(k);
        // 239 is odd and 132 is even, so no choice's count is aligned for a 16-bit access; it has
        // to be moved byte by byte.
        ASSERT_EQ(offset % 2, 1u);
        EXPECT_EQ(image[offset], k + 1) << "choice " << k;
        EXPECT_EQ(image[offset + 1], 0x70 + k) << "choice " << k;
    }
}

TEST(EncodeTopic, TheNewImageFormIsZeroWhereNoFieldWrites) {
    TopicImage expected = filled<kTopicRecordSize>(0);
    // The one-argument form must give the same result as encoding over an image of zeros. A
    // default record must come out as zeros throughout, which the fixture's free topics also
    // depend on.
    encode_topic(sample_topic(), expected);
    EXPECT_TRUE(same_bytes(encode_topic(sample_topic()), expected));
    EXPECT_TRUE(same_bytes(encode_topic(TopicRecord{}), filled<kTopicRecordSize>(0)));
}

TEST(EncodeUser, PutsEachFieldAtItsOffsetAndNothingElse) {
    UserRecord record;
    record.first_name = "Jane";
    record.last_name = "";
    for (int s = 0; s < 49; ++s) record.vote[s] = static_cast<std::int16_t>(s % 26);
    record.vote[49] = -7;

    UserImage image = filled<kUserRecordSize>(0xEE);
    encode_user(record, image);

    UserImage expected = filled<kUserRecordSize>(0xEE);
    place(expected, 0, "Jane\0"sv);
    // An empty name still writes its NUL at 36, while bytes 37 to 71 keep the filler.
    place(expected, 36, "\0"sv);
    for (int s = 0; s < 49; ++s) place(expected, 72 + 2 * s, std::string{static_cast<char>(s % 26), '\0'});
    // -7 is 0xFFF9, stored low byte first. Slot 49 is the last one, at offset 170.
    place(expected, 72 + 2 * 49, "\xF9\xFF"sv);
    EXPECT_TRUE(same_bytes(image, expected));

    EXPECT_TRUE(same_bytes(encode_user(UserRecord{}), filled<kUserRecordSize>(0)));
}

// Text fields: where each lies and how many bytes it has, including its NUL.
struct TextField {
    std::size_t offset;
    std::size_t size;
};

// The fields follow one another without gaps apart from the numbers: 2 + 66 = 68 is the choice
// count, 74 + 35 = 109 the first choice, and 109 + 65 + 65 = 239 that choice's votes.
std::vector<TextField> topic_text_fields() {
    std::vector<TextField> fields = {{2, 66}, {74, 35}};
    for (std::size_t k = 0; k < 25; ++k) {
        fields.push_back({109 + 132 * k, 65});
        fields.push_back({109 + 132 * k + 65, 65});
    }
    return fields;
}

const std::vector<TextField> kUserTextFields = {{0, 36}, {36, 36}};

TEST(EncodeTopic, CutsTooLongTextsAtTheFieldLimitWithTheirNul) {
    TopicRecord record = sample_topic();
    record.topic_text = letters('t', 200);
    record.creator = letters('c', 200);
    for (ChoiceEntry& choice : record.choices) {
        choice.line1 = letters('1', 200);
        // 65 letters fill the field exactly and leave no room for the NUL, the smallest excess
        // that has to be cut; the 200-letter texts are far over.
        choice.line2 = letters('2', 65);
    }

    TopicImage image = filled<kTopicRecordSize>(0xEE);
    encode_topic(record, image);

    for (const TextField& field : topic_text_fields()) {
        const auto begin = image.begin() + static_cast<std::ptrdiff_t>(field.offset);
        // All bytes but the last must be text: a 0 would mean a cut made too early, a 0xEE a byte
        // never written.
        EXPECT_TRUE(std::none_of(begin, begin + static_cast<std::ptrdiff_t>(field.size) - 1,
                                 [](std::uint8_t byte) { return byte == 0 || byte == 0xEE; }))
            << "field at " << field.offset;
        EXPECT_EQ(image[field.offset + field.size - 1], 0) << "field at " << field.offset;
    }
    EXPECT_EQ(image[68], 25);  // the field after topic_text is untouched by its text
    EXPECT_EQ(image[239], 1);  // nor is choice 0's count by its second line

    const TopicRecord decoded = decode_topic(image);
    EXPECT_EQ(decoded.topic_text, letters('t', 65));
    EXPECT_EQ(decoded.creator, letters('c', 34));
    for (const ChoiceEntry& choice : decoded.choices) {
        EXPECT_EQ(choice.line1, letters('1', 64));
        EXPECT_EQ(choice.line2, letters('2', 64));
    }
}

TEST(EncodeUser, CutsTooLongNamesAtTheFieldLimitWithTheirNul) {
    UserRecord record;
    // 36 letters are one too many for a 36-byte field. Byte 35 must be the NUL, and the 'l' at 36
    // shows that the first name did not run into the last.
    record.first_name = letters('f', 36);
    record.last_name = letters('l', 100);
    record.vote[0] = 0x0B0A;
    UserImage image = filled<kUserRecordSize>(0xEE);
    encode_user(record, image);

    EXPECT_EQ(image[35], 0);
    EXPECT_EQ(image[36], 'l');
    EXPECT_EQ(image[71], 0);
    EXPECT_EQ(image[72], 0x0A);
    const UserRecord decoded = decode_user(image);
    EXPECT_EQ(decoded.first_name, letters('f', 35));
    EXPECT_EQ(decoded.last_name, letters('l', 35));
}

TEST(EncodeTopic, StoresATextOnlyUpToAnEmbeddedNul) {
    TopicRecord record;
    // The s suffix keeps all five characters, so the encoder really is handed the NUL and the "cd"
    // behind it. Offset 5 must keep its filler, since nothing after the NUL may be stored.
    record.topic_text = "ab\0cd"s;
    TopicImage image = filled<kTopicRecordSize>(0xEE);
    encode_topic(record, image);
    EXPECT_EQ(image[2], 'a');
    EXPECT_EQ(image[3], 'b');
    EXPECT_EQ(image[4], 0);
    EXPECT_EQ(image[5], 0xEE);
}

// Random junk everywhere, each text field ended by a NUL at a random place within it.
template <std::size_t N>
std::array<std::uint8_t, N> junk_image(std::mt19937& random, const std::vector<TextField>& fields) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::array<std::uint8_t, N> image;
    for (std::uint8_t& b : image) b = static_cast<std::uint8_t>(byte(random));
    // The junk may hold earlier zeros as well, which does no harm. What matters is that at least
    // one lies within the field: without it, encoding would replace the last byte and the round
    // trip would not be exact.
    for (const TextField& field : fields) {
        std::uniform_int_distribution<std::size_t> position(0, field.size - 1);
        image[field.offset + position(random)] = 0;
    }
    return image;
}

TEST(RoundTrip, DecodeThenEncodeOverTheSameImageLeavesItAsItWas) {
    // A fixed seed, so a failing round comes up again on the next run with the same standard
    // library.
    std::mt19937 random(20261222);
    for (int round = 0; round < 200; ++round) {
        const TopicImage topic = junk_image<kTopicRecordSize>(random, topic_text_fields());
        TopicImage topic_copy = topic;
        // Decoding drops whatever follows a text's NUL, so the image can only match because the
        // encoder writes over a copy that still has those bytes.
        encode_topic(decode_topic(topic), topic_copy);
        ASSERT_TRUE(same_bytes(topic_copy, topic)) << "topic round " << round;

        const UserImage user = junk_image<kUserRecordSize>(random, kUserTextFields);
        UserImage user_copy = user;
        encode_user(decode_user(user), user_copy);
        ASSERT_TRUE(same_bytes(user_copy, user)) << "user round " << round;
    }
}

TEST(DecodeWithoutNul, TextsTakeTheFieldLessItsLastByte) {
    const TopicRecord topic = decode_topic(filled<kTopicRecordSize>('A'));
    // The topic text has 66 bytes and no NUL, so 65 are taken; the last byte is left out just as
    // if it held the terminator.
    EXPECT_EQ(topic.topic_text, letters('A', 65));
    EXPECT_EQ(topic.creator, letters('A', 34));
    for (const ChoiceEntry& choice : topic.choices) {
        EXPECT_EQ(choice.line1, letters('A', 64));
        EXPECT_EQ(choice.line2, letters('A', 64));
    }
    const UserRecord user = decode_user(filled<kUserRecordSize>('A'));
    EXPECT_EQ(user.first_name, letters('A', 35));
    EXPECT_EQ(user.last_name, letters('A', 35));
}

TEST(DecodeWithoutNul, EncodingBackEndsEachTextFieldWithANulAndChangesNothingElse) {
    TopicImage topic = filled<kTopicRecordSize>('A');
    encode_topic(decode_topic(topic), topic);
    TopicImage expected_topic = filled<kTopicRecordSize>('A');
    // Only the last byte of each field may change. The numbers, 0x4141 throughout, must come back
    // as they were.
    for (const TextField& field : topic_text_fields()) expected_topic[field.offset + field.size - 1] = 0;
    EXPECT_TRUE(same_bytes(topic, expected_topic));

    UserImage user = filled<kUserRecordSize>('A');
    encode_user(decode_user(user), user);
    UserImage expected_user = filled<kUserRecordSize>('A');
    expected_user[35] = 0;
    expected_user[71] = 0;
    EXPECT_TRUE(same_bytes(user, expected_user));
}

TEST(DecodeAllOnes, GivesBoundedTextsAndNumbersTheUsersCanClamp) {
    const TopicRecord topic = decode_topic(filled<kTopicRecordSize>(0xFF));
    EXPECT_EQ(topic.in_use, -1);  // non-zero: a slot in use
    EXPECT_EQ(topic.choice_count, -1);
    // The stored count of -1 is decoded unchanged; defined_choices() is what turns it into a
    // usable 0.
    EXPECT_EQ(topic.defined_choices(), 0);
    EXPECT_EQ(topic.total_votes, -1);
    EXPECT_EQ(topic.topic_text, letters('\xFF', 65));
    EXPECT_EQ(topic.creator, letters('\xFF', 34));
    for (const ChoiceEntry& choice : topic.choices) {
        EXPECT_EQ(choice.line1.size(), 64u);
        EXPECT_EQ(choice.votes, -1);
    }
    const UserRecord user = decode_user(filled<kUserRecordSize>(0xFF));
    EXPECT_EQ(user.first_name.size(), 35u);
    EXPECT_EQ(user.last_name.size(), 35u);
    EXPECT_TRUE(std::all_of(user.vote.begin(), user.vote.end(), [](std::int16_t v) { return v == -1; }));
}

TEST(DefinedChoices, KeepsTheStoredCountWithinZeroToTwentyFive) {
    // Takes in both sides of the upper limit (25 and 26) and both ends of the 16-bit range.
    const std::pair<std::int16_t, int> cases[] = {
        {300, 25}, {-5, 0}, {25, 25}, {26, 25}, {0, 0}, {7, 7}, {-32768, 0}, {32767, 25},
    };
    for (const auto& [stored, defined] : cases) {
        TopicRecord record;
        record.choice_count = stored;
        EXPECT_EQ(record.defined_choices(), defined) << "choice_count " << stored;
    }
}

TEST(SameCaller, ComparesStoredNamesWithOnlyAToZFoldedToCapitals) {
    struct Case {
        std::string first_a, last_a, first_b, last_b;
        bool same;
    };
    const std::string long_a = letters('A', 35);
    const std::string long_b = letters('a', 35);
    // First and last names are compared separately: "Joh" "nSmith" does not match "John" "Smith",
    // though joined they read the same. Texts are cut before comparing, so a difference in
    // character 36 is ignored while one in character 35 counts, and "Jo\0hn" equals "Jo" because
    // storage would end it at the NUL.
    const Case cases[] = {
        {"JOHN", "SMITH", "John", "Smith", true},
        {"john", "smith", "JOHN", "SMITH", true},
        {"John", "Smith", "John", "Smyth", false},
        {"John", "Smith", "Jo", "Smith", false},
        {"John", "Smith", "Joh", "nSmith", false},
        {"Smith", "John", "John", "Smith", false},
        {"Sysop", "", "SYSOP", "", true},
        {"Sysop", "", "Sysop", "Smith", false},
        {"", "", "", "", true},
        // Bytes above 127 are compared exactly, even pairs a code page calls one letter.
        {"J\x81rg", "", "J\x81rg", "", true},
        {"J\x81rg", "", "J\x9Arg", "", false},
        {"\xE1", "", "\xC1", "", false},
        // Other bytes 0x20 apart are not letters and do not match.
        {"@", "[", "`", "[", false},
        {"A", "[", "A", "{", false},
        {"A", "^", "A", "~", false},
        // Names are compared as stored: cut to 35 characters.
        {long_a + "X", "Smith", long_b + "Y", "Smith", true},
        {long_a, "Smith", long_a + "A", "Smith", true},
        {"Ann", long_a + "Q", "ann", long_b, true},
        {letters('A', 34) + "X", "", letters('A', 34) + "Y", "", false},
        {"Jo\0hn"s, "", "Jo", "", true},
    };
    for (const Case& c : cases) {
        const std::string names =
            '"' + c.first_a + "\" \"" + c.last_a + "\" vs \"" + c.first_b + "\" \"" + c.last_b + '"';
        EXPECT_EQ(same_caller(c.first_a, c.last_a, c.first_b, c.last_b), c.same) << names;
        // The answer may not depend on which caller comes first, so each case is also tried the
        // other way round.
        EXPECT_EQ(same_caller(c.first_b, c.last_b, c.first_a, c.last_a), c.same) << names << " swapped";
    }
}

}  // namespace
}  // namespace plebix
