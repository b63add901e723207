/*
 * Runs the export command on small boards and compares its JSON and CSV with exact values. SetUp
 * writes a default board, which some tests replace by writing the topics again before run(). JSON
 * is parsed and looked at by key, while CSV is compared as one string, so column order, quoting
 * and line ends count too. Topics come out in slot order, numbered from 1 without gaps.
 */
#include "admin/export_command.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "admin/admin_fixture.hpp"
#include "store/store_fixture.hpp"

namespace plebix::testing {
namespace {

const std::string kCsvHeader =
    "number,slot,text,creator,allow_add,total_votes,choice,line1,line2,votes,percent,"
    "opens,closes,closed,closed_by,results,vote_level,add_level,open\r\n";

class Export : public AdminFixture {
protected:
    // Slots 1, 3 and 6 become topics 1, 2 and 3, which keeps number and slot apart in the results.
    // The first topic holds what an encoder can get wrong: a comma, quotes, an ESC that must be
    // dropped from line2, and byte 0x82, which is é in CP437.
    void SetUp() override {
        TopicRecord colour = topic_with("Colour, \"best\" one?", {{"Red", 2}, {"Blue", 1}});
        colour.choices[0].line2 = "like \x1B[31mfire";
        colour.creator = "Jos\x82 Smith";
        colour.allow_add = 0;
        write_topics({{1, colour}, {3, topic_with("Empty", {})}, {6, topic_with("Fresh", {{"Yes", 0}, {"No", 0}})}});
    }
};

TEST_F(Export, JsonParsesBackToEveryTopicInUse) {
    const AdminRun result = run({"export", "--format", "json"});
    ASSERT_EQ(result.code, 0) << result.err;
    const auto json = nlohmann::json::parse(result.out);
    const auto& topics = json.at("topics");
    ASSERT_EQ(topics.size(), 3u);

    const auto& colour = topics[0];
    EXPECT_EQ(colour.at("number"), 1);
    EXPECT_EQ(colour.at("slot"), 1);
    EXPECT_EQ(colour.at("text"), "Colour, \"best\" one?");
    EXPECT_EQ(colour.at("creator"), "Jos\u00E9 Smith");
    EXPECT_EQ(colour.at("allow_add"), false);
    EXPECT_EQ(colour.at("total_votes"), 3);
    // Shares are cut, not rounded: 2 of 3 votes is 66.67 percent and gives 66, 1 of 3 gives 33, so
    // they need not add up to 100.
    EXPECT_EQ(colour.at("choices"),
              nlohmann::json::parse(R"([{"number":1,"line1":"Red","line2":"like [31mfire","votes":2,"percent":66},
                                        {"number":2,"line1":"Blue","line2":"","votes":1,"percent":33}])"));
    EXPECT_EQ(topics[1].at("choices"), nlohmann::json::array());
    // No one has voted: every share is 0.
    EXPECT_EQ(topics[2].at("number"), 3);
    EXPECT_EQ(topics[2].at("choices")[0].at("percent"), 0);
}

TEST_F(Export, CsvQuotesWhatNeedsQuoting) {
    const AdminRun result = run({"export", "--format", "csv"});
    ASSERT_EQ(result.code, 0) << result.err;
    // A quote inside a quoted field is doubled. Topic 2 has no choices and still gets one row,
    // with the five columns from choice to percent empty.
    EXPECT_EQ(
        result.out,
        kCsvHeader +
            "1,1,\"Colour, \"\"best\"\" one?\",Jos\u00E9 Smith,0,3,1,Red,like [31mfire,2,66,0,0,0,,always,0,0,1\r\n"
            "1,1,\"Colour, \"\"best\"\" one?\",Jos\u00E9 Smith,0,3,2,Blue,,1,33,0,0,0,,always,0,0,1\r\n"
            "2,3,Empty,Sysop,1,0,,,,,,0,0,0,,always,0,0,1\r\n"
            "3,6,Fresh,Sysop,1,0,1,Yes,,0,0,0,0,0,,always,0,0,1\r\n"
            "3,6,Fresh,Sysop,1,0,2,No,,0,0,0,0,0,,always,0,0,1\r\n");
}

// The settings follow the choice's columns on every row of the topic, as the JSON export
// gives them; whether the topic takes votes is read at the tool's clock.
TEST_F(Export, CsvCarriesEachTopicsSettings) {
    const TopicRecord everything = topic_with("Everything", {{"Yes", 1}, {"No", 0}});
    const TopicRecord later = topic_with("Later", {{"Yes", 0}});
    const TopicRecord closing = topic_with("Closing", {});
    // Slot 9 gets no entry in VOTES.EXT below, so its row shows the defaults: zeros, always and
    // open.
    write_topics({{1, everything}, {3, later}, {6, closing}, {9, topic_with("Plain", {{"Yes", 0}})}});
    TopicSettings all_set;
    all_set.opens_at = kResultsMoment - 86400;
    all_set.closes_at = kResultsMoment + 86400;
    // Closed a minute before the run although closes_at is a day ahead, so open is 0: closed_at
    // alone shuts the topic.
    all_set.closed_at = kResultsMoment - 60;
    all_set.closed_by = "Smith, \"Doc\"";
    all_set.results_rule = ResultsRule::after_close;
    all_set.vote_level = 10;
    all_set.add_level = 20;
    TopicSettings not_yet_open;
    not_yet_open.opens_at = kResultsMoment + 3600;
    not_yet_open.results_rule = ResultsRule::sysop_only;
    TopicSettings closes_ahead;
    // A closing time one second after the run's moment still counts as open, so the last column is
    // 1; opens_at an hour ahead gives 0 for the topic before it.
    closes_ahead.closes_at = kResultsMoment + 1;
    closes_ahead.results_rule = ResultsRule::after_vote;
    scratch.write("VOTES.EXT", settings_file_bytes(
                                   {{1, everything, all_set}, {3, later, not_yet_open}, {6, closing, closes_ahead}}));

    const AdminRun result = run({"export", "--format", "csv"});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out,
              kCsvHeader +
                  "1,1,Everything,Sysop,1,1,1,Yes,,1,100,1798061400,1798234200,1798147740,\"Smith, \"\"Doc\"\"\","
                  "after-close,10,20,0\r\n"
                  "1,1,Everything,Sysop,1,1,2,No,,0,0,1798061400,1798234200,1798147740,\"Smith, \"\"Doc\"\"\","
                  "after-close,10,20,0\r\n"
                  "2,3,Later,Sysop,1,0,1,Yes,,0,0,1798151400,0,0,,sysop,0,0,0\r\n"
                  "3,6,Closing,Sysop,1,0,,,,,,0,1798147801,0,,after-vote,0,0,1\r\n"
                  "4,9,Plain,Sysop,1,0,1,Yes,,0,0,0,0,0,,always,0,0,1\r\n");
}

TEST_F(Export, ReportsAMissingTopicFile) {
    std::filesystem::remove(scratch.path() / "VOTES.DAT");
    for (const char* format : {"json", "csv"}) {
        const AdminRun result = run({"export", "--format", format});
        EXPECT_EQ(result.code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "VOTES.DAT: missing (plebix-admin init creates it)\n");
    }
}

// Counts a damaged file holds give the shares the results screen shows for them.
TEST_F(Export, ShowsDamagedCountsAsTheResultsScreenDoes) {
    TopicRecord damaged = topic_with("Damaged", {{"Over", 5}, {"Under", -3}, {"Half", 1}});
    // With a total of 2 the raw shares are 250, -150 and 50 percent; they are held to 0-100,
    // giving 100, 0 and 50, while the votes column keeps 5 and -3 as stored.
    damaged.total_votes = 2;
    write_topics({{0, damaged}});
    const AdminRun result = run({"export", "--format", "csv"});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, kCsvHeader +
                              "1,0,Damaged,Sysop,1,2,1,Over,,5,100,0,0,0,,always,0,0,1\r\n"
                              "1,0,Damaged,Sysop,1,2,2,Under,,-3,0,0,0,0,,always,0,0,1\r\n"
                              "1,0,Damaged,Sysop,1,2,3,Half,,1,50,0,0,0,,always,0,0,1\r\n");
}

}  // namespace
}  // namespace plebix::testing
