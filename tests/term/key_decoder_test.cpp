/*
 * Feeds byte strings with invented timestamps to KeyDecoder and compares the keys that come out.
 * Bytes go in through feed(), expire() settles a sequence left open once its wait has run out, and
 * has_key() with pop_key() empties the queue. An extended key comes out as two values, 0 and then
 * its scan code. Most cases are table rows run through the console decoder; the later tests cover
 * the caller's decoder, where high bytes and line ends are treated differently, and the timing of
 * the wait.
 */
#include "term/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plebix {
namespace {

// Takes the finished keys in order and stops. A sequence that is still open does not count as a
// key and stays in the decoder.
std::vector<int> drain(KeyDecoder& decoder) {
    std::vector<int> keys;
    while (decoder.has_key()) keys.push_back(decoder.pop_key());
    return keys;
}

// The keys for bytes that arrive together, once any wait that they leave open is over.
std::vector<int> decode(std::string_view bytes) {
    // Every byte gets time 0, so no gap can split a sequence; a row tests the bytes alone, not the
    // timing.
    KeyDecoder decoder = KeyDecoder::for_console();
    for (const char c : bytes) decoder.feed(static_cast<std::uint8_t>(c), 0);
    // Without this step a trailing Escape or an unfinished sequence would stay pending and be
    // absent from the result.
    decoder.expire(1000);
    return drain(decoder);
}

// An expected extended key takes two entries in keys, for example {0, 72} for Up. An empty list
// means that the bytes must yield nothing.
struct KeyCase {
    const char* name;
    std::string bytes;
    std::vector<int> keys;
};

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique
// within one instantiation.
std::string case_name(const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; }

class KeyDecoderTableTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyDecoderTableTest, GivesThePcKeys) { EXPECT_EQ(decode(GetParam().bytes), GetParam().keys); }

// Ctrl-@ sends a NUL, which comes out as the pair 0, 3. A single 0 would look like the first half
// of an extended key and take the next key for its scan code.
INSTANTIATE_TEST_SUITE_P(Ordinary, KeyDecoderTableTest,
                         ::testing::Values(KeyCase{"letter", "a", {'a'}}, KeyCase{"enter", "\r", {13}},
                                           KeyCase{"line_feed", "\n", {10}}, KeyCase{"backspace", "\b", {8}},
                                           KeyCase{"del", "\x7F", {127}}, KeyCase{"ctrl_c", "\x03", {3}},
                                           KeyCase{"ctrl_z", "\x1A", {26}},
                                           KeyCase{"ctrl_at_is_the_pc_pair", std::string(1, '\0'), {0, 3}},
                                           KeyCase{"text", "Yes 1", {'Y', 'e', 's', ' ', '1'}}),
                         case_name);

// The console sends UTF-8, and the keys are CP437: é becomes 0x82. The euro sign has no CP437 byte
// and is dropped. The smiley is the CP437 picture for code 1, but it must not act as Ctrl-A. A
// character cut short by an Escape is given up, and the Escape starts its own sequence.
INSTANTIATE_TEST_SUITE_P(Utf8, KeyDecoderTableTest,
                         ::testing::Values(KeyCase{"e_acute", "\xC3\xA9", {0x82}},
                                           KeyCase{"box_line", "\xE2\x94\x80", {0xC4}},
                                           KeyCase{"full_block", "\xE2\x96\x88", {0xDB}},
                                           KeyCase{"nbsp", "\xC2\xA0", {0xFF}},
                                           KeyCase{"euro_has_no_byte",
                                                   "\xE2\x82\xAC"
                                                   "a",
                                                   {'a'}},
                                           KeyCase{"control_glyph_is_no_control_key", "\xE2\x98\xBA", {}},
                                           KeyCase{"broken_byte",
                                                   "\xFF"
                                                   "a",
                                                   {'a'}},
                                           KeyCase{"cut_short_by_escape", "\xC3\x1B[A", {0, 72}}),
                         case_name);

// Terminals disagree on Home and End, so four spellings of each lead to 71 and 79. The keypad
// sequences give plain characters instead of extended keys; in these three the final byte lies
// 0x40 above the result, as with r (0x72) for 2 (0x32).
INSTANTIATE_TEST_SUITE_P(
    CursorAndEditing, KeyDecoderTableTest,
    ::testing::Values(KeyCase{"up", "\x1B[A", {0, 72}}, KeyCase{"down", "\x1B[B", {0, 80}},
                      KeyCase{"right", "\x1B[C", {0, 77}}, KeyCase{"left", "\x1B[D", {0, 75}},
                      KeyCase{"up_application_mode", "\x1BOA", {0, 72}}, KeyCase{"left_ss3", "\x1BOD", {0, 75}},
                      KeyCase{"home_csi", "\x1B[H", {0, 71}}, KeyCase{"end_csi", "\x1B[F", {0, 79}},
                      KeyCase{"home_ss3", "\x1BOH", {0, 71}}, KeyCase{"end_ss3", "\x1BOF", {0, 79}},
                      KeyCase{"home_vt220", "\x1B[1~", {0, 71}}, KeyCase{"end_vt220", "\x1B[4~", {0, 79}},
                      KeyCase{"home_rxvt", "\x1B[7~", {0, 71}}, KeyCase{"end_rxvt", "\x1B[8~", {0, 79}},
                      KeyCase{"insert", "\x1B[2~", {0, 82}}, KeyCase{"delete", "\x1B[3~", {0, 83}},
                      KeyCase{"page_up", "\x1B[5~", {0, 73}}, KeyCase{"page_down", "\x1B[6~", {0, 81}},
                      KeyCase{"shift_tab", "\x1B[Z", {0, 15}}, KeyCase{"keypad_enter", "\x1BOM", {13}},
                      KeyCase{"keypad_digit", "\x1BOr", {'2'}}, KeyCase{"keypad_plus", "\x1BOk", {'+'}}),
    case_name);

// The numbers before the tilde have gaps: 15 is F5 but 17 is F6, and 21 is F10 but 23 is F11. The
// scan codes jump as well, from 68 for F10 to 133 for F11, so neither side can be computed with
// one fixed offset.
INSTANTIATE_TEST_SUITE_P(FunctionKeys, KeyDecoderTableTest,
                         ::testing::Values(KeyCase{"f1_ss3", "\x1BOP", {0, 59}}, KeyCase{"f2_ss3", "\x1BOQ", {0, 60}},
                                           KeyCase{"f3_ss3", "\x1BOR", {0, 61}}, KeyCase{"f4_ss3", "\x1BOS", {0, 62}},
                                           KeyCase{"f1_rxvt", "\x1B[11~", {0, 59}},
                                           KeyCase{"f4_rxvt", "\x1B[14~", {0, 62}}, KeyCase{"f5", "\x1B[15~", {0, 63}},
                                           KeyCase{"f6", "\x1B[17~", {0, 64}}, KeyCase{"f7", "\x1B[18~", {0, 65}},
                                           KeyCase{"f8", "\x1B[19~", {0, 66}}, KeyCase{"f9", "\x1B[20~", {0, 67}},
                                           KeyCase{"f10", "\x1B[21~", {0, 68}}, KeyCase{"f11", "\x1B[23~", {0, 133}},
                                           KeyCase{"f12", "\x1B[24~", {0, 134}},
                                           KeyCase{"f1_linux", "\x1B[[A", {0, 59}},
                                           KeyCase{"f3_linux", "\x1B[[C", {0, 61}},
                                           KeyCase{"f5_linux", "\x1B[[E", {0, 63}}),
                         case_name);

// The second parameter is 1 plus a sum of bits: Shift 1, Alt 2, Ctrl 4, Meta 8. So 3 is Alt and 5
// is Ctrl; 9 is Meta, which counts as Alt, and 7 is Ctrl with Alt, where Alt wins and F6 gives
// 109. Shift-Up has no code of its own and falls back to 72. An extra Escape in front of a whole
// sequence also means Alt.
INSTANTIATE_TEST_SUITE_P(
    Modified, KeyDecoderTableTest,
    ::testing::Values(KeyCase{"alt_f1", "\x1B[1;3P", {0, 104}}, KeyCase{"alt_f2", "\x1B[1;3Q", {0, 105}},
                      KeyCase{"alt_f3", "\x1B[1;3R", {0, 106}}, KeyCase{"alt_f4", "\x1B[1;3S", {0, 107}},
                      KeyCase{"alt_f5", "\x1B[15;3~", {0, 108}}, KeyCase{"alt_f6", "\x1B[17;3~", {0, 109}},
                      KeyCase{"alt_f7", "\x1B[18;3~", {0, 110}}, KeyCase{"alt_f8", "\x1B[19;3~", {0, 111}},
                      KeyCase{"alt_f9", "\x1B[20;3~", {0, 112}}, KeyCase{"alt_f10", "\x1B[21;3~", {0, 113}},
                      KeyCase{"alt_f1_old_xterm", "\x1BO3P", {0, 104}},
                      KeyCase{"alt_f5_rxvt", "\x1B\x1B[15~", {0, 108}},
                      KeyCase{"alt_f6_rxvt", "\x1B\x1B[17~", {0, 109}}, KeyCase{"meta_f5", "\x1B[15;9~", {0, 108}},
                      KeyCase{"shift_f1", "\x1B[1;2P", {0, 84}}, KeyCase{"ctrl_f5", "\x1B[15;5~", {0, 98}},
                      KeyCase{"ctrl_f1_rxvt", "\x1B[11^", {0, 94}}, KeyCase{"ctrl_alt_f6", "\x1B[17;7~", {0, 109}},
                      KeyCase{"ctrl_up", "\x1B[1;5A", {0, 141}}, KeyCase{"alt_up", "\x1B[1;3A", {0, 152}},
                      KeyCase{"shift_up_is_up", "\x1B[1;2A", {0, 72}}, KeyCase{"ctrl_left", "\x1B[1;5D", {0, 115}},
                      KeyCase{"ctrl_up_rxvt", "\x1BOa", {0, 141}}, KeyCase{"shift_up_rxvt", "\x1B[a", {0, 72}},
                      KeyCase{"alt_delete", "\x1B[3;3~", {0, 163}}),
    case_name);

// The codes follow key positions, not the alphabet, and ignore case. O and [ normally open a
// longer sequence, so they become Alt keys only when the wait ends with nothing after them. Where
// no Alt code exists, as for !, Escape and the character come out separately. Of two Escapes
// before a letter, the first stands alone and the second makes the Alt key. Literals are split
// where the next character is a hex digit.
INSTANTIATE_TEST_SUITE_P(AltKeys, KeyDecoderTableTest,
                         ::testing::Values(KeyCase{"alt_c",
                                                   "\x1B"
                                                   "c",
                                                   {0, 46}},
                                           KeyCase{"alt_shift_c",
                                                   "\x1B"
                                                   "C",
                                                   {0, 46}},
                                           KeyCase{"alt_q", "\x1Bq", {0, 16}}, KeyCase{"alt_p", "\x1Bp", {0, 25}},
                                           KeyCase{"alt_a",
                                                   "\x1B"
                                                   "a",
                                                   {0, 30}},
                                           KeyCase{"alt_l", "\x1Bl", {0, 38}}, KeyCase{"alt_z", "\x1Bz", {0, 44}},
                                           KeyCase{"alt_m", "\x1Bm", {0, 50}},
                                           KeyCase{"alt_1",
                                                   "\x1B"
                                                   "1",
                                                   {0, 120}},
                                           KeyCase{"alt_9",
                                                   "\x1B"
                                                   "9",
                                                   {0, 128}},
                                           KeyCase{"alt_0",
                                                   "\x1B"
                                                   "0",
                                                   {0, 129}},
                                           KeyCase{"alt_minus", "\x1B-", {0, 130}},
                                           KeyCase{"alt_backspace", "\x1B\x7F", {0, 14}},
                                           KeyCase{"alt_enter", "\x1B\r", {0, 28}},
                                           KeyCase{"alt_o_alone", "\x1BO", {0, 24}},
                                           KeyCase{"alt_bracket_alone", "\x1B[", {0, 26}},
                                           KeyCase{"escape_then_key_without_alt_code", "\x1B!", {27, '!'}},
                                           KeyCase{"escape_then_alt_c",
                                                   "\x1B\x1B"
                                                   "c",
                                                   {27, 0, 46}}),
                         case_name);

// The x after a sequence shows where the decoder thinks it ended: a sequence without a key must
// vanish completely and must not take the following key with it. "\x1B[5A" is a cursor move and no
// key, while "\x1B[1;5A" is Ctrl-Up. An Escape or a carriage return inside a sequence abandons it
// and is then handled in its own right. After the wait, "\x1B[1;" yields nothing, although a bare
// "\x1B[" gives Alt-[.
INSTANTIATE_TEST_SUITE_P(
    DroppedWhole, KeyDecoderTableTest,
    ::testing::Values(
        KeyCase{"unknown_number", "\x1B[99~x", {'x'}}, KeyCase{"device_attributes_reply", "\x1B[?1;2cx", {'x'}},
        KeyCase{"cursor_report", "\x1B[12;40Rx", {'x'}}, KeyCase{"sgr_mouse", "\x1B[<0;10;5Mx", {'x'}},
        KeyCase{"focus_in", "\x1B[Ix", {'x'}}, KeyCase{"paste_start", "\x1B[200~x", {'x'}},
        KeyCase{"intermediate", "\x1B[2 qx", {'x'}}, KeyCase{"cursor_moves_are_no_keys", "\x1B[5Ax", {'x'}},
        KeyCase{"linux_unknown", "\x1B[[Zx", {'x'}}, KeyCase{"ss3_unknown", "\x1BOzx", {'x'}},
        KeyCase{"too_many_parameters", "\x1B[1;2;3~x", {'x'}}, KeyCase{"huge_number", "\x1B[123456789~x", {'x'}},
        KeyCase{"overlong", "\x1B[" + std::string(5000, '1') + "~x", {'x'}},
        KeyCase{"unfinished_at_timeout", "\x1B[1;", {}}, KeyCase{"cut_by_escape", "\x1B[1\x1B[B", {0, 80}},
        KeyCase{"cut_by_control", "\x1B[15\r", {13}}),
    case_name);

// These spellings lead to the same scan codes as the xterm and VT220 forms above, for example 79
// for End by either K or F.
INSTANTIATE_TEST_SUITE_P(AnsiBbs, KeyDecoderTableTest,
                         ::testing::Values(KeyCase{"end", "\x1B[K", {0, 79}}, KeyCase{"page_up", "\x1B[V", {0, 73}},
                                           KeyCase{"page_down", "\x1B[U", {0, 81}},
                                           KeyCase{"insert", "\x1B[@", {0, 82}}),
                         case_name);

// The caller's bytes: CP437 as it comes, and a longer wait for the rest of a sequence.
std::vector<int> decode_callers(std::string_view bytes) {
    KeyDecoder decoder = KeyDecoder::for_caller();
    for (const char c : bytes) decoder.feed(static_cast<std::uint8_t>(c), 0);
    // As in decode(), this closes any sequence still open; 1000 ms is past the caller's longer
    // wait too.
    decoder.expire(1000);
    return drain(decoder);
}

// The bytes C3 A9 are two keys here, while the console decoder joins them into the single key
// 0x82.
TEST(CallersKeyDecoderTest, PassesCp437BytesAsTheyAre) {
    EXPECT_EQ(decode_callers("\x82\xC4\xFF"), (std::vector<int>{0x82, 0xC4, 0xFF}));
    EXPECT_EQ(decode_callers("\xC3\xA9"), (std::vector<int>{0xC3, 0xA9}));  // no UTF-8 here
}

// The expected value comes from decode(), so the two decoders are held to each other and not to a
// second table. The samples are pure ASCII, because bytes from 0x80 up are meant to differ.
TEST(CallersKeyDecoderTest, ReadsTheSequencesOfTheConsoleDecoder) {
    for (const std::string bytes : {"\x1B[A", "\x1BOD", "\x1B[3~", "\x1B[11~", "\x1BOP", "\x1B[K", "\x1Bx"}) {
        // The leading Escape is cut from the failure message so that it does not reach the
        // terminal as a control byte.
        EXPECT_EQ(decode_callers(bytes), decode(bytes)) << bytes.substr(1);
    }
}

// WWIV's STDIO mode and telnet clients on a raw line end a line with CR NUL or CR LF.
TEST(CallersKeyDecoderTest, TheNulOrLineFeedAfterACarriageReturnIsPartOfThatEnter) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int> keys;
    };
    // Strings with a NUL are built with an explicit length, since a C string would end at it. One
    // byte at most is absorbed after a carriage return: in CR LF LF NUL the first line feed
    // disappears, the second is key 10, and the NUL is Ctrl-@. A second carriage return is not
    // absorbed but is an Enter that can absorb a byte in turn.
    const Case cases[] = {
        {"CR NUL", std::string("1\r\0", 3), {'1', 13}},
        {"CR LF", "1\r\n", {'1', 13}},
        {"two Enters", std::string("\r\0\r\0", 4), {13, 13}},
        {"CR CR LF", "\r\r\n", {13, 13}},
        {"LF alone", "a\n", {'a', 10}},
        {"NUL alone", std::string("a\0", 2), {'a', 0, 3}},
        {"only the byte right after", std::string("\r\n\n\0", 4), {13, 10, 0, 3}},
        {"CR then a key", "\rx", {13, 'x'}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_callers(c.bytes), c.keys) << c.name;
}

// The decoder must remember the carriage return after its key has been taken out. This memory has
// no time limit: the NUL is still absorbed five seconds later.
TEST(CallersKeyDecoderTest, ALineEndSplitAcrossReadsIsStillOneEnter) {
    KeyDecoder decoder = KeyDecoder::for_caller();
    decoder.feed('\r', 0);
    EXPECT_EQ(drain(decoder), (std::vector<int>{13}));
    decoder.feed(0, 5'000);
    EXPECT_EQ(drain(decoder), (std::vector<int>{}));
}

// On the console a line feed after Enter is a key in its own right, so the rule for the caller's
// line ends must not apply here.
TEST(KeyDecoderTest, TheConsoleKeepsEveryByteAfterACarriageReturn) {
    EXPECT_EQ(decode("\r\n"), (std::vector<int>{13, 10}));
}

// Both gaps are one millisecond shorter than the timeout, although together they exceed it. The
// sequence still decodes to Up, because each byte starts the wait again.
TEST(CallersKeyDecoderTest, WaitsLongerForTheRestOfASequence) {
    KeyDecoder decoder = KeyDecoder::for_caller();
    decoder.feed(0x1B, 0);
    decoder.feed('[', KeyDecoder::kCallerEscapeTimeoutMs - 1);
    decoder.feed('A', 2 * KeyDecoder::kCallerEscapeTimeoutMs - 2);
    EXPECT_EQ(drain(decoder), (std::vector<int>{0, 72}));

    // The second half uses much later times, which shows that the finished sequence left no old
    // deadline behind.
    decoder.feed(0x1B, 10'000);
    EXPECT_EQ(decoder.ms_until_timeout(10'000), KeyDecoder::kCallerEscapeTimeoutMs);
    decoder.feed('R', 10'500);  // half a second later: Escape, then the letter
    EXPECT_EQ(drain(decoder), (std::vector<int>{27, 'R'}));
}

// The Escape arrives at 100, so its deadline is 100 plus the timeout. At 130 there are 30 ms less
// to wait, one millisecond before the deadline expire() changes nothing, and exactly on it the
// Escape becomes key 27.
TEST(KeyDecoderTest, LoneEscapeWaitsForTheTimeoutThenIsEscape) {
    KeyDecoder decoder = KeyDecoder::for_console();
    EXPECT_EQ(decoder.ms_until_timeout(0), std::nullopt);
    decoder.feed(0x1B, 100);
    EXPECT_FALSE(decoder.has_key());
    EXPECT_EQ(decoder.ms_until_timeout(100), KeyDecoder::kConsoleEscapeTimeoutMs);
    EXPECT_EQ(decoder.ms_until_timeout(130), KeyDecoder::kConsoleEscapeTimeoutMs - 30);
    decoder.expire(100 + KeyDecoder::kConsoleEscapeTimeoutMs - 1);
    EXPECT_FALSE(decoder.has_key());
    // Past the deadline the remaining time is 0 and not negative. Asking does not settle the
    // Escape; it stays pending until expire() or feed() does so.
    EXPECT_EQ(decoder.ms_until_timeout(500), 0);
    decoder.expire(100 + KeyDecoder::kConsoleEscapeTimeoutMs);
    EXPECT_EQ(drain(decoder), std::vector<int>{27});
    EXPECT_EQ(decoder.ms_until_timeout(500), std::nullopt);
}

// A gap of 10 ms joins the two bytes into Alt-C. A gap of exactly the timeout already separates
// them, so the limit itself counts as too late.
TEST(KeyDecoderTest, EscapeAndALetterAreAltOnlyWhenTheyComeTogether) {
    KeyDecoder together = KeyDecoder::for_console();
    together.feed(0x1B, 0);
    together.feed('c', 10);
    EXPECT_EQ(drain(together), (std::vector<int>{0, 46}));

    KeyDecoder apart = KeyDecoder::for_console();  // no expire() in between: feed() settles the wait itself
    apart.feed(0x1B, 0);
    apart.feed('c', KeyDecoder::kConsoleEscapeTimeoutMs);
    EXPECT_EQ(drain(apart), (std::vector<int>{27, 'c'}));
}

// At 120 the full timeout is left again, although the Escape came at 0. The closing tilde ends the
// sequence, and with it the wait, so nullopt follows.
TEST(KeyDecoderTest, TheWaitRunsFromTheLatestByte) {
    KeyDecoder decoder = KeyDecoder::for_console();
    decoder.feed(0x1B, 0);
    decoder.feed('[', 40);
    decoder.feed('1', 80);
    decoder.feed('5', 120);
    EXPECT_EQ(decoder.ms_until_timeout(120), KeyDecoder::kConsoleEscapeTimeoutMs);
    decoder.feed('~', 160);
    EXPECT_EQ(drain(decoder), (std::vector<int>{0, 63}));
    EXPECT_EQ(decoder.ms_until_timeout(160), std::nullopt);
}

// The bytes arrive 5 ms apart, the last of the ten at 45 ms. The x between the two sequences must
// neither be lost nor become part of one.
TEST(KeyDecoderTest, SequencesSplitAcrossFeedsStillDecode) {
    KeyDecoder decoder = KeyDecoder::for_console();
    const std::string bytes = "\x1B[1;3Px\x1B[A";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        decoder.feed(static_cast<std::uint8_t>(bytes[i]), static_cast<std::int64_t>(i) * 5);
    }
    EXPECT_EQ(drain(decoder), (std::vector<int>{0, 104, 'x', 0, 72}));
}

// Goes through 256 byte values after each of five unfinished prefixes, with a new decoder for
// every pair. What the pair itself yields does not matter here; the table tests cover that.
TEST(KeyDecoderTest, EveryByteValueAfterEscapeLeavesTheDecoderUsable) {
    for (int byte = 0; byte < 256; ++byte) {
        for (const char* prefix : {"\x1B", "\x1B[", "\x1BO", "\x1B[[", "\x1B[1;"}) {
            KeyDecoder decoder = KeyDecoder::for_console();
            for (const char* p = prefix; *p != '\0'; ++p) decoder.feed(static_cast<std::uint8_t>(*p), 0);
            decoder.feed(static_cast<std::uint8_t>(byte), 0);
            decoder.expire(1000);
            // The keys of the pair are thrown away so that the next check sees nothing but the z.
            drain(decoder);
            decoder.feed('z', 2000);
            // A z alone proves that no half-read sequence or queued key is left over. The message
            // skips the prefix's Escape and gives the byte as a number.
            EXPECT_EQ(drain(decoder), std::vector<int>{'z'}) << prefix + 1 << " then " << byte;
        }
    }
}

}  // namespace
}  // namespace plebix
