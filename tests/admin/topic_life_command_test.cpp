// The sysop's commands for the life of a topic: times as typed, the settings they store
// in VOTES.EXT, the refusals, and what list, show, check, repair and archive make of it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "admin/admin_fixture.hpp"
#include "admin/time_argument.hpp"
#include "store/settings_file.hpp"
#include "store/store_fixture.hpp"

namespace plebix::testing {
namespace {

// The board's local time is UTC here, so that local times read the same on any machine,
// except where a test sets a zone of its own.
class LocalZone {
public:
    // TZ belongs to the whole process, and tzset makes the C library read it again. Nothing else
    // may depend on local time while one of these is alive.
    explicit LocalZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
    ~LocalZone() {
        // TZ is removed, not set back to an earlier value, so the lifetimes of two of these must
        // not overlap.
        unsetenv("TZ");
        tzset();
    }
    // A copy would remove TZ in its destructor while the first object still needs it.
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;
};

TEST(TimeArgument, TakesEachFormAndRefusesTheRest) {
    // The rule is spelled out in full, so no zone database is needed. POSIX counts the offset
    // westwards: CET-1 is one hour ahead of UTC, and summer time runs from the last Sunday of
    // March to the last Sunday of October.
    const LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    constexpr std::int64_t kNow = 1'798'147'800;  // 2026-12-24 21:30 UTC
    constexpr std::int64_t k2027Jan15At18Utc = 1'800'036'000;
    struct Case {
        const char* text;
        // Empty means the text is refused. That differs from 0, which is the value for never.
        std::optional<std::int64_t> when;
    };
    // The forms with an offset name the same instant: 19:00+01:00 and 13:00-0500 are both 18:00
    // UTC. Local 20:00 in July is two hours ahead, so it is 18:00 UTC as well, 181 days later.
    // Among the refused, 2027 has no 29 February, hour 24 is out of range, and an offset of +2
    // lacks its digits.
    for (const Case& c : std::vector<Case>{
             {"never", 0},
             {"2027-01-15T18:00Z", k2027Jan15At18Utc},
             {"2027-01-15T18:00:30Z", k2027Jan15At18Utc + 30},
             {"2027-01-15T19:00+01:00", k2027Jan15At18Utc},
             {"2027-01-15T13:00-0500", k2027Jan15At18Utc},
             {"2027-01-15T19:00", k2027Jan15At18Utc},  // local: CET in winter
             {"2027-07-15T20:00", 1'815'674'400},      // local: CEST in summer
             {"+3d", kNow + 3 * 86400},
             {"+12h", kNow + 12 * 3600},
             {"+30m", kNow + 1800},
             {"2027-02-29T10:00Z", std::nullopt},
             {"2027-13-01T10:00Z", std::nullopt},
             {"2027-01-15 18:00", std::nullopt},
             {"2027-01-15T24:00Z", std::nullopt},
             {"2027-01-15T18:00+2", std::nullopt},
             {"+3w", std::nullopt},
             {"+d", std::nullopt},
             {"tomorrow", std::nullopt},
             {"", std::nullopt},
         }) {
        EXPECT_EQ(parse_time_argument(c.text, kNow), c.when) << c.text;
    }
    // What the tool shows it back as is taken again.
    EXPECT_EQ(parse_time_argument(time_argument_text(k2027Jan15At18Utc), kNow), k2027Jan15At18Utc);
}

class TopicLife : public AdminFixture {
protected:
    void SetUp() override {
        // Slots 1 and 4 are used so that a topic's number differs from its slot: topic 2 lies in
        // slot 4. Ann's two votes agree with the counts, so check finds nothing wrong until a test
        // changes something.
        write_topics({{1, topic_with("One", {{"A", 1}})}, {4, topic_with("Two", {{"A", 1}, {"B", 0}})}});
        write_users({caller("Ann", "A", {{1, 1}, {4, 1}}), caller("Bob", "B", {})});
    }
    // For commands that must succeed. A failure is noted with the command's error text and the
    // test goes on, so the comparisons after it may fail as well.
    AdminRun ok(const std::vector<std::string>& args) {
        AdminRun result = run(args);
        EXPECT_EQ(result.code, 0) << result.err;
        return result;
    }
    // As a member it is set before SetUp runs and lasts until the fixture is destroyed, so it
    // covers the whole test.
    LocalZone zone{"UTC"};
};

TEST_F(TopicLife, TopicSetsOnlyWhatIsGivenAndListAndShowCarryIt) {
    // The fixture's clock stands at 2026-12-24 21:30 UTC, so +3d comes out as the same time on the
    // 27th.
    EXPECT_EQ(ok({"topic", "2", "--closes=+3d", "--results=after-vote", "--vote-level=20"}).out,
              "Set topic 2 (slot 4): Two\n  closes 2026-12-27T21:30+0000, results after-vote, vote level 20\n");
    // Only the add level is given here; the three settings from the first command have to be read
    // back and kept.
    EXPECT_EQ(ok({"topic", "2", "--add-level", "5"}).out,
              "Set topic 2 (slot 4): Two\n"
              "  closes 2026-12-27T21:30+0000, results after-vote, vote level 20, add level 5\n");
    EXPECT_EQ(ok({"list"}).out,
              " No. Slot Votes Topic\n"
              "   1    1     1 One\n"
              "   2    4     1 Two\n"
              "                closes 2026-12-27T21:30+0000, results after-vote, vote level 20, add level 5\n");
    EXPECT_NE(ok({"show", "2"}).out.find("Settings: closes 2026-12-27T21:30+0000, results after-vote"),
              std::string::npos);
    // Each setting is put back to the value that means no setting, which is why nothing is left to
    // print.
    EXPECT_EQ(ok({"topic", "2", "--closes=never", "--results=always", "--vote-level=0", "--add-level=0"}).out,
              "Set topic 2 (slot 4): Two\n  nothing set\n");
    // Nothing set is an empty record, as a slot never given settings has.
    EXPECT_EQ(file_bytes("VOTES.EXT"), empty_settings_file());
}

TEST_F(TopicLife, RefusalsStoreNothing) {
    // Gives VOTES.EXT some contents first, so that an unwanted write shows as a difference, and
    // gives topic 1 an opening time for the first case to clash with.
    ok({"topic", "1", "--opens=2027-01-01T00:00"});
    const std::string settings = file_bytes("VOTES.EXT");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;
    };
    // In the first case only the closing time is given; it is compared with the opening time
    // already stored, 31 December against 1 January. A time that cannot be read ends with code 1,
    // like a topic that does not exist.
    for (const Case& c : std::vector<Case>{
             {{"topic", "1", "--closes=2026-12-31T00:00"},
              1,
              "plebix-admin: the topic would close (2026-12-31T00:00+0000) before it opens "
              "(2027-01-01T00:00+0000); nothing was stored\n"},
             {{"topic", "1", "--opens=soon"},
              1,
              std::string("plebix-admin: --opens soon: not a time; give ") + kTimeForms + "\n"},
             {{"topic", "3"}, 1, "There is no topic 3 (2 in use)\n"},
             {{"close", "0"}, 1, "There is no topic 0 (2 in use)\n"},
             {{"reopen", "1"}, 1, "Topic 1 is not closed\n"},
             {{"archive", "3"}, 1, "There is no topic 3 (2 in use)\n"},
         }) {
        const AdminRun result = run(c.args);
        EXPECT_EQ(result.code, c.code) << c.args[0];
        EXPECT_EQ(result.err, c.err) << c.args[0];
        // Compared after each command, so the message tells which of them wrote to the file.
        EXPECT_EQ(file_bytes("VOTES.EXT"), settings) << c.args[0];
    }
    // These are wrong uses of the command line, told apart from refusals by exit code 2: an
    // unknown word, a negative level, and a missing topic number.
    for (const std::vector<std::string>& usage :
         std::vector<std::vector<std::string>>{{"topic", "1", "--results=later"},
                                               {"topic", "1", "--vote-level=-1"},
                                               {"board", "--results=fancy"},
                                               {"close"}}) {
        EXPECT_EQ(run(usage).code, 2) << usage.back();
    }
}

TEST_F(TopicLife, CloseAndReopenRecordWhenAndByWhomAndAPastClosingTimeGoesWithTheReopen) {
    EXPECT_EQ(ok({"close", "1", "--by", "Ann Sysop"}).out,
              "Closed topic 1 (slot 1): One\n  closed 2026-12-24T21:30+0000 by Ann Sysop\n");
    // The second close is refused, so it cannot replace the time and name recorded by the first.
    EXPECT_EQ(run({"close", "1"}).err, "Topic 1 is closed already\n");
    EXPECT_EQ(ok({"reopen", "1"}).out, "Reopened topic 1 (slot 1): One\n  nothing set\n");

    ok({"topic", "2", "--closes=+1h"});
    // The clock now stands exactly on the closing time, and the topic already counts as closed:
    // reopen would otherwise answer that it is not.
    clock.advance(3600);
    // The past closing time has to go too, or the topic would count as closed again at once.
    EXPECT_EQ(ok({"reopen", "2"}).out, "Reopened topic 2 (slot 4): Two\n  nothing set\n");
}

TEST_F(TopicLife, AddTakesTheSettingsForTheNewTopic) {
    // The new topic goes into the free slot 0. Numbers follow the order of the slots, so it
    // becomes topic 1 and those in slots 1 and 4 move up to 2 and 3.
    EXPECT_EQ(ok({"add", "--opens=+1d", "--results=after-close", "Three?", "Yes", "No"}).out,
              "Added topic 1 (slot 0): Three?\n");
    EXPECT_NE(ok({"list"}).out.find("   1    0     0 Three?\n                opens 2026-12-25T21:30+0000, "
                                    "results after-close\n"),
              std::string::npos);
    // The unreadable time has to be found before the topic is stored; the list afterwards shows
    // that no topic was added without its settings.
    EXPECT_EQ(run({"add", "--closes=whenever", "Four?", "Yes"}).code, 1);
    EXPECT_EQ(ok({"list"}).out.find("Four?"), std::string::npos);
}

TEST_F(TopicLife, BoardSettingsAreShownAndSet) {
    EXPECT_EQ(ok({"board"}).out, "Results screen: classic\nLowest security level that may add a topic: 0\n");
    // Showing the defaults must not create the settings file.
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "VOTES.EXT"));
    EXPECT_EQ(ok({"board", "--results=full", "--add-topic-level=10"}).out,
              "Results screen: full\nLowest security level that may add a topic: 10\n");
    // A separate run without options shows that the values were stored and not merely echoed by
    // the command that set them.
    EXPECT_EQ(ok({"board"}).out, "Results screen: full\nLowest security level that may add a topic: 10\n");
}

TEST_F(TopicLife, CheckNamesWhatIsWrongInTheSettingsAndRepairMendsIt) {
    // Stored for the topic Two, together with a guard that ties the settings to that topic.
    ok({"topic", "2", "--vote-level=5"});
    // A tool that knows nothing of VOTES.EXT puts another topic into slot 4.
    write_topics({{1, topic_with("One", {{"A", 1}})}, {4, topic_with("Other", {{"A", 1}, {"B", 0}})}});
    // Slot 4 now holds Other, which the guard does not fit, so its vote level must not pass to the
    // new topic. Exit code 1 tells a script that something was found.
    AdminRun checked = run({"check"});
    EXPECT_EQ(checked.code, 1);
    EXPECT_EQ(checked.out,
              "VOTES.EXT: topic 2 (slot 4): settings of a topic no longer there (their guard does not match); "
              "ignored\n");
    EXPECT_EQ(ok({"repair"}).out, "VOTES.EXT: topic 2 (slot 4): cleared the settings of a topic no longer there\n");
    EXPECT_EQ(ok({"check"}).out, "No problems found.\n");

    // A tool that writes VOTES.EXT itself can put the closing before the opening.
    TopicSettings backwards;
    // The opening is a minute after the closing, 21:31 against 21:30. The topic command refuses
    // that order, so the file is written directly.
    backwards.opens_at = kResultsMoment + 60;
    backwards.closes_at = kResultsMoment;
    scratch.write("VOTES.EXT", settings_file_bytes({{1, topic_at(1), backwards}}));
    EXPECT_EQ(run({"check"}).out,
              "VOTES.EXT: topic 1 (slot 1): closes 2026-12-24T21:30+0000, not after it opens "
              "2026-12-24T21:31+0000; it never opens\n");

    // The text is 19 bytes long, which gives the number in the messages. The length alone shows
    // that it is no settings file.
    scratch.write("VOTES.EXT", "not a settings file");
    checked = run({"check"});
    EXPECT_EQ(checked.out,
              "VOTES.EXT: 19 bytes, not the 6464 of a settings file; callers see no settings (plebix-admin repair "
              "rebuilds it)\n");
    // Storing a setting would mean writing over a file that cannot be understood, so the command
    // refuses and leaves that to repair.
    EXPECT_EQ(run({"topic", "1", "--vote-level=3"}).err,
              "VOTES.EXT could not be written: it is damaged (plebix-admin check names why)\n");
    EXPECT_EQ(ok({"repair"}).out,
              "VOTES.EXT: 19 bytes, not the 6464 of a settings file: set aside as VOTES.EXT.damaged and made anew "
              "with no settings\n");
    // Repair keeps the damaged bytes under another name, so starting with an empty file loses
    // nothing that might still be wanted.
    EXPECT_EQ(file_bytes("VOTES.EXT.damaged"), "not a settings file");
    EXPECT_EQ(file_bytes("VOTES.EXT"), empty_settings_file());
}

TEST_F(TopicLife, ArchiveAppendsTheFinalResultsThenDeletesTheTopic) {
    const AdminRun archived = ok({"archive", "2"});
    EXPECT_EQ(archived.out, "Archived topic 2 (slot 4) to " + (scratch.path() / "RESULTS.ARC").string() + " and " +
                                (scratch.path() / "RESULTS.ARC.jsonl").string() + ", and deleted it\n");
    // Topic 1 keeps its number, because the deleted topic lay in a later slot.
    EXPECT_EQ(ok({"list"}).out, " No. Slot Votes Topic\n   1    1     1 One\n");
    // Ann's vote in slot 4 went with the topic, or it would count for whatever is put there next.
    // Her vote in slot 1 stays.
    EXPECT_EQ(caller("Ann", "A", {{1, 1}}), user_at(0));
    // With -o the results go to another file, so the checks of RESULTS.ARC below still see topic 2
    // alone.
    ok({"archive", "1", "-o", "old.txt"});
    const std::string text = file_bytes("RESULTS.ARC");
    EXPECT_NE(text.find("Topic 2: Two"), std::string::npos) << text;
    EXPECT_NE(text.find("  1. A"), std::string::npos) << text;
    const std::string json = file_bytes("RESULTS.ARC.jsonl");
    // One line break means one object: the file takes a line for each archived topic, and topic 1
    // went elsewhere.
    EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 1);
    EXPECT_NE(json.find("\"text\":\"Two\""), std::string::npos) << json;
    // The topic was still open, so archiving also closes it. The time is the fixture's clock,
    // 2026-12-24 21:30 UTC, and the command stands in place of a person's name.
    EXPECT_NE(json.find("\"closed\":1798147800,\"closed_by\":\"plebix-admin archive\""), std::string::npos) << json;
    EXPECT_NE(file_bytes("old.txt").find("Topic 1: One"), std::string::npos);
    EXPECT_EQ(ok({"list"}).out, "No topics in use.\n");
    EXPECT_EQ(ok({"check"}).out, "No problems found.\n");
}

// The bulletin and the web page are public: a sealed topic shows no count anywhere, a
// topic for the sysop alone and one not yet open are left out, a closed one is final.
TEST_F(TopicLife, PublicResultsHonourEachTopicsRule) {
    write_topics({{0, topic_with("Sealed", {{"Left", 7}, {"Right", 3}})},
                  {1, topic_with("Done", {{"Yes", 2}})},
                  {2, topic_with("Secret", {{"Yes", 1}})},
                  {3, topic_with("Later", {{"Yes", 0}})}});
    // Removes Ann and Bob, whose votes belong to the topics replaced here. The published counts
    // come from the topic records and need no callers.
    write_users({});
    // The four commands give one topic to each rule: sealed until it closes, closed, for the sysop
    // alone, and not yet open.
    ok({"topic", "1", "--results=after-close", "--closes=2027-01-15T18:00Z"});
    ok({"close", "2"});
    ok({"topic", "3", "--results=sysop"});
    ok({"topic", "4", "--opens=+1d"});
    const std::string text = ok({"bulletin", "--format", "text"}).out;
    // Topic 1 is named but only says when its results come, without choices or a total. Topics 3
    // and 4 are absent altogether.
    EXPECT_EQ(text,
              "Voting results as of 2026-12-24 21:30 UTC\r\n\r\n"
              "Topic 1: Sealed\r\n"
              "     Results sealed until the topic closes, Fri 15 Jan 18:00\r\n\r\n"
              "Topic 2: Done\r\n"
              "     Final results: closed Thu 24 Dec 21:30\r\n"
              "  1. Yes                             ##############################      2 100%\r\n"
              "     Total                                                               2\r\n")
        << text;
    const std::string page = ok({"html"}).out;
    EXPECT_NE(page.find("<p class=\"empty\">Results sealed until the topic closes, Fri 15 Jan 18:00</p>"),
              std::string::npos);
    EXPECT_NE(page.find("<p class=\"empty\">Final results: closed Thu 24 Dec 21:30</p>"), std::string::npos);
    // A sealed count could slip out as a number or as a share: 7 of 10 votes would be 70%. The
    // names of the choices are looked for as well, since a bar or an order beside them would tell
    // the result.
    for (const char* hidden : {"Left", "Right", "Secret", "Later", "7 votes", "70%"}) {
        EXPECT_EQ(page.find(hidden), std::string::npos) << hidden;
        EXPECT_EQ(text.find(hidden), std::string::npos) << hidden;
    }
    // The sysop's export keeps everything.
    EXPECT_NE(ok({"export", "--format", "json"}).out.find("\"votes\": 7"), std::string::npos);
}

}  // namespace
}  // namespace plebix::testing
