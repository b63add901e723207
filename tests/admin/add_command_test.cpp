// plebix-admin add: topics from the command line and from an export, stored as the door's
// add dialogue stores them.

#include "admin/add_command.hpp"

#include <gtest/gtest.h>

#include "admin/admin_fixture.hpp"

namespace plebix::testing {
namespace {

// Tests drive the command through run and look at its exit code, its two output streams and what
// is left in VOTES.DAT. The expected records come from as_the_dialogue_stores, so a field the
// command fills differently from that helper shows up as an unequal record.
class Add : public AdminFixture {
protected:
    // Each test starts with a VOTES.DAT that holds no topics, so a first add lands in slot 0
    // unless the test writes topics of its own.
    void SetUp() override { write_topics({}); }

    // The record the add dialogue stores for a topic typed with these texts.
    static TopicRecord as_the_dialogue_stores(const std::string& text, const std::string& creator, bool allow_add,
                                              const std::vector<std::pair<std::string, std::string>>& choices) {
        // Fields not set below keep the defaults of TopicRecord, so comparing with this record
        // also checks that the command left them alone. The loop does not check its index: choices
        // must not hold more entries than a record has room for.
        TopicRecord record;
        record.in_use = 1;
        record.topic_text = text;
        record.creator = creator;
        record.allow_add = allow_add ? 1 : 0;
        record.choice_count = static_cast<std::int16_t>(choices.size());
        for (std::size_t c = 0; c < choices.size(); ++c) {
            record.choices[c].line1 = choices[c].first;
            record.choices[c].line2 = choices[c].second;
        }
        return record;
    }
};

TEST_F(Add, StoresTheTopicOfTheCommandLineInTheLowestFreeSlot) {
    write_topics({{0, topic_with("Lunch", {{"Soup", 1}})}});
    // A line feed inside an argument splits a choice into its two lines, so "Emacs\nthe whole OS"
    // is one choice. Slot 0 is taken, which makes slot 1 the lowest free one; messages number
    // topics from 1, hence "topic 2 (slot 1)". Without --creator the creator is "Sysop".
    const AdminRun result = run({"add", "Best editor", "Vim", "Emacs\nthe whole OS", "--allow-add"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "Added topic 2 (slot 1): Best editor\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(topic_at(1),
              as_the_dialogue_stores("Best editor", "Sysop", true, {{"Vim", ""}, {"Emacs", "the whole OS"}}));
    // Adding must not disturb the neighbouring topic or its vote, nor change the size of the file,
    // which has room for kMaxTopics records whether they are used or not.
    EXPECT_EQ(topic_at(0), topic_with("Lunch", {{"Soup", 1}}));
    EXPECT_EQ(file_bytes("VOTES.DAT").size(), kMaxTopics * kTopicRecordSize);
}

TEST_F(Add, TakesUtf8AndStoresCp437WithoutControlCharacters) {
    // Only the control byte itself is dropped, not the sequence it begins: "\x1b[2J" leaves "[2J"
    // in the text. The \a in the creator is a control character too, so "Ann\aBell" is stored as
    // "AnnBell".
    const AdminRun result = run({"add", "Caf\u00e9 \u00bd price\x1b[2J", "Cr\u00e8me", "--creator", "Ann\aBell"});
    ASSERT_EQ(result.code, 0) << result.err;
    // The message goes out in UTF-8 although the record holds CP437: é is two bytes here and the
    // single byte 0x82 in the topic checked below.
    EXPECT_EQ(result.out, "Added topic 1 (slot 0): Caf\u00e9 \u00bd price[2J\n");
    EXPECT_EQ(topic_at(0), as_the_dialogue_stores("Caf\x82 \xab price[2J", "AnnBell", false,
                                                  {{"Cr\x8a"
                                                    "me",
                                                    ""}}));
}

TEST_F(Add, TheTopicsOfAnExportComeBackWithoutTheirVotes) {
    // The slots are deliberately not 0 and 1: the export does not bring them back, and the topics
    // are packed into the lowest free slots in their old order. Votes of 2 and 1 make it visible
    // if any were carried over.
    write_topics({{3, topic_with("Lunch", {{"Soup", 2}, {"Salad", 1}})}, {7, topic_with("Pets", {})}});
    const AdminRun exported = run({"export", "--format", "json"});
    ASSERT_EQ(exported.code, 0);
    // Empties the board again, so the records checked at the end can only come from the add.
    write_topics({});
    scratch.write("topics.json", exported.out);
    const AdminRun result = run({"add", "--json", "topics.json"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "Added topic 1 (slot 0): Lunch\nAdded topic 2 (slot 1): Pets\n");
    // allow_add is expected to be set although --allow-add is not given, so here it has to come
    // from the exported file.
    EXPECT_EQ(topic_at(0), as_the_dialogue_stores("Lunch", "Sysop", true, {{"Soup", ""}, {"Salad", ""}}));
    EXPECT_EQ(topic_at(1), as_the_dialogue_stores("Pets", "Sysop", true, {}));
}

TEST_F(Add, AMinimalJsonTakesItsDefaults) {
    // Only the text and a first line are given. The second line is then empty, adding choices is
    // off, and the creator comes from --creator.
    scratch.write("new.json", R"({"topics": [{"text": "Tea?", "choices": [{"line1": "Yes"}]}]})");
    const AdminRun result = run({"add", "--json", "new.json", "--creator", "Sam Sysop"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(topic_at(0), as_the_dialogue_stores("Tea?", "Sam Sysop", false, {{"Yes", ""}}));
}

// Needed for characters of several bytes, which the fill constructor of std::string cannot repeat.
// A count of 0 or less gives an empty string.
std::string repeated(const std::string& text, int count) {
    std::string all;
    for (int i = 0; i < count; ++i) all += text;
    return all;
}

// One command line that must be refused, with the exact text expected on the error stream. The
// name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits and underscores.
struct RefusedCase {
    const char* name;
    std::vector<std::string> args;
    std::string json;  // written as in.json when not empty
    std::string err;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusedCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class AddRefuses : public Add, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(AddRefuses, WhatTheDialogueCouldNotStoreAndAddsNothing) {
    const RefusedCase& c = GetParam();
    if (!c.json.empty()) scratch.write("in.json", c.json);
    // Comparing the whole file before and after catches any change, not just an added topic.
    const std::string before = file_bytes("VOTES.DAT");
    const AdminRun result = run(c.args);
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(file_bytes("VOTES.DAT"), before);
}

// One choice more than the 25 that fit. The first two arguments are the command and the topic
// text, so the 26 strings after them are the choices.
const std::vector<std::string> kTwentySixChoices = [] {
    std::vector<std::string> args{"add", "Many"};
    for (int c = 1; c <= 26; ++c) args.push_back("Choice " + std::to_string(c));
    return args;
}();

// The length cases sit one past each limit: 66 characters for 65, 61 for 60, 35 for 34. The two
// emoji cases work as a pair: 66 fail on length, while 65 pass that check and fail on CP437. Each
// emoji is four bytes in UTF-8, so they also show that characters are counted, not bytes. NotJson
// and JsonWithoutTopics quote the JSON library's own wording and break if that changes.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddRefuses,
    ::testing::Values(
        RefusedCase{"EmptyText", {"add", ""}, "", "Topic 1 of 1, the topic: its text is empty; nothing was added\n"},
        RefusedCase{"OnlyControlCharacters",
                    {"add", "\x1b\x07"},
                    "",
                    "Topic 1 of 1, the topic: its text is empty; nothing was added\n"},
        RefusedCase{"TextTooLong",
                    {"add", std::string(66, 'x')},
                    "",
                    "Topic 1 of 1, the topic: 66 characters, at most 65 fit; nothing was added\n"},
        RefusedCase{"LineTooLong",
                    {"add", "T", "ok", "a\n" + std::string(61, 'y')},
                    "",
                    "Topic 1 of 1, choice 2, its second line: 61 characters, at most 60 fit; nothing was added\n"},
        RefusedCase{"CreatorTooLong",
                    {"add", "T", "--creator", std::string(35, 'c')},
                    "",
                    "Topic 1 of 1, the creator: 35 characters, at most 34 fit; nothing was added\n"},
        RefusedCase{"EmptyFirstLine",
                    {"add", "T", "\nsecond"},
                    "",
                    "Topic 1 of 1, choice 1: the first line is empty; nothing was added\n"},
        RefusedCase{"TooManyChoices", kTwentySixChoices, "",
                    "Topic 1 of 1, the topic: 26 choices, at most 25 fit; nothing was added\n"},
        RefusedCase{"NoCp437Glyph",
                    {"add", "Price in \u20ac"},
                    "",
                    "Topic 1 of 1, the topic: a character CP437 lacks; nothing was added\n"},
        RefusedCase{"BrokenUtf8", {"add", "Caf\xc3"}, "", "Topic 1 of 1, the topic: not UTF-8; nothing was added\n"},
        // The length is named before the characters CP437 lacks.
        RefusedCase{"SixtySixEmoji",
                    {"add", repeated("\U0001F600", 66)},
                    "",
                    "Topic 1 of 1, the topic: 66 characters, at most 65 fit; nothing was added\n"},
        RefusedCase{"SixtyFiveEmoji",
                    {"add", repeated("\U0001F600", 65)},
                    "",
                    "Topic 1 of 1, the topic: a character CP437 lacks; nothing was added\n"},
        RefusedCase{"NestedTooDeep",
                    {"add", "--json", "in.json"},
                    std::string(100, '[') + std::string(100, ']'),
                    "in.json: not a topic export: nested more than 16 deep\n"},
        RefusedCase{"ADirectory", {"add", "--json", "."}, "", ".: is a directory, not a file\n"},
        // One bad topic stops them all, the good one before it too.
        RefusedCase{"SecondTopicOfTheFileBad",
                    {"add", "--json", "in.json"},
                    R"({"topics": [{"text": "Good"}, {"text": ""}]})",
                    "Topic 2 of 2, the topic: its text is empty; nothing was added\n"},
        RefusedCase{"NotJson",
                    {"add", "--json", "in.json"},
                    "topics: none",
                    "in.json: not a topic export: [json.exception.parse_error.101] parse error at line 1, column 2: "
                    "syntax error while parsing value - invalid literal; last read: 'to'\n"},
        RefusedCase{"JsonWithoutTopics",
                    {"add", "--json", "in.json"},
                    R"({"topic": []})",
                    "in.json: not a topic export: [json.exception.out_of_range.403] key 'topics' not found\n"},
        RefusedCase{"MissingFile", {"add", "--json", "nowhere.json"}, "", "nowhere.json: cannot be opened\n"}),
    [](const auto& test) { return std::string(test.param.name); });

// All or nothing: a file of more topics than there are free slots adds none of them,
// unless --partial asks for those that fit.
TEST_F(Add, AFileOfMoreTopicsThanFreeSlotsAddsNoneOrWithPartialThoseThatFit) {
    // Fills every slot but the last, which leaves slot 49 free for the two topics in the file.
    std::map<int, TopicRecord> topics;
    for (int slot = 0; slot < kMaxTopics - 1; ++slot) topics[slot] = topic_with("T" + std::to_string(slot), {});
    write_topics(topics);
    const std::string before = file_bytes("VOTES.DAT");
    scratch.write("two.json", R"({"topics": [{"text": "Last"}, {"text": "One too many"}]})");
    const AdminRun refused = run({"add", "--json", "two.json"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "two.json: 2 topics, and 1 is free; nothing was added (--partial adds the first 1)\n");
    EXPECT_EQ(file_bytes("VOTES.DAT"), before);

    // The same file can be used again because the refused run changed nothing. With --partial the
    // run succeeds, yet the note on what was left out still goes to the error stream, so err is
    // not empty here.
    const AdminRun partial = run({"add", "--json", "two.json", "--partial"});
    EXPECT_EQ(partial.code, 0) << partial.err;
    EXPECT_EQ(partial.out, "Added topic 50 (slot 49): Last\n");
    EXPECT_EQ(partial.err, "two.json: 2 topics, and 1 is free: adding topics 1 to 1, leaving out 2 to 2\n");
}

TEST_F(Add, AFileOfMoreThan16MegabytesIsNotReadOn) {
    // These brackets are also nested far deeper than 16, so the expected message shows that the
    // size is reported ahead of the nesting.
    scratch.write("big.json", std::string(17 * 1024 * 1024, '['));
    const AdminRun result = run({"add", "--json", "big.json"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err, "big.json: more than 16 MB, more than any export; nothing was added\n");
}

// The parser quotes what it read; a byte that would be a control sequence on the sysop's
// terminal (0x9B is CSI to many) comes out escaped.
TEST_F(Add, AParseErrorShowsNoRawByte) {
    scratch.write("in.json", "\x9b[2J");
    const AdminRun result = run({"add", "--json", "in.json"});
    EXPECT_EQ(result.code, 1);
    // Looks for the four visible characters \x9b, not for the byte. The rest of the message is the
    // parser's wording and is left unchecked.
    EXPECT_NE(result.err.find("\\x9b"), std::string::npos) << result.err;
    // The cast matters where char is signed: byte 0x9B would be negative there and never count as
    // 0x80 or more.
    EXPECT_EQ(std::count_if(result.err.begin(), result.err.end(),
                            [](char c) { return static_cast<unsigned char>(c) >= 0x80 || c == '\x1b'; }),
              0);
}

TEST_F(Add, WithoutVotesDatThereIsNoSlot) {
    // Takes away the file SetUp wrote. The command must fail and must not create a new VOTES.DAT
    // in its place.
    std::filesystem::remove(scratch.path() / "VOTES.DAT");
    const AdminRun result = run({"add", "Lonely"});
    EXPECT_EQ(result.code, 1);
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "VOTES.DAT"));
}

}  // namespace
}  // namespace plebix::testing
