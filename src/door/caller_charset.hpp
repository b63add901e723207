#pragma once

namespace plebix {

// The character set of the caller's terminal. The door, its files and its console always
// hold CP437; what differs is what goes over the line.
enum class CallerCharset {
    cp437,       // bytes both ways as they are
    utf8,        // output as the UTF-8 of each CP437 glyph, typing decoded from UTF-8
    utf8_input,  // typing decoded from UTF-8 alone: the BBS converts the output itself
    automatic,   // asked of the terminal at start: utf8 or cp437
};

}  // namespace plebix
