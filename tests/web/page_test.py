#!/usr/bin/env python3
"""The tutorial's web page in headless Chromium, over the DevTools protocol.

Every key script of the screen table is typed at the page's waits, one key per
wait, and the page's cells (read through its test hook) are compared with the
model's at each wait and at the end. The menu's pixels are compared with a picture
drawn here from the model's cells with the same font. Then the page's own duties:
keys the browser must not have, the blink, the Break button, starting again.

Usage: page_test.py --site build/web --dump-tool build/screen_scripts_dump --font PSF
"""
import argparse
import base64
import json
import sys
import tempfile
import subprocess
import traceback
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import devtools  # noqa: E402
import model_picture  # noqa: E402

COLUMNS = 80
# The model's clock (07-04-2026 10:15:42.50), given to the page too, so that even the
# clock's digits agree.
FIXED_CLOCK = devtools.fixed_clock(2026, 7, 4, 10, 15, 42, 500)
SHAPES = {0: "hidden", 1: "underline", 2: "block"}

# --- keys: a key of the dump as the browser's keyboard sends it ---

# Scan code: (key, code, Windows key code, modifiers); Alt 1, Ctrl 2, Shift 8.
EXTENDED = {71: ("Home", "Home", 36, 0), 72: ("ArrowUp", "ArrowUp", 38, 0), 73: ("PageUp", "PageUp", 33, 0),
            75: ("ArrowLeft", "ArrowLeft", 37, 0), 77: ("ArrowRight", "ArrowRight", 39, 0),
            79: ("End", "End", 35, 0), 80: ("ArrowDown", "ArrowDown", 40, 0),
            81: ("PageDown", "PageDown", 34, 0), 82: ("Insert", "Insert", 45, 0),
            83: ("Delete", "Delete", 46, 0), 15: ("Tab", "Tab", 9, 8),
            133: ("F11", "F11", 122, 0), 134: ("F12", "F12", 123, 0)}
for n in range(1, 11):
    for base, modifiers in ((58, 0), (83, 8), (93, 2), (103, 1)):
        EXTENDED[base + n] = (f"F{n}", f"F{n}", 111 + n, modifiers)
CONTROL = {13: ("Enter", "Enter", 13, "\r"), 8: ("Backspace", "Backspace", 8, ""),
           9: ("Tab", "Tab", 9, ""), 27: ("Escape", "Escape", 27, "")}


def press(browser, line):
    """Types one key of a key file: `char N`, `ext N` or `break`."""
    kind, _, value = line.partition(" ")
    if kind == "break":
        return browser.key("Pause", "Pause", 19, modifiers=2)
    n = int(value)
    if kind == "ext":
        key, code, vk, modifiers = EXTENDED[n]
        return browser.key(key, code, vk, modifiers=modifiers)
    if n in CONTROL:
        key, code, vk, text = CONTROL[n]
        return browser.key(key, code, vk, text)
    if 1 <= n <= 26:  # Ctrl and a letter
        letter = chr(ord("a") + n - 1)
        return browser.key(letter, "Key" + letter.upper(), ord(letter.upper()), modifiers=2)
    ch = model_picture.code_page_character(n)
    if ch.isascii() and ch.isalnum():
        code, vk = ("Digit" if ch.isdigit() else "Key") + ch.upper(), ord(ch.upper())
    else:
        code, vk = {" ": ("Space", 32)}.get(ch, ("", 0))
    return browser.key(ch, code, vk, ch, modifiers=8 if ch.isupper() else 0)


# --- what the page shows, against the model's dump ---

class Shown:
    """The page's display as its test hook tells it."""

    def __init__(self, browser):
        state = browser.js("({cells: sectiii.cells(), cursor: sectiii.cursor, border: sectiii.border})")
        self.cells = base64.b64decode(state["cells"])
        self.cursor = state["cursor"]
        self.border = state["border"]


def read_varies(path):
    mask = [False] * (COLUMNS * 25)
    for line in path.read_text().split("\n"):
        if line.strip():
            row, column, length = map(int, line.split())
            for i in range(length):
                mask[(row - 1) * COLUMNS + column - 1 + i] = True
    return mask


def display_differences(stem, shown):
    """Where the page differs from the model's display `stem` (.bin, .cursor, .border, .vary)."""
    expected = stem.with_suffix(".bin").read_bytes()
    varies = read_varies(stem.with_suffix(".vary"))
    out = []
    for i in range(COLUMNS * 25):
        want, got = expected[2 * i:2 * i + 2], shown.cells[2 * i:2 * i + 2]
        if want[0] in (0, 32, 255) and got[0] in (0, 32, 255):  # a blank shows only its background
            same = want[1] & 0x70 == got[1] & 0x70
        else:
            same = want[1] == got[1] and (varies[i] or want[0] == got[0])
        if not same:
            row, column = divmod(i, COLUMNS)
            out.append(f"row {row + 1} column {column + 1}: expected char {want[0]} attr {want[1]:02X}, "
                       f"got char {got[0]} attr {got[1]:02X}")
    row, column, shown_flag, shape = stem.with_suffix(".cursor").read_text().split()
    if shown_flag == "1":
        # The hardware cursor has no column 81: past a full row it waits in column 80.
        want = (int(row), min(int(column), COLUMNS), shape)
        got = (shown.cursor["row"], shown.cursor["column"], SHAPES[shown.cursor["mode"]])
        if want != got:
            out.append(f"cursor {got}, expected {want}")
    elif shown.cursor["mode"] != 0:
        out.append(f"cursor shown ({SHAPES[shown.cursor['mode']]}), expected hidden")
    border = int(stem.with_suffix(".border").read_text())
    if border != shown.border:
        out.append(f"border {shown.border}, expected {border}")
    return out


def rows_of(cells):
    return [bytes(cells[r * 160:(r + 1) * 160:2]).decode("cp437") for r in range(25)]


def check_display(stem, shown, where):
    problems = display_differences(stem, shown)
    if problems:
        expected = rows_of(stem.with_suffix(".bin").read_bytes())
        actual = rows_of(shown.cells)
        context = "\n".join(f"  row {r + 1:2}: expected {expected[r]!r}\n          got      {actual[r]!r}"
                            for r in range(25) if expected[r] != actual[r])
        raise AssertionError(f"{where}: {len(problems)} differences, first: " + "; ".join(problems[:6]) +
                             ("\n" + context if context else ""))


def open_page(browser, site, query=""):
    browser.load(site + "index.html" + query)
    return browser.js("sectiiiStarted.then((page) => page.settled(1))")


def run_script(browser, site, dump, name):
    """Types a script's keys at the page's waits and compares every display."""
    own = dump / name
    keys = own.joinpath("keys.txt").read_text().split("\n")[:-1]
    setup = own.joinpath("setup.txt").read_text().strip()
    expected = own
    if setup != "missing":
        # No section-I program can stand beside a page, so every such script goes
        # as with the program missing: the model's run of that setup is the one to
        # show, and where the script's keys end, that run's keys go on.
        expected = dump / "choice-5-missing"
        missing_keys = expected.joinpath("keys.txt").read_text().split("\n")[:-1]
        if keys[:2] != missing_keys[:2]:
            raise AssertionError(f"{name}: set up as {setup!r} but does not choose 5 first")
        keys = keys + missing_keys[len(keys):]
    waits = len(list(expected.glob("wait-*.bin")))
    if waits != len(keys):
        raise AssertionError(f"{name}: the model waits {waits} times for {len(keys)} keys")
    state = open_page(browser, site)
    for number, key in enumerate(keys, 1):
        if state != "waiting":
            raise AssertionError(f"{name}: the page {state} before key {number} ({key})")
        check_display(expected / f"wait-{number:02}", Shown(browser), f"{name}, wait {number}")
        press(browser, key)
        state = browser.js(f"sectiii.settled({number + 1})")
    if state != "ended":
        raise AssertionError(f"{name}: the page is {state} after the last key, not ended")
    check_display(expected / "last", Shown(browser), f"{name}, at the end")
    code, want = browser.js("sectiii.exitCode"), int(expected.joinpath("exit.txt").read_text())
    if code != want:
        raise AssertionError(f"{name}: exit code {code}, expected {want}")


# --- the menu's pixels ---

def screen_pixels(browser, width, height, scale, ratio):
    """The screen and its border as the page shows them, in device pixels: the whole
    window taken, then cut at the canvas's place (a clip in CSS pixels would round)."""
    left, top = browser.js("(() => { const r = document.getElementById('screen').getBoundingClientRect();"
                           f" return [Math.round(r.left * {ratio}), Math.round(r.top * {ratio})]; }})()")
    rows = model_picture.read_png(browser.screenshot(0, 0, width, height))
    edge = model_picture.OVERSCAN * scale
    across = (model_picture.COLUMNS * model_picture.CELL_WIDTH + 2 * model_picture.OVERSCAN) * scale
    down = (model_picture.ROWS * model_picture.CELL_HEIGHT + 2 * model_picture.OVERSCAN) * scale
    return [row[3 * (left - edge):3 * (left - edge + across)] for row in rows[top - edge:top - edge + down]]


def check_picture(browser, site, stem, font, width, height, ratio, scale, keep, keys=()):
    """The page's pixels after `keys`, at the whole multiple that fits the window in
    device pixels (`ratio` of them to a CSS pixel), against the picture of the model's
    display `stem` drawn at that scale."""
    browser.resize(width, height, ratio)
    if open_page(browser, site, "?blink=0") != "waiting":  # blinking stands still: visible
        raise AssertionError("no menu")
    for number, key in enumerate(keys, 2):
        press(browser, key)
        browser.js(f"sectiii.settled({number})")
    if browser.js("sectiii.scale") != scale:
        raise AssertionError(f"window {width}x{height} at {ratio}: scale {browser.js('sectiii.scale')}, "
                             f"expected {scale}")
    row, column, shown, shape = stem.with_suffix(".cursor").read_text().split()
    cursor = (int(row), int(column), shape) if shown == "1" else None
    expected = model_picture.draw(font, stem.with_suffix(".bin").read_bytes(), cursor,
                                  int(stem.with_suffix(".border").read_text()), scale)
    actual = screen_pixels(browser, width, height, scale, ratio)
    problem = model_picture.first_difference(expected, actual)
    if problem:
        name = f"{stem.parent.name}-{stem.name}-x{scale}-{ratio}"
        model_picture.write_png(keep / f"{name}-expected.png", expected)
        model_picture.write_png(keep / f"{name}-page.png", actual)
        raise AssertionError(f"{name} differs from the model's picture: {problem} (both kept in {keep})")


# --- the page's own duties ---

def check_clock(browser, site, dump):
    """The page's clock is the browser's: with the model's time, the same digits."""
    open_page(browser, site)
    expected = dump / "menu-ctrl-c" / "wait-01.bin"
    for row, first, last in ((22, 14, 23), (22, 63, 70)):
        a = (row - 1) * COLUMNS + first - 1
        want = expected.read_bytes()[2 * a:2 * (a + last - first + 1):2]
        got = Shown(browser).cells[2 * a:2 * (a + last - first + 1):2]
        if want != got:
            raise AssertionError(f"clock shows {got.decode('cp437')!r}, expected {want.decode('cp437')!r}")


# Keys the browser would take for itself, and keys the page leaves it.
SHORTCUTS = [
    ("F5", ("F5", "F5", 116, "", 0), True), ("Tab", ("Tab", "Tab", 9, "", 0), True),
    ("Backspace", ("Backspace", "Backspace", 8, "", 0), True), ("Ctrl-S", ("s", "KeyS", 83, "", 2), True),
    ("Ctrl-F", ("f", "KeyF", 70, "", 2), True), ("Alt-F", ("f", "KeyF", 70, "", 1), True),
    ("F11", ("F11", "F11", 122, "", 0), True), ("a", ("a", "KeyA", 65, "a", 0), True),
    ("Shift alone", ("Shift", "ShiftLeft", 16, "", 8), False), ("Meta-R", ("r", "KeyR", 82, "", 4), False),
]


def watch_kept_keys(browser):
    """From now on the page notes for each keydown whether it kept it from the browser
    (a listener after the page's own sees its verdict)."""
    browser.js("window.keptFromBrowser = []; addEventListener('keydown', "
               "(e) => keptFromBrowser.push(e.defaultPrevented))")


def check_shortcuts(browser, site):
    open_page(browser, site)
    watch_kept_keys(browser)
    wrong = []
    for name, (key, code, vk, text, modifiers), kept in SHORTCUTS:
        browser.js("keptFromBrowser.length = 0")
        browser.key(key, code, vk, text, modifiers)
        if browser.js("keptFromBrowser") != [kept]:
            wrong.append(f"{name} {'reached' if kept else 'was kept from'} the browser")
    if wrong:
        raise AssertionError("; ".join(wrong))


def check_typed_characters(browser, site):
    """A character outside ASCII arrives in its code page 437 byte; one the code page
    lacks is not typed at all; a wrong entry rings the bell once, and its tone goes
    through an audio context made on the user's first key, suspended once it has
    sounded."""
    open_page(browser, site)
    if browser.js("sectiii.audio") is not None:
        raise AssertionError("an audio context before the user's first key")
    for ch in "é€½":
        browser.key(ch, "", 0, ch)
    # The character the code page lacks leaves the program waiting on: a wait more.
    browser.js("sectiii.settled(4)")
    shown = Shown(browser)
    at = 2 * ((20 - 1) * COLUMNS + 54 - 1)
    if shown.cells[at:at + 4:2] != bytes([130, 171]):
        raise AssertionError(f"typed é€½ shows bytes {list(shown.cells[at:at + 6:2])}, expected [130, 171, 32]")
    press(browser, "char 13")
    if browser.js("sectiii.settled(5)") != "waiting" or browser.js("sectiii.bells") != 1:
        raise AssertionError(f"a wrong entry: {browser.js('sectiii.bells')} bells, expected 1")
    audio = browser.js("new Promise((done) => { const t0 = performance.now(); const look = () => {"
                       " const a = sectiii.audio; if ((a.state === 'suspended' && a.sounding === 0)"
                       " || performance.now() - t0 > 3000) done(a); else setTimeout(look, 20); }; look(); })")
    if audio != {"state": "suspended", "sounding": 0}:
        raise AssertionError(f"after the bell the audio context is {audio}, not suspended")


def check_break_button(browser, site):
    open_page(browser, site)
    box = browser.js("(() => { const r = document.getElementById('break').getBoundingClientRect();"
                     " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    browser.click(*box)
    if browser.js("sectiii.settled(2)") != "ended" or browser.js("sectiii.exitCode") != 0:
        raise AssertionError("the Break button did not end the program")
    row = rows_of(Shown(browser).cells)[19]
    if "*Break*" not in row:
        raise AssertionError(f"row 20 after Break: {row!r}")


def check_blink(browser, site):
    """The cursor and blinking text change at the VGA's pace while the menu waits; on a
    page, where nothing blinks, no timer runs at all."""
    open_page(browser, site)
    # "SECTION III" blinks at row 16; the cursor waits at row 20, column 54.
    sample = ("(() => { const c = document.getElementById('screen').getContext('2d');"
              " const cell = (row, column) => c.getImageData((column - 1) * 9, (row - 1) * 16, 9, 16).data.join();"
              " return [cell(16, 10), cell(20, 54)]; })()")
    seen = browser.js("new Promise((done) => { const seen = new Set(), t0 = performance.now();"
                      f" const look = () => {{ seen.add(JSON.stringify({sample}));"
                      " if (seen.size >= 4 || performance.now() - t0 > 3000) done([...seen]);"
                      " else setTimeout(look, 20); }; look(); })")
    phases = {tuple(json.loads(s)) for s in seen}
    text, cursor = {p[0] for p in phases}, {p[1] for p in phases}
    if len(text) != 2 or len(cursor) != 2:
        raise AssertionError(f"in 3 s the blinking text showed {len(text)} looks and the cursor {len(cursor)}")
    for key in ("char 49", "char 13"):
        press(browser, key)
    if browser.js("sectiii.settled(3)") != "waiting":
        raise AssertionError("no page")
    if browser.js("sectiii.blinking"):
        raise AssertionError("a blink timer runs on a page where nothing blinks")


def check_start_again(browser, site, dump):
    open_page(browser, site)
    for number, key in enumerate(("char 52", "char 13"), 1):
        press(browser, key)
        browser.js(f"sectiii.settled({number + 1})")
    said = browser.js("[sectiii.state, document.getElementById('status').textContent,"
                      " document.getElementById('again').hidden]")
    if said[0] != "ended" or "ended" not in said[1] or said[2]:
        raise AssertionError(f"after choice 4: state {said[0]!r}, status {said[1]!r}, button hidden {said[2]}")
    # Once the program has ended, its keys are the browser's again.
    watch_kept_keys(browser)
    browser.key("Tab", "Tab", 9)
    if browser.js("keptFromBrowser") != [False]:
        raise AssertionError("after the end the page still keeps Tab from the browser")
    box = browser.js("(() => { const r = document.getElementById('again').getBoundingClientRect();"
                     " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    browser.click(*box)
    if browser.js("sectiii.settled(1)") != "waiting":
        raise AssertionError("no menu after starting again")
    check_display(dump / "menu-ctrl-c" / "wait-01", Shown(browser), "the menu after starting again")


def check_from_disk(browser, folder, dump):
    """Opened straight from disk (no server), the page works all the same."""
    browser.load(Path(folder).resolve().as_uri() + "/index.html")
    if browser.js("sectiiiStarted.then((page) => page.settled(1))") != "waiting":
        raise AssertionError("no menu from disk: " + browser.js("document.getElementById('status').textContent"))
    check_display(dump / "menu-ctrl-c" / "wait-01", Shown(browser), "the menu opened from disk")


def main():
    sys.stdout.reconfigure(line_buffering=True)
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--site", required=True, help="the built page (build/web)")
    ap.add_argument("--dump-tool", required=True, help="screen_scripts_dump")
    ap.add_argument("--font", required=True, help="the PSF font the page draws with")
    ap.add_argument("--chromium", default=None)
    args = ap.parse_args()
    font = model_picture.read_font(args.font)
    passed, failed = 0, 0
    with tempfile.TemporaryDirectory(prefix="sectiii-web-") as scratch:
        dump, keep = Path(scratch) / "dump", Path(tempfile.mkdtemp(prefix="sectiii-web-pictures-"))
        subprocess.run([args.dump_tool, str(dump)], check=True)
        names = dump.joinpath("index.txt").read_text().split()
        menu = dump / "menu-ctrl-c" / "wait-01"
        cases = [(f"script {name}", lambda name=name: run_script(browser, site, dump, name)) for name in names]
        cases += [
            ("menu picture, scale 1", lambda: check_picture(browser, site, menu, font, 800, 600, 1, 1, keep)),
            ("menu picture, scale 2", lambda: check_picture(browser, site, menu, font, 1600, 1000, 1, 2, keep)),
            ("menu picture, scale 3 on a screen of 2 pixels a point",
             lambda: check_picture(browser, site, menu, font, 1200, 700, 2, 3, keep)),
            ("menu picture, scale 2 on a screen of 1.5 pixels a point",
             lambda: check_picture(browser, site, menu, font, 1000, 700, 1.5, 2, keep)),
            # Double lines and their corners, with and without the 9th column.
            ("exit screen picture", lambda: check_picture(browser, site, dump / "choice-4" / "last", font,
                                                          800, 600, 1, 1, keep, ("char 52", "char 13"))),
            # The logotype in red, with the section's mixed corners.
            ("last page of chapter three, picture",
             lambda: check_picture(browser, site, dump / "chapter-three" / "wait-05", font, 800, 600, 1, 1, keep,
                                   ("char 51", "char 13", "char 32", "char 32"))),
            ("clock from the browser", lambda: check_clock(browser, site, dump)),
            ("keys kept from the browser", lambda: check_shortcuts(browser, site)),
            ("characters typed in the code page", lambda: check_typed_characters(browser, site)),
            ("the Break button", lambda: check_break_button(browser, site)),
            ("blink", lambda: check_blink(browser, site)),
            ("start again", lambda: check_start_again(browser, site, dump)),
            ("opened from disk", lambda: check_from_disk(browser, args.site, dump)),
        ]
        with devtools.serve(args.site) as site, \
                devtools.Browser(devtools.find_chromium(args.chromium)) as browser:
            browser.before_each_document(FIXED_CLOCK)
            for name, case in cases:
                browser.resize(800, 600)
                try:
                    case()
                    problems = browser.problems()
                    if problems:
                        raise AssertionError("the page reported: " + "; ".join(problems))
                    passed += 1
                    print(f"PASS {name}")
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
