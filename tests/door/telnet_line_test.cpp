// The telnet stage of the caller's line: what the door asks for at start, commands and
// subnegotiations filtered out wherever the reads split them, RFC 1143 answers, Enter in
// its three forms, and 0xFF and CR on the way out.

#include "door/telnet_line.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.hpp"
#include "support/fake_line.hpp"
#include "support/span_splits.hpp"

namespace plebix::testing {
namespace {

// 0xFF opens each telnet command. The four below add the verb, so kWill + kEcho is the three bytes
// FF FB 01.
const std::string kIac = "\xff";
const std::string kWill = kIac + "\xfb";
const std::string kWont = kIac + "\xfc";
const std::string kDo = kIac + "\xfd";
const std::string kDont = kIac + "\xfe";
const std::string kEcho = "\x01";
const std::string kSga = "\x03";
// Built by count, because a string made from the literal "\0" would end at the zero and be empty.
const std::string kBinary = std::string(1, '\0');
const std::string kNaws = "\x1f";
const std::string kTtype = "\x18";

// The door offers to echo, and wants suppress-go-ahead and binary in both directions. These 15
// bytes come ahead of any answer, so each expected output below starts with them.
const std::string kStartRequests = kWill + kEcho + kWill + kSga + kDo + kSga + kWill + kBinary + kDo + kBinary;

// Everything that is waiting for the door now.
std::string read_all(TelnetLine& telnet) {
    // byte_waiting() has to be true for data alone: input that holds nothing but commands gives an
    // empty string here.
    std::string data;
    while (telnet.byte_waiting()) data.push_back(static_cast<char>(telnet.receive()));
    return data;
}

struct Exchange {
    const char* name;
    std::string from_caller;
    std::string to_door;
    std::string answers;  // what the door sends back, after its start requests
};

class TelnetInput : public ::testing::TestWithParam<Exchange> {};

TEST_P(TelnetInput, GivesTheDoorTheDataAloneWhereverTheReadsSplitIt) {
    const Exchange& exchange = GetParam();
    // Split 0 and the last split hand the input over in one piece; those between cut it at each
    // inner byte. An input of three bytes is run four times, with a new line and a new telnet
    // stage each time, because option states and half-read commands carry over between reads.
    for (std::size_t split = 0; split <= exchange.from_caller.size(); ++split) {
        FakeCallerLine line;
        TelnetLine telnet(line);
        line.incoming = exchange.from_caller.substr(0, split);
        std::string data = read_all(telnet);
        // The first part has been drained by now, so assigning the second loses nothing.
        line.incoming = exchange.from_caller.substr(split);
        data += read_all(telnet);
        line.flush_within(0);
        EXPECT_EQ(data, exchange.to_door) << "split after " << split;
        EXPECT_EQ(line.take(), kStartRequests + exchange.answers) << "split after " << split;
    }
}

// In OnOffOn the first DONT ECHO only refuses the door's offer and gets no reply. DO then turns
// echo on (WILL), its repeat is silent, DONT turns it off (WONT), and the last DONT is silent
// again. In CrThenACommand the command parts CR from LF, so the LF comes through as data. "\xf1"
// and "a" are separate literals because a hex escape would swallow the letter as another digit.
INSTANTIATE_TEST_SUITE_P(
    Exchanges, TelnetInput,
    ::testing::Values(
        Exchange{"PlainText", "vote 1", "vote 1", ""},
        Exchange{"CrNulIsEnter", "a\r" + std::string(1, '\0') + "b", "a\rb", ""},
        Exchange{"CrLfIsEnter", "a\r\nb\r\n", "a\rb\r", ""}, Exchange{"LoneCrsAreEachEnter", "\r\r\n\r", "\r\r\r", ""},
        Exchange{"IacIacIsOneFF", "x" + kIac + kIac + "y", "x\xffy", ""},
        Exchange{"CommandsAreDropped", kIac + "\xf1" + "a" + kIac + "\xf6" + kIac + "\xf9" + "b", "ab", ""},
        Exchange{"SubnegotiationIsDropped", kIac + "\xfa" + kTtype + std::string(1, '\0') + "xterm" + kIac + "\xf0z",
                 "z", ""},
        Exchange{
            "SubnegotiationWithAnEscapedFF",
            kIac + "\xfa" + kNaws + std::string(1, '\0') + kIac + kIac + std::string(1, '\0') + "\x18" + kIac + "\xf0q",
            "q", ""},
        Exchange{"CrThenACommand", "\r" + kIac + "\xf1" + "\n", "\r\n", ""},
        Exchange{"AgreementsToTheRequestsNeedNoAnswer",
                 kDo + kEcho + kDo + kSga + kWill + kSga + kDo + kBinary + kWill + kBinary + "k", "k", ""},
        Exchange{"OptionsTheDoorDoesNotTakeAreRefused", kWill + kNaws + kDo + kTtype + kWill + kTtype, "",
                 kDont + kNaws + kWont + kTtype + kDont + kTtype},
        Exchange{"TheCallerMayNotEchoToo", kWill + kEcho, "", kDont + kEcho},
        Exchange{"ARefusedRequestIsNotAskedAgain", kDont + kEcho + kWont + kBinary + kDont + kBinary, "", ""},
        Exchange{"OnOffOnIsAnsweredOnlyOnChange",
                 kDont + kEcho + kDo + kEcho + kDo + kEcho + kDont + kEcho + kDont + kEcho, "",
                 kWill + kEcho + kWont + kEcho}),
    CaseName());

TEST(TelnetOutput, DoublesFFAndSendsCrAsCrNulUntilTheCallerTakesBinary) {
    FakeCallerLine line;
    TelnetLine telnet(line);
    line.flush_within(0);
    line.take();
    // In text mode FF is doubled, LF stays as it is, and CR gets a NUL after it, so three bytes
    // become five.
    for (const char c : std::string("\xff\n\r")) telnet.send(static_cast<std::uint8_t>(c));
    line.flush_within(0);
    EXPECT_EQ(line.take(), "\xff\xff\n\r" + std::string(1, '\0'));

    // DO BINARY agrees to the door's own offer and so concerns the outgoing direction. read_all()
    // is called for its effect: the command is acted on only when the input is read.
    line.incoming = kDo + kBinary;
    read_all(telnet);
    EXPECT_TRUE(telnet.door_option_on(TelnetLine::kBinary));
    for (const char c : std::string("\n\r\xff")) telnet.send(static_cast<std::uint8_t>(c));
    line.flush_within(0);
    // Binary mode drops the NUL after CR, but FF is still doubled, as it would otherwise open a
    // command.
    EXPECT_EQ(line.take(), "\n\r\xff\xff");

    // A screen file goes as one span, and is changed all the same.
    const std::string screen = "\xff\xc9\xff";
    telnet.send(std::span(reinterpret_cast<const std::uint8_t*>(screen.data()), screen.size()));
    line.flush_within(0);
    EXPECT_EQ(line.take(), "\xff\xff\xc9\xff\xff");
}

// One output in both modes; the two expectations differ just where a CR is sent.
struct OutputCase {
    std::string sent;
    std::string text_mode;  // what goes out until the caller takes binary
    std::string binary;
};

// Whole runs go below between the bytes telnet changes; wherever a span starts or ends,
// the caller gets what the bytes one by one would give.
TEST(TelnetOutput, SpansSplitAnywhereGiveWhatTheBytesOneByOneGive) {
    const std::string nul(1, '\0');
    const OutputCase cases[] = {
        {"", "", ""},
        {"Menu Command :", "Menu Command :", "Menu Command :"},
        {"\xff", "\xff\xff", "\xff\xff"},
        {"\xff\xff", "\xff\xff\xff\xff", "\xff\xff\xff\xff"},
        {"\r", "\r" + nul, "\r"},
        {"art\n\r\xc9\xff\xcd\n\r", "art\n\r" + nul + "\xc9\xff\xff\xcd\n\r" + nul, "art\n\r\xc9\xff\xff\xcd\n\r"},
        {"\r\xff\r", "\r" + nul + "\xff\xff\r" + nul, "\r\xff\xff\r"},
    };
    // The mode is a state of the telnet stage, so each mode gets a new one, and for binary the
    // caller's agreement is read before anything is sent.
    for (const bool binary : {false, true}) {
        FakeCallerLine line;
        TelnetLine telnet(line);
        if (binary) {
            line.incoming = kDo + kBinary;
            read_all(telnet);
        }
        // The cases of a mode share one telnet stage, so a CR or FF at the end of one must not
        // change what the next sends. "\r\xff\r" goes out as CR NUL FF FF CR NUL in text mode and
        // as CR FF FF CR in binary.
        for (const OutputCase& c : cases) {
            EXPECT_EQ(sent_by_both_roads(telnet, line, c.sent), binary ? c.binary : c.text_mode)
                << "binary " << binary << ", sent " << ::testing::PrintToString(c.sent);
        }
    }
}

}  // namespace
}  // namespace plebix::testing
