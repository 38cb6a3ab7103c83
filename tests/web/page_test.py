#!/usr/bin/env python3
"""The tutorial's web page in a headless browser: Chromium over its DevTools
protocol, or Firefox ESR over WebDriver BiDi.

In both, every key script of the screen table is typed at the page's waits, one key
per wait, and the page's cells (read through its test hook) and its text are
compared with the model's at each wait and at the end; the page runs from disk and
under a strict policy; and nothing may appear in its console. In Chromium the text
is read from the accessibility tree, the pixels are compared with pictures drawn
here from the model's cells, and the page's own duties are checked (duties.py).

Usage: page_test.py --site build/web --dump-tool build/screen_scripts_dump --font PSF
                    [--browser chromium|firefox] [--browser-path PATH]
"""
import argparse
import subprocess
import sys
import tempfile
import time
import traceback
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import devtools  # noqa: E402
import duties  # noqa: E402
import model_picture  # noqa: E402
import screens  # noqa: E402

# The model's clock (07-04-2026 10:15:42.50), given to the page too, so that even the
# clock's digits agree.
FIXED_CLOCK = devtools.fixed_clock(2026, 7, 4, 10, 15, 42, 500)
# A policy the page breaks would be a console error, in every browser.
POLICY_WATCH = """document.addEventListener("securitypolicyviolation", (e) =>
  console.error(`policy: ${e.violatedDirective} refused ${e.blockedURI}`));"""


def chromium_cases(t):
    menu = t.dump / "menu-ctrl-c" / "wait-01"
    picture = duties.check_picture
    return [
        ("menu picture, scale 1", lambda: picture(t, menu, 800, 600, 1, 1)),
        ("menu picture, scale 2", lambda: picture(t, menu, 1600, 1000, 1, 2)),
        ("menu picture, scale 3 on a screen of 2 pixels a point", lambda: picture(t, menu, 1200, 700, 2, 3)),
        ("menu picture, scale 2 on a screen of 1.5 pixels a point", lambda: picture(t, menu, 1000, 700, 1.5, 2)),
        ("menu picture, scale 2 on a screen of 1.75 pixels a point", lambda: picture(t, menu, 860, 530, 1.75, 2)),
        ("menu picture, scale 3 on a screen of 3 pixels a point", lambda: picture(t, menu, 800, 500, 3, 3)),
        ("menu picture, smoothly scaled to a 1280x720 window",
         lambda: duties.check_smooth_picture(t, menu, 1280, 720, 1)),
        ("menu picture, smoothly scaled on a phone", lambda: duties.check_smooth_picture(t, menu, 390, 844, 3)),
        # Double lines and their corners, with and without the 9th column.
        ("exit screen picture", lambda: picture(t, t.dump / "choice-4" / "last", 800, 600, 1, 1,
                                                ("char 52", "char 13"))),
        # The logotype in red, with the section's mixed corners.
        ("last page of chapter three, picture",
         lambda: picture(t, t.dump / "chapter-three" / "wait-05", 800, 600, 1, 1,
                         ("char 51", "char 13", "char 32", "char 32"))),
        ("the screen fits every window", lambda: duties.check_fit(t)),
        ("on a phone: a tap, its keyboard's text, the page's Enter", lambda: duties.check_phone(t)),
        ("what a screen reader is told, and copying", lambda: duties.check_said(t)),
        ("reduced motion: nothing blinks", lambda: duties.check_reduced_motion(t)),
        ("blink", lambda: duties.check_blink(t)),
        ("the browser keeps its keys, the program its own", lambda: duties.check_browser_keys(t)),
        ("keys typed with the focus nowhere", lambda: duties.check_keys_with_nothing_focused(t)),
        ("characters typed in the code page, and ones it lacks", lambda: duties.check_typed_characters(t)),
        ("paste", lambda: duties.check_paste(t)),
        ("keys typed while loading", lambda: duties.check_type_ahead(t)),
        ("a file that hangs, stalls or is missing", lambda: duties.check_failures(t)),
        ("loader.js missing", lambda: duties.check_missing_loader(t)),
        ("strict policies of hosts", lambda: duties.check_policies(t)),
        ("nothing in the console", lambda: duties.check_quiet(t)),
        ("clock from the browser", lambda: duties.check_clock(t)),
        ("the Break button", lambda: duties.check_break_button(t)),
        ("start again", lambda: duties.check_start_again(t)),
        ("opened from disk", lambda: duties.check_from_disk(t)),
    ]


def firefox_cases(t):
    return [
        ("opened from disk", lambda: duties.check_from_disk(t)),
        ("under the page's own policy as a header", lambda: duties.check_policies(t, duties.POLICIES[:1])),
        ("nothing in the console", lambda: duties.check_quiet(t)),
    ]


def open_browser(kind, path):
    if kind == "firefox":
        import bidi  # noqa: PLC0415 - only this browser needs it
        return bidi.Browser(bidi.find_firefox(path))
    return devtools.Browser(devtools.find_chromium(path))


def main():
    sys.stdout.reconfigure(line_buffering=True)
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--site", required=True, help="the built page (build/web)")
    ap.add_argument("--dump-tool", required=True, help="screen_scripts_dump")
    ap.add_argument("--font", required=True, help="the PSF font the page draws with")
    ap.add_argument("--browser", choices=("chromium", "firefox"), default="chromium")
    ap.add_argument("--browser-path", default=None, help="the browser to run (default: found on PATH)")
    args = ap.parse_args()
    passed, failed = 0, 0
    with tempfile.TemporaryDirectory(prefix="sectiii-web-") as scratch:
        dump, keep = Path(scratch) / "dump", Path(tempfile.mkdtemp(prefix="sectiii-web-pictures-"))
        subprocess.run([args.dump_tool, str(dump)], check=True)
        names = dump.joinpath("index.txt").read_text().split()
        rules = devtools.Rules()
        with devtools.serve(args.site, rules) as site, open_browser(args.browser, args.browser_path) as browser:
            t = duties.Page(browser, site, Path(args.site), rules, dump, model_picture.read_font(args.font), keep)
            cases = [(f"script {name}", lambda name=name: screens.run_script(browser, site, dump, name))
                     for name in names]
            cases += chromium_cases(t) if args.browser == "chromium" else firefox_cases(t)
            browser.before_each_document(FIXED_CLOCK)
            browser.before_each_document(POLICY_WATCH)
            for name, case in cases:
                browser.resize(800, 600)
                began = time.monotonic()
                try:
                    case()
                    problems = browser.problems()
                    if problems:
                        raise AssertionError("the page reported: " + "; ".join(problems))
                    passed += 1
                    print(f"PASS {name} ({time.monotonic() - began:.1f} s)")
                except Exception as error:  # noqa: BLE001 - report it and go on
                    failed += 1
                    print(f"FAIL {name}: {error}")
                    if not isinstance(error, AssertionError):
                        traceback.print_exc()
                browser.events.clear()
        if not any(keep.iterdir()):
            keep.rmdir()
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
