// libFuzzer target for the key decoders of the console and of the caller's line: any
// bytes, arriving at any pace, must come out as a well-formed stream of PC key codes (an
// extended key's 0 always followed by its scan code, never more than two codes a byte),
// with a wait that never exceeds the escape timeout, and must leave the decoder able to
// read the next key as it is once the wait is over. Any breach aborts.
//
// The input is a run of (gap, byte) pairs: the byte arrives gap x 8 ms after the one
// before it. The first byte picks the decoder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "term/key_decoder.hpp"

namespace plebix {
namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// Takes every key waiting; every extended key comes whole.
std::size_t drain(KeyDecoder& decoder) {
    std::size_t codes = 0;
    while (decoder.has_key()) {
        const std::uint8_t code = decoder.pop_key();
        ++codes;
        if (code == 0) {
            require(decoder.has_key());
            decoder.pop_key();
            ++codes;
        }
    }
    return codes;
}

void check(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    KeyDecoder decoder = (data[0] & 1) != 0 ? KeyDecoder::for_caller() : KeyDecoder::for_console();
    const int timeout = decoder.escape_timeout_ms();
    std::int64_t now = 0;
    std::size_t bytes = 0;
    std::size_t codes = 0;
    for (std::size_t i = 1; i + 1 < size; i += 2) {
        now += data[i] * 8;
        decoder.feed(data[i + 1], now);
        ++bytes;
        codes += drain(decoder);
        const auto wait = decoder.ms_until_timeout(now);
        require(!wait || (*wait >= 0 && *wait <= timeout));
    }
    decoder.expire(now + timeout);
    codes += drain(decoder);
    require(codes <= 2 * bytes + 2);
    require(!decoder.ms_until_timeout(now + timeout));

    decoder.feed('z', now + 2 * timeout);
    require(decoder.has_key() && decoder.pop_key() == 'z' && !decoder.has_key());
}

}  // namespace
}  // namespace plebix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plebix::check(data, size);
    return 0;
}
