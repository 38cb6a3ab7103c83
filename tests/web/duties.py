"""The page's own duties, beyond showing the model's screens: its pixels against
pictures of the model, the fit in any window, phones, screen readers, motion, the
browser's keys, loading and its failures, strict hosts, paste and characters the
code page lacks. Each check takes a Page (the browser, the served site and its rules,
the model's dump) and raises AssertionError where the page falls short.
"""
import json
from dataclasses import dataclass
from html.parser import HTMLParser
from pathlib import Path

import model_picture
from screens import COLUMNS, Shown, check_display, open_page, press, rows_of

# The page's deadline for a file that brings nothing (15 s), met at once: a test's
# clock for long waits, run before the page's scripts.
FAST_DEADLINES = """(() => {
  const real = window.setTimeout;
  window.setTimeout = (f, ms, ...rest) => real(f, ms >= 15000 ? 200 : ms, ...rest);
})();"""


PICTURE = (736, 416)  # the screen and its border, at a scale of 1


@dataclass
class Page:
    browser: object
    site: str  # the served site's address
    folder: Path  # the built site
    rules: object  # devtools.Rules of the server
    dump: Path  # the model's displays
    font: list = None
    keep: Path = None  # where pictures that differ are kept


def box_of(browser, selector):
    return browser.js(f"(() => {{ const r = document.querySelector({json.dumps(selector)}).getBoundingClientRect();"
                      " return {left: r.left, top: r.top, right: r.right, bottom: r.bottom,"
                      " width: r.width, height: r.height}; })()")


def centre(box):
    return box["left"] + box["width"] / 2, box["top"] + box["height"] / 2


def wait_for(browser, condition, seconds=5):
    """Resolves when the page's `condition` (a JavaScript expression) holds; its last
    value either way."""
    return browser.js(f"new Promise((done) => {{ const t0 = performance.now(); const look = () => {{"
                      f" const v = ({condition}); if (v || performance.now() - t0 > {seconds * 1000}) done(v);"
                      " else setTimeout(look, 20); }; look(); })")


def looks_of(browser, expression, seconds, enough=None):
    """The distinct values of the page's `expression` (a JavaScript expression), looked
    at every 20 ms for `seconds`, or until `enough` of them have been seen."""
    until = f"seen.size >= {enough} || " if enough else ""
    seen = browser.js(f"new Promise((done) => {{ const seen = new Set(), t0 = performance.now(); const look = () => {{"
                      f" seen.add(JSON.stringify({expression}));"
                      f" if ({until}performance.now() - t0 > {seconds * 1000}) done([...seen]);"
                      " else setTimeout(look, 20); }; look(); })")
    return [json.loads(s) for s in seen]


def frames(browser, count=2):
    """Until the page has drawn `count` frames: its resize observers have run."""
    browser.js("new Promise((done) => { let n = " + str(count) +
               "; const step = () => (--n ? requestAnimationFrame(step) : done()); requestAnimationFrame(step); })")


# --- the pixels ---

def screen_pixels(browser, width, height):
    """The picture (the border included) as the page shows it, in device pixels: the
    whole window taken, then cut where the page says it lies (a clip in CSS pixels
    would round)."""
    place = browser.js("sectiii.placement")
    rows = model_picture.read_png(browser.screenshot(0, 0, width, height))
    left, top = place["left"], place["top"]
    return [row[3 * left:3 * (left + place["width"])] for row in rows[top:top + place["height"]]]


def model_drawing(t, stem, scale=1):
    """The picture of the model's display `stem` (.bin, .cursor, .border) at `scale`."""
    row, column, shown, shape = stem.with_suffix(".cursor").read_text().split()
    cursor = (int(row), int(column), shape) if shown == "1" else None
    return model_picture.draw(t.font, stem.with_suffix(".bin").read_bytes(), cursor,
                              int(stem.with_suffix(".border").read_text()), scale)


def check_picture(t, stem, width, height, ratio, scale, keys=()):
    """The page's pixels after `keys`, at the whole multiple that fits the window in
    device pixels (`ratio` of them to a CSS pixel), against the picture of the model's
    display `stem` drawn at that scale."""
    browser = t.browser
    browser.resize(width, height, ratio)
    if open_page(browser, t.site, "?blink=0") != "waiting":  # blinking stands still: visible
        raise AssertionError("no menu")
    for number, key in enumerate(keys, 2):
        press(browser, key)
        browser.js(f"sectiii.settled({number})")
    got = browser.js("[sectiii.crisp, sectiii.scale]")
    if got != [True, scale]:
        raise AssertionError(f"window {width}x{height} at {ratio}: crisp and scale {got}, expected {[True, scale]}")
    expected = model_drawing(t, stem, scale)
    actual = screen_pixels(browser, width, height)
    problem = model_picture.first_difference(expected, actual)
    if problem:
        name = f"{stem.parent.name}-{stem.name}-x{scale}-{ratio}"
        model_picture.write_png(t.keep / f"{name}-expected.png", expected)
        model_picture.write_png(t.keep / f"{name}-page.png", actual)
        raise AssertionError(f"{name} differs from the model's picture: {problem} (both kept in {t.keep})")


def cell_colours(rows, left, top, scale):
    """The mean colour of each text cell of a picture (RGB rows) whose border's corner
    lies at (left, top) and whose pixels are `scale` of the screen's; the cells' edges
    are left out, where a smooth scale blends neighbours."""
    out = []
    for r in range(model_picture.ROWS):
        for c in range(model_picture.COLUMNS):
            x0 = left + (model_picture.OVERSCAN + c * model_picture.CELL_WIDTH) * scale
            y0 = top + (model_picture.OVERSCAN + r * model_picture.CELL_HEIGHT) * scale
            xs = range(int(x0 + 1), int(x0 + model_picture.CELL_WIDTH * scale - 1))
            ys = range(int(y0 + 1), int(y0 + model_picture.CELL_HEIGHT * scale - 1))
            sums, n = [0, 0, 0], len(xs) * len(ys)
            for y in ys:
                row = rows[y]
                for x in xs:
                    for k in range(3):
                        sums[k] += row[3 * x + k]
            out.append(tuple(v / n for v in sums))
    return out


def check_smooth_picture(t, stem, width, height, ratio):
    """Where no whole multiple fills the window, the picture is the model's, scaled
    smoothly to fit: every cell in its place with its colours (its mean colour as the
    model's, give or take the blending of a smooth scale)."""
    browser = t.browser
    browser.resize(width, height, ratio)
    if open_page(browser, t.site, "?blink=0") != "waiting":
        raise AssertionError("no menu")
    if browser.js("sectiii.crisp"):
        raise AssertionError(f"window {width}x{height} at {ratio}: a whole multiple, not a smooth scale")
    place = browser.js("sectiii.placement")
    expected = model_drawing(t, stem)
    # Only the picture's part of the window is taken (a smaller picture to read).
    box = box_of(browser, "#box")
    x, y = int(box["left"]), int(box["top"])
    actual = model_picture.read_png(browser.screenshot(x, y, int(box["right"] + 1) - x, int(box["bottom"] + 1) - y))
    want = cell_colours(expected, 0, 0, 1)
    got = cell_colours(actual, place["left"] - round(x * ratio), place["top"] - round(y * ratio),
                       place["width"] / PICTURE[0])
    far = [(i // COLUMNS + 1, i % COLUMNS + 1, w, g) for i, (w, g) in enumerate(zip(want, got))
           if max(abs(a - b) for a, b in zip(w, g)) > 32]
    if far:
        model_picture.write_png(t.keep / f"smooth-{width}x{height}-page.png", actual)
        raise AssertionError(f"{len(far)} cells differ in colour from the model's, first (row, column, "
                             f"expected, got): {far[:3]} (the page kept in {t.keep})")


# --- the fit ---

# Windows as visitors have them: (width, height, device pixels a CSS pixel, a phone's).
# 640x360 at 2 is also a 1280x720 window zoomed to 200%.
FITS = [(1280, 720, 1, False), (1366, 657, 1, False), (640, 360, 2, False), (600, 400, 1, False),
        (390, 844, 3, True), (844, 390, 3, True), (1920, 1080, 1, False), (320, 568, 2, True),
        (1000, 700, 1.75, False)]
def check_fit(t):
    """In every window the screen is wholly visible and fills at least 85% of the
    room's width or height; where a whole multiple of device pixels fills that
    much it is taken, exactly; nothing of the page is cut off. Each window is made
    from the last by resizing, as a visitor would."""
    browser, wrong = t.browser, []
    open_page(browser, t.site)
    for width, height, ratio, phone in FITS:
        browser.resize(width, height, ratio, mobile=phone)
        frames(browser, 3)
        got = browser.js("""(() => {
          const box = (id) => { const r = document.getElementById(id).getBoundingClientRect();
                                return [r.left, r.top, r.right, r.bottom]; };
          const canvas = document.getElementById('screen'), place = sectiii.placement;
          return {screen: box('box'), tube: box('tube'), text: box('text'), canvasBox: box('screen'),
                  page: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
                  canvas: [canvas.width, canvas.height], picture: [place.width, place.height],
                  crisp: sectiii.crisp, scale: sectiii.scale}; })()""")
        name = f"{width}x{height} at {ratio}"
        left, top, right, bottom = got["screen"]
        t_left, t_top, t_right, t_bottom = got["tube"]
        slack = 0.01
        if left < -slack or top < -slack or right > width + slack or bottom > height + slack:
            wrong.append(f"{name}: the screen {got['screen']} is not wholly in the window")
        if left < t_left - slack or top < t_top - slack or right > t_right + slack or bottom > t_bottom + slack:
            wrong.append(f"{name}: the screen {got['screen']} overlaps the page's controls (room {got['tube']})")
        room = (t_right - t_left, t_bottom - t_top)
        if right - left < 0.85 * room[0] and bottom - top < 0.85 * room[1]:
            wrong.append(f"{name}: the screen {right - left:.0f}x{bottom - top:.0f} fills less than 85% of "
                         f"the room's width or height ({room[0]:.0f}x{room[1]:.0f})")
        if got["page"][0] > width or got["page"][1] > height:
            wrong.append(f"{name}: the page is {got['page']}, larger than the window: something is cut off")
        across, down = (int(room[0] * ratio + 1e-6), int(room[1] * ratio + 1e-6))
        whole = int(min(across / PICTURE[0], down / PICTURE[1]))
        fills = whole >= 1 and (whole * PICTURE[0] >= 0.85 * across or whole * PICTURE[1] >= 0.85 * down)
        if got["crisp"] != fills or (fills and got["scale"] != whole):
            wrong.append(f"{name}: crisp {got['crisp']} at scale {got['scale']}, expected "
                         f"{'a whole multiple of ' + str(whole) if fills else 'a smooth scale'}")
        # A whole multiple: the canvas's pixels are the device pixels it covers, one
        # for one. A smooth scale: the canvas holds the picture crisp at the multiple
        # above, for the browser to scale down.
        c_left, c_top, c_right, c_bottom = got["canvasBox"]
        device = [(c_right - c_left) * ratio, (c_bottom - c_top) * ratio]
        if fills and (any(abs(d - round(d)) > 1e-6 for d in device) or got["canvas"] != [round(d) for d in device]):
            wrong.append(f"{name}: the canvas holds {got['canvas']} pixels for {device} device pixels")
        if fills and got["picture"] != [whole * PICTURE[0], whole * PICTURE[1]]:
            wrong.append(f"{name}: the picture is {got['picture']}, not {whole} times {PICTURE}")
        above = [(whole + 1) * PICTURE[0], (whole + 1) * PICTURE[1]]
        if not fills and got["canvas"] != above:
            wrong.append(f"{name}: scaled smoothly from {got['canvas']} pixels, not from {above}")
        text = got["text"]
        if not (left - slack <= text[0] and text[2] <= right + slack and text[2] - text[0] > 0.9 * (right - left)):
            wrong.append(f"{name}: the screen's text {text} does not lie over the picture {got['screen']}")
    if wrong:
        raise AssertionError("; ".join(wrong))


# --- a phone ---

def check_phone(t):
    """On a phone (390x844 at 3, touch) a tap on the screen focuses where keys come
    in, so that the phone's keyboard comes up; its text types at the prompt; the
    page's own keys (each at least 44 CSS pixels) give Enter, which opens chapter one,
    and keep the focus. On a desktop the row of keys shows when asked for."""
    browser = t.browser
    open_page(browser, t.site)
    shown = "[getComputedStyle(document.getElementById('keys')).display !== 'none'," \
            " document.getElementById('show-keys').getAttribute('aria-pressed')]"
    if browser.js(shown) != [False, "false"]:
        raise AssertionError(f"on a desktop the page's keys show at once: {browser.js(shown)}")
    browser.click(*centre(box_of(browser, "#show-keys")))
    if browser.js(shown) != [True, "true"]:
        raise AssertionError(f"Screen keys did not show the page's keys: {browser.js(shown)}")
    browser.resize(390, 844, 3, mobile=True)
    if open_page(browser, t.site) != "waiting":
        raise AssertionError("no menu on a phone")
    browser.js("document.activeElement.blur()")
    browser.tap(*centre(box_of(browser, "#box")))
    if wait_for(browser, "document.activeElement.id === 'keyboard'") is not True:
        raise AssertionError(f"a tap on the screen focused {browser.js('document.activeElement.outerHTML')}")
    browser.insert_text("1")
    browser.js("sectiii.settled(2)")
    check_display(t.dump / "chapter-one" / "wait-02", Shown(browser), "the prompt after 1 from a phone's keyboard")
    keys = browser.js("[...document.querySelectorAll('#keys button')].map((b) => { const r = b.getBoundingClientRect();"
                      " return [b.textContent, r.left, r.top, r.width, r.height]; })")
    names = [k[0] for k in keys]
    if len(keys) != 12:
        raise AssertionError(f"the page's keys on a phone: {names}")
    small = [k for k in keys if k[3] < 44 or k[4] < 44 or k[1] < 0 or k[1] + k[3] > 390 or k[2] + k[4] > 844]
    if small:
        raise AssertionError(f"keys smaller than 44 CSS pixels or outside the window: {small}")
    browser.tap(*centre(box_of(browser, "#keys [data-key=enter]")))
    if browser.js("sectiii.settled(3)") != "waiting":
        raise AssertionError("Enter from the page's keys did not reach the program")
    check_display(t.dump / "chapter-one" / "wait-03", Shown(browser), "chapter one opened from a phone")
    if browser.js("document.activeElement.id") != "keyboard":
        raise AssertionError("the page's Enter took the focus (the phone's keyboard would go)")


# --- screen readers ---

def said(browser):
    return browser.js("[...document.getElementById('said').children].map((e) => e.textContent)")


def check_said(t):
    """The live region speaks a new screen whole, the echo of a typed character and
    the bell; the screen's text can be selected and copied."""
    browser = t.browser
    open_page(browser, t.site)
    live = browser.js("[document.getElementById('said').getAttribute('aria-live'),"
                      " document.getElementById('screen').getAttribute('aria-hidden')]")
    if live != ["polite", "true"]:
        raise AssertionError(f"the live region and the canvas: {live}")
    heard = said(browser)
    if not heard or "MAKE YOUR SELECTION" not in heard[-1] or "DATE:" not in heard[-1]:
        raise AssertionError(f"the menu was not said on opening: {heard[-1:]}")
    steps = [("char 49", 2, lambda s: s == "1", "the echo of 1"),
             ("ext 59", 3, lambda s: s == "bell", "the bell of F1"),
             ("char 13", 4, lambda s: "DOS" in s and len(s.split("\n")) > 5, "chapter one's first page")]
    for key, wait, good, what in steps:
        press(browser, key)
        browser.js(f"sectiii.settled({wait})")
        heard = said(browser)[-1]
        if not good(heard):
            raise AssertionError(f"{what}: said {heard!r}")
    first_row = next(r for r in rows_of(t.dump.joinpath("chapter-one", "wait-03.bin").read_bytes()) if r.strip())
    copied = browser.js("(() => { const range = document.createRange();"
                        " range.selectNodeContents(document.getElementById('text'));"
                        " getSelection().removeAllRanges(); getSelection().addRange(range);"
                        " const text = getSelection().toString(); getSelection().removeAllRanges(); return text; })()")
    if first_row.strip() not in copied:
        raise AssertionError(f"the screen's text as copied does not hold {first_row.strip()!r}: {copied[:200]!r}")


# --- motion ---

def check_reduced_motion(t):
    """Where the system asks for reduced motion nothing blinks: no timer, the
    cursor and the section label stand, shown; the page's button starts it."""
    browser = t.browser
    browser.emulate_media(prefers_reduced_motion="reduce")
    try:
        open_page(browser, t.site)
        looks = len(looks_of(browser, "[sectiii.cellPixels(16, 10), sectiii.cellPixels(20, 54)]", 0.6))
        state = browser.js("[sectiii.blinking, document.getElementById('blink').getAttribute('aria-pressed')]")
        if looks != 1 or state != [False, "false"]:
            raise AssertionError(f"under reduced motion: {looks} looks in 0.6 s, blink timer and button {state}")
        cursor = browser.js("sectiii.cellPixels(20, 54)").split(",")
        if len(set(cursor[13 * 9:15 * 9])) != 1 or cursor[13 * 9] == cursor[0]:
            raise AssertionError("the cursor does not stand shown under reduced motion")
        browser.click(*centre(box_of(browser, "#blink")))
        if browser.js("[sectiii.blinking, document.getElementById('blink').getAttribute('aria-pressed')]") \
                != [True, "true"]:
            raise AssertionError("the page's Blinking button did not start the blink")
    finally:
        browser.emulate_media()


def check_blink(t):
    """The cursor and blinking text change at the VGA's pace while the menu waits; on a
    page, where nothing blinks, no timer runs at all."""
    browser = t.browser
    open_page(browser, t.site)
    # "SECTION III" blinks at row 16; the cursor waits at row 20, column 54.
    seen = looks_of(browser, "[sectiii.cellPixels(16, 10), sectiii.cellPixels(20, 54)]", 3, enough=4)
    phases = {tuple(s) for s in seen}
    text, cursor = {p[0] for p in phases}, {p[1] for p in phases}
    if len(text) != 2 or len(cursor) != 2:
        raise AssertionError(f"in 3 s the blinking text showed {len(text)} looks and the cursor {len(cursor)}")
    for key in ("char 49", "char 13"):
        press(browser, key)
    if browser.js("sectiii.settled(3)") != "waiting":
        raise AssertionError("no page")
    if browser.js("sectiii.blinking"):
        raise AssertionError("a blink timer runs on a page where nothing blinks")


# --- keys ---

# Keys that stay the browser's: (name, key, code, Windows key code, modifiers);
# Alt 1, Ctrl 2, Meta 4, Shift 8.
BROWSER_KEYS = [
    ("F5", "F5", "F5", 116, 0), ("Ctrl-R", "r", "KeyR", 82, 2), ("Ctrl-Shift-R", "R", "KeyR", 82, 10),
    ("Ctrl-L", "l", "KeyL", 76, 2), ("F6", "F6", "F6", 117, 0), ("Alt-D", "d", "KeyD", 68, 1),
    ("F11", "F11", "F11", 122, 0), ("F12", "F12", "F12", 123, 0), ("Ctrl-P", "p", "KeyP", 80, 2),
    ("Ctrl-Tab", "Tab", "Tab", 9, 2), ("Ctrl-PageUp", "PageUp", "PageUp", 33, 2),
    ("Ctrl-PageDown", "PageDown", "PageDown", 34, 2), ("Alt-Left", "ArrowLeft", "ArrowLeft", 37, 1),
    ("Alt-Right", "ArrowRight", "ArrowRight", 39, 1), ("Meta-R", "r", "KeyR", 82, 4),
    ("Meta-Left", "ArrowLeft", "ArrowLeft", 37, 4), ("Ctrl-V", "v", "KeyV", 86, 2),
    ("Shift-Insert", "Insert", "Insert", 45, 8), ("Shift alone", "Shift", "ShiftLeft", 16, 8),
]
# Keys the program has a task for, or that must ring at the prompt.
PROGRAM_KEYS = [
    ("Tab", "Tab", "Tab", 9, 0), ("F1", "F1", "F1", 112, 0), ("Up", "ArrowUp", "ArrowUp", 38, 0),
    ("Down", "ArrowDown", "ArrowDown", 40, 0), ("Left", "ArrowLeft", "ArrowLeft", 37, 0),
    ("Right", "ArrowRight", "ArrowRight", 39, 0), ("Home", "Home", "Home", 36, 0), ("End", "End", "End", 35, 0),
    ("Ins", "Insert", "Insert", 45, 0), ("Del", "Delete", "Delete", 46, 0),
    ("Backspace", "Backspace", "Backspace", 8, 0), ("Esc", "Escape", "Escape", 27, 0),
    ("Ctrl-S", "s", "KeyS", 83, 2), ("Alt-F", "f", "KeyF", 70, 1), ("F2", "F2", "F2", 113, 0),
    ("PageUp", "PageUp", "PageUp", 33, 0), ("Shift-Tab", "Tab", "Tab", 9, 8),
]


def watch_kept_keys(browser):
    """From now on the page notes for each keydown whether it kept it from the browser
    (a listener after the page's own sees its verdict)."""
    browser.js("window.keptFromBrowser = []; addEventListener('keydown', "
               "(e) => keptFromBrowser.push(e.defaultPrevented))")


def check_browser_keys(t):
    """The browser's keys reach it and the program never sees them; the program's
    keys are kept from the browser; the page says how to leave it by keyboard."""
    browser = t.browser
    open_page(browser, t.site)
    watch_kept_keys(browser)
    wrong = []
    for keys, kept in ((BROWSER_KEYS, False), (PROGRAM_KEYS, True)):
        for name, key, code, vk, modifiers in keys:
            before = browser.js("[sectiii.waits, sectiii.bells]")
            browser.js("keptFromBrowser.length = 0")
            browser.key(key, code, vk, "", modifiers)
            if browser.js("keptFromBrowser") != [kept]:
                wrong.append(f"{name} {'was kept from' if not kept else 'reached'} the browser")
            if not kept and browser.js("[sectiii.waits, sectiii.bells]") != before:
                wrong.append(f"{name} reached the program as well")
    if wrong:
        raise AssertionError("; ".join(wrong))
    help_text = browser.js("document.getElementById('help').textContent")
    if "F6" not in help_text or "Ctrl-L" not in help_text:
        raise AssertionError("the page does not say how to leave it by keyboard")


def check_keys_with_nothing_focused(t):
    """With the focus nowhere (a click beside the screen), a typed key still goes to
    the screen, which takes the focus; Tab then moves about the page."""
    browser = t.browser
    open_page(browser, t.site)
    browser.js("document.activeElement.blur()")
    press(browser, "char 49")
    browser.js("sectiii.settled(2)")
    check_display(t.dump / "chapter-one" / "wait-02", Shown(browser), "1 typed with the focus nowhere")
    if browser.js("document.activeElement.id") != "keyboard":
        raise AssertionError("typing with the focus nowhere did not bring it to the screen")
    browser.js("document.activeElement.blur()")
    watch_kept_keys(browser)
    browser.key("Tab", "Tab", 9)
    if browser.js("keptFromBrowser") != [False]:
        raise AssertionError("Tab with the focus nowhere was kept from the browser")


def check_typed_characters(t):
    """A character outside ASCII arrives in its code page 437 byte; one the code page
    lacks rings the bell at the prompt, as in the terminal, from a keyboard (€) or a
    soft keyboard (я); the tone goes through an audio context made on the user's
    first key, suspended once it has sounded."""
    browser = t.browser
    open_page(browser, t.site)
    if browser.js("sectiii.audio") is not None:
        raise AssertionError("an audio context before the user's first key")
    for ch in "é€½":
        browser.key(ch, "", 0, ch)
    browser.js("sectiii.settled(4)")
    shown = Shown(browser)
    at = 2 * ((20 - 1) * COLUMNS + 54 - 1)
    if shown.cells[at:at + 4:2] != bytes([130, 171]) or browser.js("sectiii.bells") != 1:
        raise AssertionError(f"typed é€½: bytes {list(shown.cells[at:at + 4:2])}, expected [130, 171], "
                             f"and {browser.js('sectiii.bells')} bells, expected 1 (for €)")
    browser.insert_text("я")
    if browser.js("sectiii.settled(5)") != "waiting" or browser.js("sectiii.bells") != 2:
        raise AssertionError(f"я: {browser.js('sectiii.bells')} bells in all, expected 2")
    press(browser, "char 13")
    if browser.js("sectiii.settled(6)") != "waiting" or browser.js("sectiii.bells") != 3:
        raise AssertionError(f"a wrong entry: {browser.js('sectiii.bells')} bells in all, expected 3")
    audio = wait_for(browser, "((a) => a.state === 'suspended' && a.sounding === 0 && a)(sectiii.audio)", 3)
    if audio != {"state": "suspended", "sounding": 0}:
        raise AssertionError(f"after the bell the audio context is {browser.js('sectiii.audio')}, not suspended")


def paste(browser, text):
    """A paste of `text` into where the keys come in, as the browser delivers one."""
    browser.js("(() => { const data = new DataTransfer(); data.setData('text/plain', " + json.dumps(text) + ");"
               " document.getElementById('keyboard').dispatchEvent(new ClipboardEvent('paste',"
               " {clipboardData: data, bubbles: true, cancelable: true})); })()")


def check_paste(t):
    """Pasted text is typed, a line break as Enter; a paste rings the bell at most
    once, however many of its keys have no task, as in the terminal."""
    browser = t.browser
    open_page(browser, t.site)
    paste(browser, "1\r\n")
    if browser.js("sectiii.settled(2)") != "waiting":
        raise AssertionError("no page after pasting 1 and a line break")
    check_display(t.dump / "chapter-one" / "wait-03", Shown(browser), "chapter one, pasted")
    open_page(browser, t.site)
    paste(browser, "7" * 300 + "\t€\n")
    if browser.js("sectiii.settled(2)") != "waiting" or browser.js("sectiii.bells") != 2:
        raise AssertionError(f"a long paste and its line break: {browser.js('sectiii.bells')} bells, "
                             "expected 2 (one for the paste, one for the wrong entry)")
    check_display(t.dump / "long-line" / "wait-258", Shown(browser), "the menu after a long paste")


# --- loading ---

def check_type_ahead(t):
    """While the program loads, the screen and its border stand, with progress in
    bytes; keys typed meanwhile are kept and handed to it in order."""
    browser, gate = t.browser, t.rules.hold("sectiii.wasm")
    try:
        browser.load(t.site + "index.html")
        if browser.js("sectiii.state") != "loading":
            raise AssertionError(f"the program is {browser.js('sectiii.state')} while its module is held back")
        progress = wait_for(browser, "/\\d+ KB/.test(document.getElementById('loading').textContent)"
                                     " && document.getElementById('loading').textContent")
        if not progress:
            raise AssertionError("no progress in bytes while loading")
        inside(browser, "#loading", "#box", "the loading message")
        for key in ("char 49", "char 13"):
            press(browser, key)
        gate.set()
        if browser.js("sectiiiStarted.then((page) => page.settled(1))") != "waiting":
            raise AssertionError("the program did not start")
    finally:
        t.rules.clear()
    check_display(t.dump / "chapter-one" / "wait-03", Shown(browser), "1 and Enter typed while loading")


def inside(browser, inner, outer, what):
    a, b = box_of(browser, inner), box_of(browser, outer)
    if a["width"] == 0 or not (b["left"] <= a["left"] and a["right"] <= b["right"] and
                                 b["top"] <= a["top"] and a["bottom"] <= b["bottom"]):
        raise AssertionError(f"{what} ({a}) is not within {outer} ({b})")


# How a file fails: (file, the server's rule, what the page must say).
FAILURES = [("sectiii.wasm", "hanging", "nothing came for 15 seconds"),
            ("font/vga.psf.gz", "stalling", "nothing came for 15 seconds"),
            ("sectiii.wasm", "missing", "404")]


def check_failures(t):
    """A file that never answers, stops halfway or is missing: the screen says which
    and why, with a Try again that then starts the program."""
    browser = t.browser
    fast = browser.before_each_document(FAST_DEADLINES)
    try:
        for path, how, words in FAILURES:
            getattr(t.rules, how).add(path)
            browser.load(t.site + "index.html")
            state = browser.js("sectiii.settled(1)")
            message = browser.js("document.getElementById('failed').textContent")
            if state != "failed" or path not in message or words not in message:
                raise AssertionError(f"{path} {how}: the program {state}, the page says {message!r}")
            inside(browser, "#failed", "#box", f"{path} {how}: the message")
            t.rules.clear()
            browser.click(*centre(box_of(browser, "#retry")))
            if browser.js("sectiiiStarted.then((page) => page.settled(1))") != "waiting":
                raise AssertionError(f"{path} {how}: Try again did not start the program")
            check_display(t.dump / "menu-ctrl-c" / "wait-01", Shown(browser), f"{path} {how}, tried again")
            if browser.js("document.getElementById('message').hidden") is not True:
                raise AssertionError(f"{path} {how}: the message stays over the menu")
            browser.forget_problems()  # the browser's own notes on the failed load
    finally:
        browser.stop_before_each_document(fast)
        t.rules.clear()


def check_missing_loader(t):
    """Without its script the page says so in its own words (index.html's), with a
    Try again that loads the page anew."""
    browser = t.browser
    t.rules.missing.add("loader.js")
    try:
        browser.load(t.site + "index.html")
        shown = browser.js("[document.getElementById('no-loader').hidden, document.getElementById('loading').hidden,"
                           " document.getElementById('no-loader').textContent.replace(/\\s+/g, ' ').trim()]")
        html = " ".join(t.folder.joinpath("index.html").read_text().split())
        if shown[:2] != [False, True] or "loader.js" not in shown[2] or "could not be loaded" not in html:
            raise AssertionError(f"without loader.js the page shows {shown}")
        t.rules.clear()
        browser.forget_problems()
        browser.until_loaded(lambda: browser.click(*centre(box_of(browser, "#reload"))))
        if browser.js("sectiiiStarted.then((page) => page.settled(1))") != "waiting":
            raise AssertionError("Try again did not start the program")
    finally:
        t.rules.clear()


# --- hosts ---

class _Markup(HTMLParser):
    """What of a page would need an inline script or style, or a data: address."""

    def __init__(self):
        super().__init__()
        self.inline, self.policy, self._open = [], None, None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "meta" and (attrs.get("http-equiv") or "").lower() == "content-security-policy":
            self.policy = attrs.get("content")
        if tag == "style" or (tag == "script" and "src" not in attrs):
            self.inline.append(f"<{tag}> without a file")
        for name, value in attrs.items():
            if name == "style" or name.startswith("on") or (value or "").startswith(("data:", "javascript:")):
                self.inline.append(f"{tag} {name}={value!r}")


# Policies of hosts: (what, the header, whether the program can run under it).
POLICIES = [("the page's own, as a header", None, True),
            ("'self' and WebAssembly", "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'", True),
            ("'self' alone", "default-src 'self'", False)]


def check_policies(t, policies=POLICIES):
    """The page needs nothing inline and carries a policy that allows only its own
    files and WebAssembly; it runs served under a strict policy too (a violation
    would be a console error). Where a host allows no WebAssembly at all, the page
    says that the browser would not run the program."""
    markup = _Markup()
    markup.feed(t.folder.joinpath("index.html").read_text())
    if markup.inline:
        raise AssertionError(f"index.html needs inline code: {markup.inline}")
    if not markup.policy or "'wasm-unsafe-eval'" not in markup.policy or "default-src 'none'" not in markup.policy:
        raise AssertionError(f"index.html's policy: {markup.policy!r}")
    browser = t.browser
    try:
        for what, header, runs in policies:
            t.rules.headers = {"Content-Security-Policy": header or markup.policy}
            browser.load(t.site + "index.html")
            state = browser.js("sectiii.settled(1)")
            if runs:
                if state != "waiting":
                    raise AssertionError(f"served under {what}: the program {state}")
                check_display(t.dump / "menu-ctrl-c" / "wait-01", Shown(browser), f"the menu under {what}")
            else:
                message = browser.js("document.getElementById('failed').textContent")
                if state != "failed" or "would not run the program" not in message:
                    raise AssertionError(f"served under {what}: the program {state}, the page says {message!r}")
                browser.forget_problems()  # the browser's notes on what the host forbade
    finally:
        t.rules.clear()


# --- the rest of the page ---

def check_clock(t):
    """The page's clock is the browser's: with the model's time, the same digits."""
    open_page(t.browser, t.site)
    expected = t.dump / "menu-ctrl-c" / "wait-01.bin"
    for row, first, last in ((22, 14, 23), (22, 63, 70)):
        a = (row - 1) * COLUMNS + first - 1
        want = expected.read_bytes()[2 * a:2 * (a + last - first + 1):2]
        got = Shown(t.browser).cells[2 * a:2 * (a + last - first + 1):2]
        if want != got:
            raise AssertionError(f"clock shows {got.decode('cp437')!r}, expected {want.decode('cp437')!r}")


def check_break_button(t):
    browser = t.browser
    open_page(browser, t.site)
    browser.click(*centre(box_of(browser, "#break")))
    if browser.js("sectiii.settled(2)") != "ended" or browser.js("sectiii.exitCode") != 0:
        raise AssertionError("the Break button did not end the program")
    row = rows_of(Shown(browser).cells)[19]
    if "*Break*" not in row:
        raise AssertionError(f"row 20 after Break: {row!r}")


def check_start_again(t):
    browser = t.browser
    open_page(browser, t.site)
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
    browser.click(*centre(box_of(browser, "#again")))
    if browser.js("sectiii.settled(1)") != "waiting":
        raise AssertionError("no menu after starting again")
    check_display(t.dump / "menu-ctrl-c" / "wait-01", Shown(browser), "the menu after starting again")


def check_from_disk(t):
    """Opened straight from disk (no server), the page works all the same."""
    browser = t.browser
    browser.load(t.folder.resolve().as_uri() + "/index.html")
    if browser.js("sectiiiStarted.then((page) => page.settled(1))") != "waiting":
        raise AssertionError("no menu from disk: " + browser.js("document.getElementById('failed').textContent"))
    check_display(t.dump / "menu-ctrl-c" / "wait-01", Shown(browser), "the menu opened from disk")
    press(browser, "char 49")
    press(browser, "char 13")
    browser.js("sectiii.settled(3)")
    check_display(t.dump / "chapter-one" / "wait-03", Shown(browser), "chapter one opened from disk")


def check_quiet(t):
    """Served, the page logs nothing while it loads, runs and blinks (the console is
    read after each case)."""
    browser = t.browser
    open_page(browser, t.site)
    label = browser.js("sectiii.cellPixels(16, 10)")
    if not wait_for(browser, f"sectiii.cellPixels(16, 10) !== {json.dumps(label)}", 3):
        raise AssertionError("the section label did not blink")
