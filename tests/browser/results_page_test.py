#!/usr/bin/env python3
"""The results page in a real browser: headless Chromium loads what plebix-admin html
wrote for the results views' board, and its DOM must hold every topic, choice, count and
percentage of the board's own export, with the hostile texts as text and no element or
attribute made from them. The page must parse as HTML5 without a single error
(html5lib, strict), and screenshots at phone and desktop widths, light and dark, are left
in the screenshots directory for a person to look at.

Exits 77 (ctest: skipped) when chromium or html5lib is missing, except under CI, where
that is a failure: `scripts/setup browser` installs both."""

import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

try:
    import html5lib
except ImportError:
    html5lib = None

ARGS = None
SKIPPED = 77

# Everything the page may hold; an element or attribute made from a text would not be here.
ELEMENTS = {"html", "head", "meta", "title", "style", "body", "header", "h1", "p", "time", "main",
            "section", "h2", "div", "svg", "g", "text", "rect", "table", "caption", "thead",
            "tbody", "tfoot", "tr", "th", "td", "span"}
ATTRIBUTES = {"lang", "charset", "name", "content", "datetime", "class", "id", "role", "aria-label",
              "aria-labelledby", "width", "height", "x", "y", "scope"}

SCREENS = [("phone-light", 390, 844, False), ("phone-dark", 390, 844, True),
           ("desktop-light", 1280, 1000, False), ("desktop-dark", 1280, 1000, True)]


def chromium(*arguments):
    with tempfile.TemporaryDirectory() as profile:
        command = ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                   "--user-data-dir=" + profile, *arguments]
        return subprocess.run(command, check=True, capture_output=True, timeout=300).stdout


def local_name(tag):
    return tag.rsplit("}", 1)[-1]


def descendants(element, name):
    """Elements named name below element, in any namespace (SVG's are in its own)."""
    return [found for found in element.iter() if found is not element and local_name(found.tag) == name]


def text_of(element):
    return " ".join("".join(element.itertext()).split())


def counted(number, one, many):
    return f"{number} {one if number == 1 else many}"


class ResultsPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.board = tempfile.mkdtemp(prefix="plebix-page-")
        subprocess.run([ARGS.board_writer, cls.board], check=True)
        export = subprocess.run([ARGS.admin, "export", "--format", "json"], cwd=cls.board, check=True,
                                capture_output=True, text=True)
        cls.topics = json.loads(export.stdout)["topics"]
        cls.page = os.path.join(cls.board, "results.html")
        subprocess.run([ARGS.admin, "html", "--title", "<i>The</i> Board", "-o", cls.page], cwd=cls.board,
                       check=True)
        dom = chromium("--dump-dom", "file://" + cls.page).decode("utf-8")
        cls.dom = html5lib.parse(dom, treebuilder="etree", namespaceHTMLElements=False)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.board)

    def test_parses_as_html5_without_an_error(self):
        with open(self.page, "rb") as page:
            html5lib.HTMLParser(strict=True).parse(page.read())

    def test_no_element_or_attribute_comes_from_a_text(self):
        for element in self.dom.iter():
            self.assertIn(local_name(element.tag), ELEMENTS)
            for attribute in element.attrib:
                self.assertIn(local_name(attribute), ATTRIBUTES)
                self.assertFalse(local_name(attribute).startswith("on"))
        self.assertEqual(text_of(self.dom.find(".//title")), "<i>The</i> Board")
        self.assertEqual(text_of(self.dom.find(".//h1")), "<i>The</i> Board")

    def test_every_topic_choice_count_and_share_is_there(self):
        sections = self.dom.findall(".//section")
        self.assertEqual(len(sections), len(self.topics))
        for section, topic in zip(sections, self.topics):
            with self.subTest(topic=topic["number"]):
                self.assertEqual(text_of(section.find("h2")), f"{topic['number']}. {topic['text']}")
                settings = topic.get("settings", {})
                if settings.get("closed"):
                    self.assertTrue(text_of(section.find("p")).startswith("Final results: closed "))
                if settings.get("results") == "after-close" and not settings.get("closed"):
                    # Sealed: one line and not a single count, bar or row.
                    self.assertTrue(text_of(section.find("p")).startswith("Results sealed until the topic closes"))
                    self.assertEqual(descendants(section, "g") + section.findall(".//tr"), [])
                    self.assertNotIn("%", text_of(section))
                    continue
                bars = descendants(section, "g")
                rows = section.findall(".//tbody/tr")
                self.assertEqual(len(bars), len(topic["choices"]))
                self.assertEqual(len(rows), len(topic["choices"]))
                for bar, row, choice in zip(bars, rows, topic["choices"]):
                    lines = " ".join(filter(None, [choice["line1"], choice["line2"]]))
                    figures = f"{counted(choice['votes'], 'vote', 'votes')}, {choice['percent']}%"
                    spoken = f"{choice['number']}. {lines}: {figures}"
                    self.assertEqual(bar.get("aria-label"), spoken)
                    self.assertEqual(text_of(descendants(bar, "title")[0]), spoken)
                    shown = " ".join(text_of(text) for text in descendants(bar, "text"))
                    self.assertEqual(" ".join(shown.split()), " ".join(f"{choice['number']}. {lines} {figures}".split()))
                    self.assertEqual(descendants(bar, "rect")[1].get("width"), f"{choice['percent']}%")
                    cells = [text_of(cell) for cell in row]
                    self.assertEqual(cells, [f"{choice['number']}. {choice['line1']}{choice['line2']}",
                                             str(choice["votes"]), f"{choice['percent']}%"])
                if topic["choices"]:
                    total = [text_of(cell) for cell in section.find(".//tfoot/tr")]
                    self.assertEqual(total, ["Total votes", str(topic["total_votes"]), ""])
                else:
                    self.assertEqual(text_of(section.find("p")), f"No choices yet. Total votes: {topic['total_votes']}")

    def test_hostile_texts_show_as_text(self):
        hostile = next(topic for topic in self.topics if topic["text"].startswith("<script>"))
        section = self.dom.findall(".//section")[hostile["number"] - 1]
        self.assertIn("<script>alert('topic')</script>", text_of(section.find("h2")))
        self.assertIn('"><img src=x onerror=alert(1)>', text_of(section))
        self.assertIn("<a href='javascript:alert(2)'>link</a>", text_of(section))

    def test_screenshots_at_phone_and_desktop_widths(self):
        os.makedirs(ARGS.screenshots, exist_ok=True)
        for name, width, height, dark in SCREENS:
            with self.subTest(screen=name):
                path = os.path.join(ARGS.screenshots, name + ".png")
                if os.path.exists(path):
                    os.remove(path)
                chromium(f"--window-size={width},{height}", "--screenshot=" + path,
                         *(["--force-dark-mode"] if dark else []), "file://" + self.page)
                with open(path, "rb") as png:
                    header = png.read(24)
                self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(struct.unpack(">II", header[16:24]), (width, height))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--admin", required=True)
    parser.add_argument("--board-writer", required=True)
    parser.add_argument("--screenshots", required=True)
    ARGS, rest = parser.parse_known_args()
    missing = [name for name, there in (("chromium", shutil.which("chromium")), ("python3-html5lib", html5lib))
               if not there]
    if missing:
        print("Not installed: " + ", ".join(missing) + " (scripts/setup browser installs them)")
        return 1 if os.environ.get("CI") else SKIPPED
    result = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
