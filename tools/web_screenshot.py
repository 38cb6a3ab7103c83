#!/usr/bin/env python3
"""Takes the README's pictures of the web page in headless Chromium, with the clock
the pictures of the screens use and blinking standing still: the menu in a desktop
window, or (--phone) on a phone held upright (390x844 CSS pixels at 3 device pixels
each, touch), with its row of keys, shrunk to two thirds.

Usage: web_screenshot.py [--phone] SITE OUT.png   (Debian's python3 with python3-websocket)
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "web"))
import devtools  # noqa: E402


def main():
    args = sys.argv[1:]
    phone = "--phone" in args
    args = [a for a in args if a != "--phone"]
    if len(args) != 2:
        sys.exit(__doc__)
    width, height = (390, 844) if phone else (800, 520)
    with devtools.serve(args[0]) as site, devtools.Browser(devtools.find_chromium(), width, height) as browser:
        browser.resize(width, height, 3 if phone else 1, mobile=phone)
        browser.before_each_document(devtools.fixed_clock(2026, 7, 4, 10, 15, 42))
        browser.load(site + "index.html?blink=0")
        browser.js("sectiiiStarted.then((page) => page.settled(1))")
        Path(args[1]).write_bytes(browser.screenshot(0, 0, width, height, 2 / 3 if phone else 1))


if __name__ == "__main__":
    main()
