#!/usr/bin/env python3
"""Writes the default screen files of the door: SYSOP.MNU, USER.MNU, LIST.HDR, RESULT.HDR.

This script is the source of the art; the files beside it are its output and are
committed too, so a board can be set up without Python. Run it again after a change:

    python3 data/screens/make_screens.py

The files are code page 437 text with "\\n\\r" line ends. They use only what the door's
own ANSI interpreter understands (ESC [ ... m with 0, 1, 30-37, 40-47), so the local
screen shows exactly what a caller sees. Every reset sets light grey on black at once
(ESC [ 0 ; 37 ; 40 m), so that a terminal with a white default background shows them
as a black one does. No line draws in column 80: the PC console
wraps after writing there, and the line end would then leave an empty row.
"""

import pathlib
import re

ESC = "\x1b"
LINE_END = "\n\r"
WIDTH = 79  # widest line, in columns
MAX_MENU_ROWS = 18  # the prompt follows the menu and the status line keeps row 25

# Colours as ANSI SGR parameters.
RESET = "0;37"  # the PC's own light grey, not the terminal's default
FRAME = "0;1;34"  # bright blue
LOGO_BLOCKS = ("0;1;37", "0;1;36", "0;1;36", "0;36", "0;36", "0;34")  # fading down the rows
LOGO_SHADOW = "0;34"
TITLE = "0;1;37"
KEY = "0;1;33"
BRACKET = "0;36"
TEXT = "0;37"
NOTE = "0;32"
LABEL = "0;1;33"
RULE = "0;1;34"


def sgr(params):
    # A reset gives the terminal's own default background, which is white on a light
    # terminal: every reset sets black again at once, so the screens read the same there.
    if params.split(";")[0] == "0":
        params += ";40"
    return f"{ESC}[{params}m"


def visible_width(line):
    return len(re.sub(r"\x1b\[[0-9;]*m", "", line))


def screen_bytes(lines):
    for line in lines:
        width = visible_width(line)
        if width > WIDTH:
            raise ValueError(f"line of {width} columns: {line!r}")
    return (LINE_END.join(lines) + LINE_END + sgr(RESET)).encode("cp437")


# --- the menus ---------------------------------------------------------------------

INNER = 76  # columns between the frame's side bars; the frame takes columns 2 to 79

# The name in solid blocks with a line-drawn shadow.
LOGO = (
    "██████╗ ██╗     ███████╗██████╗ ██╗██╗  ██╗",
    "██╔══██╗██║     ██╔════╝██╔══██╗██║╚██╗██╔╝",
    "██████╔╝██║     █████╗  ██████╔╝██║ ╚███╔╝ ",
    "██╔═══╝ ██║     ██╔══╝  ██╔══██╗██║ ██╔██╗ ",
    "██║     ███████╗███████╗██████╔╝██║██╔╝ ██╗",
    "╚═╝     ╚══════╝╚══════╝╚═════╝ ╚═╝╚═╝  ╚═╝",
)


def framed(content, width=None):
    """One row inside the frame; `content` may hold colours, `width` is its visible width."""
    width = visible_width(content) if width is None else width
    return " " + sgr(FRAME) + "║" + content + sgr(RESET) + " " * (INNER - width) + sgr(FRAME) + "║"


def centred(text, colour):
    left = (INNER - len(text)) // 2
    return framed(" " * left + sgr(colour) + text, left + len(text))


def logo_rows():
    rows = []
    for text, block_colour in zip(LOGO, LOGO_BLOCKS):
        left = (INNER - len(text)) // 2
        content, colour = " " * left, None
        for glyph in text:
            wanted = block_colour if glyph == "█" else LOGO_SHADOW
            if glyph != " " and wanted != colour:
                content += sgr(wanted)
                colour = wanted
            content += glyph
        rows.append(framed(content, left + len(text)))
    return rows


def command(key, text):
    """A command as it stands in a menu column: the key in brackets and what it does."""
    cell = sgr(BRACKET) + "[" + sgr(KEY) + key + sgr(BRACKET) + "] " + sgr(TEXT) + text
    return cell, len(key) + 3 + len(text)


def command_rows(left_column, right_column):
    rows = []
    for left, right in zip(left_column, right_column):
        content, width = "   ", 3
        for index, entry in enumerate((left, right)):
            if entry is None:
                continue
            cell, cell_width = command(*entry)
            pad = (40 if index == 1 else 0) - width
            content += " " * max(pad, 0) + cell
            width += max(pad, 0) + cell_width
        rows.append(framed(content, width))
    return rows


def menu(subtitle, right_column):
    left_column = [
        ("n", "Vote on topic n  (or !n)"),
        ("V", "Vote on every unvoted topic"),
        ("A", "Add a topic"),
        ("#", "How to vote"),
    ]
    rows = [" " + sgr(FRAME) + "╔" + "═" * INNER + "╗"]
    rows += [framed("")]
    rows += logo_rows()
    rows += [centred(subtitle, NOTE)]
    rows += [" " + sgr(FRAME) + "╟" + "─" * INNER + "╢"]
    rows += [framed("")]
    rows += command_rows(left_column, right_column)
    rows += [framed("")]
    rows += [" " + sgr(FRAME) + "╚" + "═" * INNER + "╝"]
    if len(rows) > MAX_MENU_ROWS:
        raise ValueError(f"menu of {len(rows)} rows")
    return rows


SYSOP_MENU = menu(
    "░▒▓  the sysop's voting booth  ▓▒░",
    [("L", "List the topics"), ("R", "Results  (Rn: topic n)"), ("D", "Delete a topic"), ("Q", "Quit")],
)

USER_MENU = menu(
    "░▒▓  the voting booth  ▓▒░",
    [("L", "List the topics"), ("R", "Results  (Rn: topic n)"), ("Q", "Quit"), None],
)


# --- the headings --------------------------------------------------------------------


def title_bar(text):
    """A full-width double rule with the title set into its middle."""
    label = "╡ " + text + " ╞"
    left = (WIDTH - len(label)) // 2
    right = WIDTH - len(label) - left
    return (sgr(FRAME) + "═" * left + "╡ " + sgr(TITLE) + text + sgr(FRAME) + " ╞" + "═" * right)


def rule(segments):
    """Single rules under the column labels: (first column, last column) pairs."""
    line, column = "", 1
    for first, last in segments:
        line += " " * (first - column) + "─" * (last - first + 1)
        column = last + 1
    return sgr(RULE) + line


# Topic rows: number right-aligned in columns 2-4, vote total in 8-10, text from 14.
LIST_HEADER = [
    title_bar("Topics open for voting"),
    sgr(LABEL) + " No.  Votes  Topic",
    rule([(2, 4), (7, 11), (14, WIDTH)]),
]

# Result rows: votes in columns 1-3, percent in 7-9, choice number in 12-13 with its full
# stop in 14, choice text from 16. The door writes a centred title on row 1 first.
RESULT_HEADER = [
    sgr(LABEL) + "Votes   %  No. Choice",
    rule([(1, 5), (7, 9), (12, 14), (16, WIDTH)]),
]


def main():
    here = pathlib.Path(__file__).resolve().parent
    for name, lines in (
        ("SYSOP.MNU", SYSOP_MENU),
        ("USER.MNU", USER_MENU),
        ("LIST.HDR", LIST_HEADER),
        ("RESULT.HDR", RESULT_HEADER),
    ):
        (here / name).write_bytes(screen_bytes(lines))


if __name__ == "__main__":
    main()
