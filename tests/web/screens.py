"""The model's screens against the page's, for any browser the tests drive: keys of
the key scripts as a keyboard sends them, the page's cells and text against the
model's display at a wait, and a whole key script typed at the page's waits.
"""
import base64

import model_picture

COLUMNS, ROWS = 80, 25
SHAPES = {0: "hidden", 1: "underline", 2: "block"}
BLANKS = (0, 32, 255)  # bytes that show only their background

# --- keys: a key of the dump as the browser's keyboard sends it ---

# Scan code: (key, code, Windows key code, modifiers); Alt 1, Ctrl 2, Meta 4, Shift 8.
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


def key_of(line):
    """A key of a key file (`char N`, `ext N` or `break`) as (key, code, vk, text,
    modifiers) for Browser.key."""
    kind, _, value = line.partition(" ")
    if kind == "break":
        return ("Pause", "Pause", 19, "", 2)
    n = int(value)
    if kind == "ext":
        key, code, vk, modifiers = EXTENDED[n]
        return (key, code, vk, "", modifiers)
    if n in CONTROL:
        key, code, vk, text = CONTROL[n]
        return (key, code, vk, text, 0)
    if 1 <= n <= 26:  # Ctrl and a letter
        letter = chr(ord("a") + n - 1)
        return (letter, "Key" + letter.upper(), ord(letter.upper()), "", 2)
    ch = model_picture.code_page_character(n)
    if ch.isascii() and ch.isalnum():
        code, vk = ("Digit" if ch.isdigit() else "Key") + ch.upper(), ord(ch.upper())
    else:
        code, vk = {" ": ("Space", 32)}.get(ch, ("", 0))
    return (ch, code, vk, ch, 8 if ch.isupper() else 0)


def press(browser, line):
    browser.key(*key_of(line))


# --- what the page shows, against the model's dump ---

class Shown:
    """The page's display as its test hook tells it, and its text as the page holds it."""

    def __init__(self, browser):
        state = browser.js("({cells: sectiii.cells(), cursor: sectiii.cursor, border: sectiii.border,"
                           " rows: [...document.getElementById('text').children].map((r) => r.textContent)})")
        self.cells = base64.b64decode(state["cells"])
        self.cursor = state["cursor"]
        self.border = state["border"]
        self.rows = state["rows"]


def read_varies(path):
    mask = [False] * (COLUMNS * ROWS)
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
    for i in range(COLUMNS * ROWS):
        want, got = expected[2 * i:2 * i + 2], shown.cells[2 * i:2 * i + 2]
        if want[0] in BLANKS and got[0] in BLANKS:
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
    return [bytes(cells[r * 160:(r + 1) * 160:2]).decode("cp437") for r in range(ROWS)]


def check_display(stem, shown, where):
    problems = display_differences(stem, shown)
    if problems:
        expected = rows_of(stem.with_suffix(".bin").read_bytes())
        actual = rows_of(shown.cells)
        context = "\n".join(f"  row {r + 1:2}: expected {expected[r]!r}\n          got      {actual[r]!r}"
                            for r in range(ROWS) if expected[r] != actual[r])
        raise AssertionError(f"{where}: {len(problems)} differences, first: " + "; ".join(problems[:6]) +
                             ("\n" + context if context else ""))


def model_text(stem):
    """The model's display as text: each row in Unicode, blanks as spaces, with the
    cells that may vary (the clock's) as None."""
    cells, varies = stem.with_suffix(".bin").read_bytes(), read_varies(stem.with_suffix(".vary"))
    rows = []
    for r in range(ROWS):
        row = []
        for c in range(COLUMNS):
            byte = cells[2 * (r * COLUMNS + c)]
            row.append(None if varies[r * COLUMNS + c] else " " if byte in BLANKS
                       else model_picture.code_page_character(byte))
        rows.append(row)
    return rows


def text_differences(stem, rows):
    """Where rows of text (a row's trailing blanks left off) differ from the model's."""
    out = []
    for r, (want, got) in enumerate(zip(model_text(stem), rows)):
        got = got.ljust(COLUMNS)
        if len(got) != COLUMNS or any(w is not None and w != g for w, g in zip(want, got)):
            out.append(f"row {r + 1}: {got.rstrip()!r}, expected "
                       f"{''.join(w or '?' for w in want).rstrip()!r}")
    if len(rows) != ROWS:
        out.append(f"{len(rows)} rows of text, expected {ROWS}")
    return out


def check_text(stem, browser, shown, where):
    """The page's text is the model's row for row: as Chromium's accessibility tree
    gives it to screen readers where the browser tells, else as the page holds it.
    The tree leaves blank rows out: the model's blank rows are taken as they are."""
    rows = shown.rows
    if hasattr(browser, "accessible_text"):
        told = browser.accessible_text("#text")
        blank = [all(c in (None, " ") for c in row) for row in model_text(stem)]
        if len(told) != blank.count(False):
            raise AssertionError(f"{where}: the accessibility tree holds {len(told)} rows of the screen's text, "
                                 f"expected {blank.count(False)}: {told}")
        told = iter(told)
        rows = ["" if b else next(told) for b in blank]
    problems = text_differences(stem, rows)
    if problems:
        raise AssertionError(f"{where}, the screen's text: " + "; ".join(problems[:4]))


def open_page(browser, site, query=""):
    browser.load(site + "index.html" + query)
    return browser.js("sectiiiStarted.then((page) => page.settled(1))")


def run_script(browser, site, dump, name):
    """Types a script's keys at the page's waits and compares every display, and the
    page's text of it."""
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
        stem, where = expected / f"wait-{number:02}", f"{name}, wait {number}"
        shown = Shown(browser)
        check_display(stem, shown, where)
        check_text(stem, browser, shown, where)
        press(browser, key)
        state = browser.js(f"sectiii.settled({number + 1})")
    if state != "ended":
        raise AssertionError(f"{name}: the page is {state} after the last key, not ended")
    shown = Shown(browser)
    check_display(expected / "last", shown, f"{name}, at the end")
    check_text(expected / "last", browser, shown, f"{name}, at the end")
    code, want = browser.js("sectiii.exitCode"), int(expected.joinpath("exit.txt").read_text())
    if code != want:
        raise AssertionError(f"{name}: exit code {code}, expected {want}")
