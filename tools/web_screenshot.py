#!/usr/bin/env python3
"""Takes the README's picture of the web page: the menu in headless Chromium, with the
clock the pictures of the screens use and blinking standing still.

Usage: web_screenshot.py SITE OUT.png   (Debian's python3 with python3-websocket)
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "web"))
import devtools  # noqa: E402

def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with devtools.serve(sys.argv[1]) as site, devtools.Browser(devtools.find_chromium(), 800, 520) as browser:
        browser.before_each_document(devtools.fixed_clock(2026, 7, 4, 10, 15, 42))
        browser.load(site + "index.html?blink=0")
        browser.js("sectiiiStarted.then((page) => page.settled(1))")
        Path(sys.argv[2]).write_bytes(browser.screenshot(0, 0, 800, 520))


if __name__ == "__main__":
    main()
