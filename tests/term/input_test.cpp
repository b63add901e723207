/*
 * Scripts what the sysop types at the local keyboard (keys) and what the caller sends
 * (line.incoming), runs one or more calls on in, and compares both the result and the bytes echoed
 * to the line. The hooks fake stands in for the runtime: it counts idle waits, watchdog runs and
 * time checks, records the sysop keys offered to it and supplies the clock. Time moves when a test
 * adds to hooks.ms, and the callbacks queued in hooks.on_idle let bytes arrive in the middle of a
 * wait. Input must be scripted before the call that reads it, since a wait with nothing left to
 * deliver ends in ScriptExhausted.
 */
#include "term/input.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_name.hpp"
#include "support/fakes.hpp"
#include "support/terminal_parts.hpp"

namespace plebix {
namespace {

using testing::ScriptExhausted;

// The names keys, line, hooks, in and out used by the tests come from TerminalParts. GoogleTest
// builds a new fixture for each test, so counters and leftover input do not carry over.
class InputTest : public ::testing::Test, protected testing::TerminalParts {};

// One typed entry, the 16-bit number read from it, and the exact bytes echoed, line end included.
struct NumberCase {
    const char* typed;
    std::int16_t value;
    const char* echo;
};

class InputNumberTest : public InputTest, public ::testing::WithParamInterface<NumberCase> {};

// The echo is checked apart from the value because the two differ: a letter is accepted into the
// field and echoed, and drops out when the digits are read.
TEST_P(InputNumberTest, ReadsTheDigitsOfWhatWasTyped) {
    keys.type(GetParam().typed);
    EXPECT_EQ(in.input_number(), GetParam().value);
    EXPECT_EQ(line.take(), GetParam().echo);
}

// Values wrap to 16 bits: 65537 - 65536 = 1 and 40000 - 65536 = -25536. The minus sign is dropped
// like a letter, so "-7" gives 7, and an entry without digits gives 0. In "12\b3" the backspace
// removes the 2, which leaves 13.
INSTANTIATE_TEST_SUITE_P(Entries, InputNumberTest,
                         ::testing::Values(NumberCase{"12a3\r", 123, "12a3\n\r"},
                                           NumberCase{"123456\r", 12345, "12345\n\r"},  // a sixth is refused
                                           NumberCase{"\r", 0, "\n\r"}, NumberCase{"abc\r", 0, "abc\n\r"},
                                           NumberCase{"65537\r", 1, "65537\n\r"},
                                           NumberCase{"40000\r", -25536, "40000\n\r"}, NumberCase{"-7\r", 7, "-7\n\r"},
                                           NumberCase{"12\b3\r", 13, "12\b \b3\n\r"}));

// The caller of input_line asks for 300, yet the line stops at 255 and the 45 further keys are not
// echoed.
TEST_F(InputTest, LineHoldsAtMost255Characters) {
    keys.type(std::string(300, 'k') + "\r");
    EXPECT_EQ(in.input_line(300), std::string(255, 'k'));
    EXPECT_EQ(line.take(), std::string(255, 'k') + "\n\r");
}

// The surplus d produces no bell and no echo, and Enter still ends a full line.
TEST_F(InputTest, KeysBeyondTheMaximumAreDroppedSilently) {
    keys.type("abcd\r");
    EXPECT_EQ(in.input_line(3), "abc");
    EXPECT_EQ(line.take(), "abc\n\r");
}

// The first two erases meet an empty line and send nothing. Then ab loses its b, c is added, and
// two erases empty the line before d. The echo therefore has three "\b \b" groups for five erase
// keys.
TEST_F(InputTest, BackspaceAndDeleteEraseButNotPastTheStart) {
    // The literal is split because a, b and c are hex digits and would otherwise be read as part
    // of the \x7F escape.
    keys.type(
        "\b\x7F"
        "ab\x7F"
        "c\b\bd\r");
    EXPECT_EQ(in.input_line(10), "d");
    EXPECT_EQ(line.take(), "ab\b \bc\b \b\b \bd\n\r");
}

TEST_F(InputTest, EmptyLineStillEchoesTheLineEnd) {
    keys.type("\r");
    EXPECT_EQ(in.input_line(3), "");
    EXPECT_EQ(line.take(), "\n\r");
}

// A line feed is not echoed as a line end and does not finish the entry; it is skipped, and b
// joins the same line.
TEST_F(InputTest, OnlyCarriageReturnEndsALine) {
    line.incoming = "a\nb\r";
    EXPECT_EQ(in.input_line(10), "ab");
}

// Form feed, bell, shift-out, shift-in, NUL and the rest type nothing: they are neither
// echoed nor counted, so the field still takes its full length of characters.
TEST_F(InputTest, ControlBytesAreNeitherEchoedNorCounted) {
    // The NUL is appended as a char because a C string would end there. With a maximum of 3, the
    // result "abc" shows that no control byte took a place; d is the first key too many.
    line.incoming = std::string("a\f\a\x0e\x0f") + '\0' + "\x01\x1f" + "bc" + "\x0e" + "d\r";
    EXPECT_EQ(in.input_line(3), "abc");
    EXPECT_EQ(line.take(), "abc\n\r");
}

// A key that is already there is taken without an idle wait, but the watchdog still runs at least
// once.
TEST_F(InputTest, EditorWaitsInTheIdleCallAndRunsTheWatchdog) {
    keys.type("\r");
    in.input_line(3);
    EXPECT_EQ(hooks.idle_waits, 0);
    EXPECT_GE(hooks.watchdogs, 1);
    EXPECT_THROW(in.input_line(3), ScriptExhausted);  // nothing typed: it waits, it does not spin
}

// The sysop's L comes out first although the caller's bytes were set earlier. The three bytes of
// the caller's up arrow arrive as a single extended key, 72.
TEST_F(InputTest, LocalKeysComeBeforeTheCallersAndTheCallersSequencesAreOneKey) {
    line.incoming = "\x7F\x1B[A\xE9";
    keys.type("L");
    EXPECT_EQ(in.get_key(), character_key('L'));
    EXPECT_EQ(in.get_key(), character_key(0x7F));
    EXPECT_EQ(in.get_key(), extended_key(72));
    EXPECT_EQ(in.get_key(), character_key(0xE9));  // CP437 from the caller passes as it is
}

// Extended local keys are offered to the runtime first, in typing order. It consumes Alt-C (46),
// Alt-F5 (108) and Alt-F6 (109); F1 and the up arrow are offered too but come back to the reader.
// The plain x is not offered.
TEST_F(InputTest, ExtendedLocalKeysComeWholeAndTheSysopsAreUsedUp) {
    keys.type_extended(59);  // F1
    keys.type_extended(kAltCScanCode);
    keys.type_extended(kAltF5ScanCode);
    keys.type_extended(kAltF6ScanCode);
    keys.type_extended(72);  // up arrow
    keys.type("x");
    EXPECT_EQ(in.get_key(), extended_key(59));
    EXPECT_EQ(in.get_key(), extended_key(72));  // the runtime took the three between
    EXPECT_EQ(in.get_key(), character_key('x'));
    EXPECT_EQ(hooks.sysop_keys, (std::vector<std::uint8_t>{59, 46, 108, 109, 72}));
}

// Keys that the runtime consumes in the middle of an entry must leave neither a character nor an
// echo behind.
TEST_F(InputTest, SysopKeysInALineLeaveOnlyWhatWasTyped) {
    keys.type("m");
    keys.type_extended(kAltF6ScanCode);
    keys.type("l");
    keys.type_extended(kAltF5ScanCode);
    keys.type_extended(kAltCScanCode);
    keys.type("\r");
    EXPECT_EQ(in.input_line(5), "ml");
    EXPECT_EQ(line.take(), "ml\n\r");
}

// The check must happen even when a key is ready at once, or a steady typist would never meet the
// time limit.
TEST_F(InputTest, KeyWaitsCheckTheTimeOnEveryPass) {
    keys.type("x");
    in.get_key();
    EXPECT_GE(hooks.time_checks, 1);
    EXPECT_THROW(in.get_key(), ScriptExhausted);
}

// The sysop's L must stay in the keyboard queue, which is what the exhausted() check proves. Two
// calls give at least two time checks, and no idle wait is needed because the bytes are already
// there.
TEST_F(InputTest, RemoteWaitKeyTakesTheCallersKeyAndNoLocalKey) {
    keys.type("L");
    line.incoming = "\x7F\x1BOP";
    EXPECT_EQ(in.remote_wait_key(), character_key(0x7F));
    EXPECT_EQ(in.remote_wait_key(), extended_key(59));
    EXPECT_FALSE(keys.exhausted());
    EXPECT_GE(hooks.time_checks, 2);
    EXPECT_EQ(hooks.idle_waits, 0);
}

// The first idle call brings nothing and the second brings z. That makes two empty passes and one
// that finds the byte, hence at least three time checks.
TEST_F(InputTest, RemoteWaitKeyWaitsInTheIdleCallForTheByte) {
    hooks.on_idle.push_back([] {});
    hooks.on_idle.push_back([this] { line.incoming = "z"; });
    EXPECT_EQ(in.remote_wait_key(), character_key('z'));
    EXPECT_EQ(hooks.idle_waits, 2);
    EXPECT_GE(hooks.time_checks, 3);
}

// With a null line attached, the byte set in line.incoming must not be seen by either query.
TEST_F(InputTest, LocalModeAsksNoLine) {
    out.attach_line(nullptr);
    in.attach_line(nullptr);
    line.incoming = "x";
    EXPECT_FALSE(in.key_waiting());
    EXPECT_FALSE(in.remote_key_waiting());
}

struct YesNoCase {
    const char* key;
    char answer;
};

class YesNoTest : public InputTest, public ::testing::WithParamInterface<YesNoCase> {};

// One character key settles the answer, and nothing is echoed; showing the answer is left to the
// calling code.
TEST_P(YesNoTest, OnlyYIsYes) {
    keys.type(GetParam().key);
    EXPECT_EQ(in.yes_no(), GetParam().answer);
    EXPECT_EQ(line.take(), "");
}

// Whatever character is not y or Y counts as no, including Enter and Escape, so a stray key cannot
// confirm anything.
INSTANTIATE_TEST_SUITE_P(Keys, YesNoTest,
                         ::testing::Values(YesNoCase{"y", 'Y'}, YesNoCase{"Y", 'Y'}, YesNoCase{"n", 'N'},
                                           YesNoCase{"N", 'N'}, YesNoCase{"\r", 'N'}, YesNoCase{"q", 'N'},
                                           YesNoCase{"\x1B", 'N'}));

TEST_F(InputTest, CallersLoneEscapeIsNoOnceItsWaitIsOver) {
    line.incoming = "\x1B";
    // Moving the clock by the whole timeout in one idle call turns the pending byte into a
    // finished Escape key, which answers N.
    hooks.on_idle.push_back([this] { hooks.ms += KeyDecoder::kCallerEscapeTimeoutMs; });
    EXPECT_EQ(in.yes_no(), 'N');
    line.incoming = "y";  // nothing of the Escape is left over for the next answer
    EXPECT_EQ(in.yes_no(), 'Y');
    EXPECT_EQ(line.take(), "");
}

struct HotkeyCase {
    const char* name;
    const char* allowed;
    const char* typed;
    char key;
};

class HotkeyTest : public InputTest, public ::testing::WithParamInterface<HotkeyCase> {};

// Keys outside the set are read and discarded without an echo. The comparison ignores case, and
// the result is upper case however the set or the key was written.
TEST_P(HotkeyTest, WaitsForAKeyOfTheSetAndUpperCasesIt) {
    keys.type(GetParam().typed);
    EXPECT_EQ(in.input_hotkey(GetParam().allowed), GetParam().key);
    EXPECT_EQ(line.take(), "");
}

// In "xq1b" the x, q and 1 are passed over before b matches the B of the set. Escape gets no
// special treatment: it is returned when the set holds it and skipped when it does not.
INSTANTIATE_TEST_SUITE_P(Keys, HotkeyTest,
                         ::testing::Values(HotkeyCase{"LowerTypedUpperInSet", "aB", "xq1b", 'B'},
                                           HotkeyCase{"UpperTypedLowerInSet", "aB", "A", 'A'},
                                           HotkeyCase{"Digit", "aQ1", "z1", '1'},
                                           HotkeyCase{"EscapeOutsideTheSetIsPassedOver", "yn", "\x1Bn", 'N'},
                                           HotkeyCase{"EscapeInTheSet", "q\x1B", "\x1B", '\x1B'}),
                         testing::CaseName());

// Scan code 72 equals the character code of H, so comparing bare codes would accept the arrow. The
// exhausted queue shows that the arrow was skipped and the typed h gave the answer.
TEST_F(InputTest, HotkeyTakesNoScanCodeForALetter) {
    keys.type_extended(72);  // up arrow, whose scan code is the code of H
    keys.type("h");
    EXPECT_EQ(in.input_hotkey("H"), 'H');
    EXPECT_TRUE(keys.exhausted());
}

// Here line is the text returned, while echo is what goes out over the line.
struct MaskedCase {
    const char* name;
    const char* typed;
    char mask;
    int max;
    const char* line;
    const char* echo;
};

class MaskedInputTest : public InputTest, public ::testing::WithParamInterface<MaskedCase> {};

// The entry ends with "\n" alone, unlike input_line, which sends "\n\r".
TEST_P(MaskedInputTest, EchoesTheMaskAndALoneLineFeed) {
    const MaskedCase& c = GetParam();
    keys.type(c.typed);
    EXPECT_EQ(in.input_masked(c.mask, c.max), c.line);
    EXPECT_EQ(line.take(), c.echo);
}

// In the first case s and e show two marks, the backspace removes one, and c, r, e fill the field
// to its four places. DEL then frees a place for t, giving "scrt".
INSTANTIATE_TEST_SUITE_P(Entries, MaskedInputTest,
                         ::testing::Values(MaskedCase{"ErasesWithBackspaceAndDel", "se\bcre\x7Ft\r", '*', 4, "scrt",
                                                      "**\b \b***\b \b*\n"},
                                           MaskedCase{"DropsKeysPastItsMaximum", "abcdef\r", '#', 3, "abc", "###\n"},
                                           MaskedCase{"EraseAtTheStartSendsNothing", "\b\r", '*', 3, "", "\n"},
                                           MaskedCase{"EscapeTypesNothing",
                                                      "a\x1B"
                                                      "b\r",
                                                      '*', 8, "ab", "**\n"}),
                         testing::CaseName());

// The arrow's code 72 must not enter the text as H. The a and 254 of the k keys fill the 255
// places, although 1000 were asked for.
TEST_F(InputTest, MaskedInputHoldsAt255AndTakesNoExtendedKey) {
    keys.type("a");
    keys.type_extended(72);
    keys.type(std::string(300, 'k') + "\r");
    EXPECT_EQ(in.input_masked('*', 1000), "a" + std::string(254, 'k'));
    EXPECT_EQ(line.take(), std::string(255, '*') + "\n");
}

// Step back, overwrite with a space, step back again: this removes one character from the screen.
const std::string kSpinnerErase = "\b \b";

TEST_F(InputTest, SpinnerTurnsItsMarkEveryFortyFiveMillisecondsThroughAllFourFrames) {
    keys.type("abcd\r");
    EXPECT_EQ(in.input_spinner(10), "abcd");
    const std::string& e = kSpinnerErase;
    EXPECT_EQ(line.take(), " " + e + "a-" + e + "b|" + e + "c\\" + e + "d/" + e + "\n-");
    EXPECT_EQ(hooks.delays, (std::vector<int>{45, 45, 45, 45, 45}));
}

// A size of 2 leaves room for one character. Where two erase groups stand side by side, the first
// removes the mark and the second removes the a.
TEST_F(InputTest, SpinnerHoldsOneCharacterFewerThanItsSize) {
    keys.type("ab\b\bc\r");
    EXPECT_EQ(in.input_spinner(2), "c");
    const std::string& e = kSpinnerErase;
    // b is dropped; the first erase takes a back, the second finds nothing to erase.
    EXPECT_EQ(line.take(), " " + e + "a-" + e + "|" + e + e + "\\" + e + "/" + e + "c-" + e + "\n|");
}

// Alt-F6 is consumed before it can use up a turn. The arrow is offered to the runtime as well, but
// it is not consumed, so the mark moves on once without a character.
TEST_F(InputTest, SpinnerTakesTheSysopsKeysWithoutAFrameOfTheirOwn) {
    keys.type_extended(kAltF6ScanCode);
    keys.type("a");
    keys.type_extended(72);  // up arrow: a frame that types nothing
    keys.type("\r");
    EXPECT_EQ(in.input_spinner(5), "a");
    const std::string& e = kSpinnerErase;
    EXPECT_EQ(line.take(), " " + e + "a-" + e + "|" + e + "\n\\");
    EXPECT_EQ(hooks.sysop_keys, (std::vector<std::uint8_t>{kAltF6ScanCode, 72}));
}

// ---- Keys that are no characters ----

// A key sequence as a caller's terminal sends it.
struct SequenceCase {
    // The bytes are a std::string because the CtrlAt entry holds a NUL, at which a C string would
    // end.
    const char* name;
    std::string bytes;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of raw escape
// bytes when a case fails.
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

// Left and Delete must stay out of this list: they erase, and the tests below expect the
// characters around the sequence to survive. Many entries end in a letter or contain digits, so a
// sequence that is taken apart would show up in the text.
const std::vector<SequenceCase> kCallerSequences = {
    {"XtermUp", "\x1B[A"},
    {"XtermDown", "\x1B[B"},
    {"XtermRight", "\x1B[C"},
    {"ApplicationUp", "\x1BOA"},
    {"ApplicationRight", "\x1BOC"},
    {"XtermHome", "\x1B[H"},
    {"XtermEnd", "\x1B[F"},
    {"ApplicationHome", "\x1BOH"},
    {"Vt220Home", "\x1B[1~"},
    {"Vt220Insert", "\x1B[2~"},
    {"Vt220End", "\x1B[4~"},
    {"Vt220PageUp", "\x1B[5~"},
    {"Vt220PageDown", "\x1B[6~"},
    {"Vt100F1", "\x1BOP"},
    {"Vt100F4", "\x1BOS"},
    {"PuttyF1", "\x1B[11~"},
    {"PuttyF4", "\x1B[14~"},
    {"XtermF5", "\x1B[15~"},
    {"XtermF10", "\x1B[21~"},
    {"XtermF12", "\x1B[24~"},
    {"XtermAltF6", "\x1B[17;3~"},
    {"ShiftUp", "\x1B[1;2A"},
    {"SyncTermEnd", "\x1B[K"},
    {"SyncTermInsert", "\x1B[@"},
    {"SyncTermPageUp", "\x1B[V"},
    {"AltX", "\x1Bx"},
    {"AltShiftR", "\x1BR"},
    {"UnknownSequence", "\x1B[99~"},
    {"CtrlAt", std::string(1, '\0')},
};

class CallerSequenceTest : public InputTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(CallerSequenceTest, TypesNothingIntoALineAndTheKeysAroundItStay) {
    line.incoming = "a" + GetParam().bytes + "b\r";
    EXPECT_EQ(in.input_line(10), "ab");
    EXPECT_EQ(line.take(), "ab\n\r");
}

// A leaked Escape would answer N, and the leaked A of "\x1B[A" would match the hotkey set "AB" too
// early. The expected Y and B rule out both.
TEST_P(CallerSequenceTest, IsNoAnswer) {
    line.incoming = GetParam().bytes + "y" + GetParam().bytes + "b";
    EXPECT_EQ(in.yes_no(), 'Y');
    EXPECT_EQ(in.input_hotkey("AB"), 'B');
    EXPECT_EQ(line.take(), "");
}

TEST_P(CallerSequenceTest, TypesNothingIntoAMaskedLine) {
    line.incoming = "a" + GetParam().bytes + "b\r";
    EXPECT_EQ(in.input_masked('*', 10), "ab");
    EXPECT_EQ(line.take(), "**\n");
}

INSTANTIATE_TEST_SUITE_P(RealTerminals, CallerSequenceTest, ::testing::ValuesIn(kCallerSequences), testing::CaseName());

// Extended keys of the PC's table by scan code: Up, Down, Right, F1, F5, Home, End, PgUp,
// F10, F12, Insert, PgDn, Alt-F1, Alt-Q. (Left and Delete erase.)
const std::vector<std::uint8_t> kLocalExtendedKeys = {72, 80, 77, 59, 63, 71, 79, 73, 68, 134, 82, 81, 104, 16};

// Several of these scan codes are also codes of printable characters, such as 72 for H and 80 for
// P. One taken for a character would appear in the line or turn the answer into N.
TEST_F(InputTest, LocalExtendedKeysTypeNothingIntoALineOrAnAnswer) {
    keys.type("a");
    for (const std::uint8_t scan_code : kLocalExtendedKeys) keys.type_extended(scan_code);
    keys.type("b\r");
    for (const std::uint8_t scan_code : kLocalExtendedKeys) keys.type_extended(scan_code);
    keys.type("y");
    EXPECT_EQ(in.input_line(10), "ab");
    EXPECT_EQ(in.yes_no(), 'Y');
    EXPECT_EQ(line.take(), "ab\n\r");
}

struct EraseCase {
    const char* name;
    std::string caller_bytes;
};

void PrintTo(const EraseCase& c, std::ostream* os) { *os << c.name; }

class EraseKeyTest : public InputTest, public ::testing::WithParamInterface<EraseCase> {};

// All variants must behave like a plain backspace: the c goes, "\b \b" is echoed once, and d takes
// its place.
TEST_P(EraseKeyTest, ErasesTheLastCharacter) {
    line.incoming = "abc" + GetParam().caller_bytes + "d\r";
    EXPECT_EQ(in.input_line(10), "abd");
    EXPECT_EQ(line.take(), "abc\b \bd\n\r");
}

INSTANTIATE_TEST_SUITE_P(Keys, EraseKeyTest,
                         ::testing::Values(EraseCase{"Backspace", "\b"}, EraseCase{"Del", "\x7F"},
                                           EraseCase{"XtermLeft", "\x1B[D"}, EraseCase{"ApplicationLeft", "\x1BOD"},
                                           EraseCase{"Vt220Delete", "\x1B[3~"}),
                         testing::CaseName());

// Left does not move a cursor within the line; it erases like Delete. The two keys together take c
// and b away.
TEST_F(InputTest, LocalLeftAndDeleteEraseToo) {
    keys.type("abc");
    keys.type_extended(kLeftScanCode);
    keys.type_extended(kDeleteKeyScanCode);
    keys.type("d\r");
    EXPECT_EQ(in.input_line(10), "ad");
}

// ---- The caller's Escape, on the fake clock ----

TEST_F(InputTest, CallersLoneEscapeIsEscapeOnceItsWaitIsOverAndTypesNothing) {
    line.incoming = "ab\x1B";
    // One millisecond short of the timeout, the Escape is still open and must not be settled yet.
    hooks.on_idle.push_back([this] { hooks.ms += KeyDecoder::kCallerEscapeTimeoutMs - 1; });
    hooks.on_idle.push_back([this] {
        hooks.ms += 1;  // now the Escape is due, and nothing else has come
        line.incoming = "c\r";
    });
    EXPECT_EQ(in.input_line(10), "abc");
    EXPECT_EQ(line.take(), "abc\n\r");
}

// The clock moves and the next bytes arrive in the same idle call, so the reader has no empty pass
// in which to settle the Escape. R must still come out as a letter and not as Alt-R.
TEST_F(InputTest, CallersEscapeNeverSwallowsTheKeyAfterIt) {
    line.incoming = "\x1B";
    hooks.on_idle.push_back([this] {
        hooks.ms += 500;
        line.incoming = "R\r";
    });
    EXPECT_EQ(in.input_line(3), "R");
    EXPECT_EQ(line.take(), "R\n\r");
}

// Looking for a key starts the wait without yielding one. From then on remote_escape_wait_ms()
// gives the time left, 0 once the Escape is due, and nullopt when no Escape is pending, so 0 and
// nullopt must not be treated alike.
TEST_F(InputTest, CallersEscapeIsAKeyOfItsOwnForTheChat) {
    line.incoming = "\x1B";
    EXPECT_FALSE(in.remote_key_waiting());
    EXPECT_EQ(in.remote_escape_wait_ms(), KeyDecoder::kCallerEscapeTimeoutMs);
    hooks.ms += KeyDecoder::kCallerEscapeTimeoutMs;
    EXPECT_EQ(in.remote_escape_wait_ms(), 0);
    EXPECT_EQ(in.remote_wait_key(), character_key(kEscape));
    EXPECT_EQ(in.remote_escape_wait_ms(), std::nullopt);
}

// The clock never moves here: a local Escape is complete at once and does not join with the D into
// Alt-D. The literal is split because D is a hex digit.
TEST_F(InputTest, LocalEscapeTypesNothingEither) {
    keys.type(
        "\x1B"
        "Doors\r");
    EXPECT_EQ(in.input_line(10), "Doors");
    EXPECT_EQ(line.take(), "Doors\n\r");
}

// Without any digit the result is an empty string, not an error.
TEST(StripNonDigits, KeepsTheDigitsInOrder) {
    EXPECT_EQ(strip_non_digits("1x2"), "12");
    EXPECT_EQ(strip_non_digits("a1b2c3!"), "123");
    EXPECT_EQ(strip_non_digits("none"), "");
    EXPECT_EQ(strip_non_digits(""), "");
}

}  // namespace
}  // namespace plebix
