#!/usr/bin/python3
"""The shipped documents agree with the tree: the changelog's newest entry
carries the project's version, every relative link of the README, HACKING.md
and the guides reaches a file, every picture a guide shows is installed beside
it, the licence is MIT in LICENSE and in the Debian copyright file alike, and
the manual pages' NAME lines read cleanly in whatis.

Usage: dist_test.py SOURCE_DIR PROJECT_VERSION
"""
import pathlib
import re
import sys
import unittest

TOP = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2]
VERSION = sys.argv[2] if len(sys.argv) > 2 else ""
LINK = re.compile(r"\]\(([^)\s]+)\)")


def links(path):
    """The relative links of a Markdown file, anchors and addresses left out."""
    text = path.read_text(encoding="utf-8")
    text = re.sub(r"```.*?```", "", text, flags=re.S)  # code blocks hold no links
    found = []
    for target in LINK.findall(text):
        target = target.split("#")[0]
        if target and not re.match(r"[a-z]+:", target):
            found.append(target)
    return found


class Documents(unittest.TestCase):
    def test_changelog_names_the_project_version(self):
        first = (TOP / "dist/changelog").read_text(encoding="utf-8").splitlines()[0]
        self.assertEqual(first.split()[1], f"({VERSION})", first)

    def test_relative_links_reach_files(self):
        pages = [TOP / "README.md", TOP / "HACKING.md", *sorted((TOP / "docs").glob("*.md"))]
        for page in pages:
            for target in links(page):
                with self.subTest(page=page.name, link=target):
                    self.assertTrue((page.parent / target).exists(), f"{page.name} -> {target}")

    def test_guides_link_only_to_pictures_installed_beside_them(self):
        cmake = (TOP / "dist/CMakeLists.txt").read_text(encoding="utf-8")
        listed = re.search(r"set\(KELMAR_GUIDE_PICTURES(.*?)\)", cmake, re.S)
        self.assertIsNotNone(listed)
        installed = set(listed.group(1).split())
        for guide in sorted((TOP / "docs").glob("guide.*.md")):
            for target in links(guide):
                with self.subTest(guide=guide.name, link=target):
                    # The guides are installed compressed: a link to another
                    # document would not reach it there.
                    self.assertIn(target, installed, f"{guide.name} -> {target} is not installed")

    def test_licence_is_mit_in_license_and_copyright(self):
        licence = (TOP / "LICENSE").read_text(encoding="utf-8")
        self.assertTrue(licence.startswith("MIT License"))
        copyright_file = (TOP / "dist/copyright").read_text(encoding="utf-8")
        paragraphs = copyright_file.split("\n\n")
        self.assertIn("License: MIT", paragraphs[1].splitlines())
        body = paragraphs[2].splitlines()
        self.assertEqual(body[0], "License: MIT")
        text = "\n".join("" if line == " ." else line[1:] for line in body[1:])
        self.assertIn(text.strip(), licence)
        self.assertTrue(text.strip().startswith("Permission is hereby granted"))

    def test_manual_name_lines_have_no_break_marks(self):
        for page in ("dist/man/kelmar32.1.in", "dist/man/ja/kelmar32.1.in"):
            lines = (TOP / page).read_text(encoding="utf-8").splitlines()
            heading = next(i for i, line in enumerate(lines) if line.startswith(".SH "))
            name = lines[heading + 1]
            with self.subTest(page=page):
                self.assertTrue(name.startswith("kelmar32 \\- "), name)
                self.assertNotIn("\\:", name)
                self.assertNotIn(":", name.split("\\- ", 1)[1])
                self.assertIn('"kelmar @PROJECT_VERSION@"', lines[0])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
