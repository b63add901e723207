/*
 * Runs the html command on a board of fixed topics and checks the page it prints. One test
 * compares whole pages with files kept in the source tree; the others search the page for
 * fragments, so that a failure names the rule that broke: escaping, completeness, time zone or the
 * empty board. ResultsPage::page writes the board and returns the output, and holds does the
 * searching. The PageTitle cases call page_title directly and need no board.
 */
#include "admin/html_page.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "admin/admin_fixture.hpp"
#include "support/case_name.hpp"

namespace plebix::testing {
namespace {

class ResultsPage : public AdminFixture {
protected:
    std::string page(const std::vector<std::string>& more = {}) {
        // The board is written anew on each call, so a test may call page more than once, or
        // change the topics first, and still get the same board.
        write_topics(results_board());
        std::vector<std::string> args{"html"};
        args.insert(args.end(), more.begin(), more.end());
        const AdminRun result = run(args);
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so
        // do not compile in a function that returns a string.
        EXPECT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(result.err, "");
        return result.out;
    }
};

// Based on the source directory given at build time, so the tests find the files from any working
// directory, and an update lands in the source tree.
const std::filesystem::path kExpectedDir = std::filesystem::path(PLEBIX_SOURCE_DIR) / "tests/admin/expected";

std::string read_whole(const std::filesystem::path& path) {
    // Binary mode keeps line ends as they are stored. A file that cannot be opened reads as an
    // empty string, so a missing expected file fails the comparison.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// PLEBIX_UPDATE_EXPECTED=1 writes the files anew from what the tool makes; every change
// to them is then read in the diff before it is committed.
TEST_F(ResultsPage, IsTheExpectedFileByteForByte) {
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "no topics" : "the results board");
        write_topics(empty ? std::map<int, TopicRecord>{} : results_board());
        const AdminRun result = run({"html", "--title", "Board & friends"});
        ASSERT_EQ(result.code, 0) << result.err;
        const std::filesystem::path expected = kExpectedDir / (empty ? "results-page-empty.html" : "results-page.html");
        // Any value of the variable counts, even 0 or an empty one. The temporary stream is closed
        // at the end of this statement, so the comparison below already reads the new file and
        // passes.
        if (std::getenv("PLEBIX_UPDATE_EXPECTED")) std::ofstream(expected, std::ios::binary) << result.out;
        EXPECT_EQ(result.out, read_whole(expected));
    }
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The board's texts other than the hostile topic's hold no markup, only apostrophes.
std::string with_apostrophes_escaped(const std::string& text) {
    // "Don't" becomes "Don&apos;t". If one of these texts ever gains an ampersand or an angle
    // bracket, it must be escaped here too, or the searches for it will fail.
    std::string escaped;
    for (const char c : text) escaped += c == '\'' ? std::string("&apos;") : std::string(1, c);
    return escaped;
}

TEST_F(ResultsPage, MakesNoMarkupOfTheTexts) {
    const std::string html = page({"--title", "<b>Board</b> & \"friends\""});
    // The whole page is searched, so these strings must not occur in the page's own markup either:
    // adding a link or a script to the page would fail here.
    for (const char* markup : {"<script", "<img", "<a ", "<b>", "</svg></table>"})
        EXPECT_FALSE(holds(html, markup)) << markup;
    EXPECT_TRUE(holds(html, "<title>&lt;b&gt;Board&lt;/b&gt; &amp; &quot;friends&quot;</title>"));
    // Of a terminal colour sequence only the escape byte goes; the printable rest, "[5;31m", stays
    // as text.
    EXPECT_TRUE(holds(html,
                      "<h2 id=\"topic-6\">6. &lt;script&gt;alert(&apos;topic&apos;)&lt;/script&gt; Caf\u00E9 "
                      "[5;31mflash</h2>"));
    EXPECT_TRUE(holds(html, "1. &quot;&gt;&lt;img src=x onerror=alert(1)&gt;"));
    // In an attribute, too.
    EXPECT_TRUE(holds(html, "aria-label=\"1. &quot;&gt;&lt;img src=x onerror=alert(1)&gt;: 2 votes, 66%\""));
}

TEST_F(ResultsPage, HoldsEveryTopicChoiceCountAndShare) {
    const std::string html = page();
    DataSnapshot board;
    // Slots are used as indexes below, so all of them must exist first; those the board does not
    // fill stay default records.
    board.topics.resize(kMaxTopics);
    for (const auto& [slot, topic] : results_board()) board.topics[static_cast<std::size_t>(slot)] = topic;
    // Topic 6's hostile texts are looked for in their escaped form above.
    for (const ExportedTopic& topic : exported_topics(board)) {
        SCOPED_TRACE(topic.number);
        if (topic.number != 6) {
            EXPECT_TRUE(
                holds(html, std::to_string(topic.number) + ". " + with_apostrophes_escaped(topic.text) + "</h2>"));
        }
        for (const ExportedChoice& choice : topic.choices) {
            const std::string figures = "<td class=\"number\">" + std::to_string(choice.votes) +
                                        "</td><td class=\"number\">" + std::to_string(choice.percent) + "%</td>";
            if (topic.number != 6) {
                EXPECT_TRUE(holds(html, std::to_string(choice.number) + ". " + with_apostrophes_escaped(choice.line1)))
                    << choice.line1;
                // A choice without a second line passes, since find locates an empty string at 0.
                EXPECT_TRUE(holds(html, with_apostrophes_escaped(choice.line2))) << choice.line2;
            }
            EXPECT_TRUE(holds(html, figures)) << figures;
            EXPECT_TRUE(holds(html, "<rect class=\"bar\" width=\"" + std::to_string(choice.percent) + "%\""));
        }
        // A topic without choices has no total row; its total stands in the paragraph looked for
        // after the loop.
        if (!topic.choices.empty()) {
            EXPECT_TRUE(holds(html, "<td class=\"number\">" + std::to_string(topic.total_votes) + "</td><td></td>"));
        }
    }
    EXPECT_TRUE(holds(html, "<p class=\"empty\">No choices yet. Total votes: 0</p>"));
    EXPECT_TRUE(holds(html, "6 topics as of <time datetime=\"2026-12-24T21:30:00Z\">2026-12-24 21:30 UTC</time>"));
    EXPECT_TRUE(holds(html, "<title>Voting results</title>"));
}

// The board's callers live by its local time; a machine reading the page gets the instant.
TEST_F(ResultsPage, ShowsTheBoardsLocalTimeWithItsZoneAndCarriesTheUtcInstant) {
    // In these zone strings the sign runs opposite to the usual notation: CET-1 is an hour ahead
    // of UTC and EST5 five hours behind. In winter 21:30 UTC is therefore 22:30 CET and 16:30 EST,
    // while the datetime attribute stays the same.
    const TimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_TRUE(holds(page(), "6 topics as of <time datetime=\"2026-12-24T21:30:00Z\">2026-12-24 22:30 CET</time>"));
    const TimeZone new_york("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_TRUE(holds(page(), "<time datetime=\"2026-12-24T21:30:00Z\">2026-12-24 16:30 EST</time>"));
}

TEST_F(ResultsPage, SaysSoWhenNoTopicIsInUse) {
    write_topics({});
    const AdminRun result = run({"html"});
    EXPECT_EQ(result.code, 0);
    EXPECT_TRUE(holds(result.out, "0 topics as of"));
    EXPECT_TRUE(holds(result.out, "<p class=\"empty\">No topics in use.</p>"));
    EXPECT_FALSE(holds(result.out, "<section"));
}

struct TitleCase {
    const char* name;
    std::string typed;
    std::string title;
};

class PageTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(PageTitle, IsValidTextWithoutControls) { EXPECT_EQ(page_title(GetParam().typed), GetParam().title); }

// The literals are split after \xFF and \xC3 because a hex escape takes every hex digit that
// follows, and b is one. The control characters removed include U+0085, which is two bytes in
// UTF-8. A sequence cut short becomes a single U+FFFD, even when two of its three bytes are there,
// and the character after it is kept.
INSTANTIATE_TEST_SUITE_P(ResultsPage, PageTitle,
                         ::testing::Values(TitleCase{"plain", "Polls on The Board", "Polls on The Board"},
                                           TitleCase{"utf8_kept", "Caf\u00E9 \u2603", "Caf\u00E9 \u2603"},
                                           TitleCase{"controls_go", "a\x1B[31mb\tc\u0085d\x7F", "a[31mbcd"},
                                           TitleCase{"stray_byte",
                                                     "a\xFF"
                                                     "b",
                                                     "a\uFFFDb"},
                                           TitleCase{"cut_short_by_ascii",
                                                     "a\xC3"
                                                     "b",
                                                     "a\uFFFDb"},
                                           TitleCase{"cut_short_at_end", "a\xE2\x98", "a\uFFFD"}),
                         CaseName{});

}  // namespace
}  // namespace plebix::testing
