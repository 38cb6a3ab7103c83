"""Pictures of the model's screens, drawn here from video memory with a PSF font, as a
VGA draws text mode; and PNG files read and written, for comparing them with what
the browser shows. Independent of the page's own drawing (site/loader.js).
"""
import gzip
import struct
import zlib

COLUMNS, ROWS, CELL_WIDTH, CELL_HEIGHT = 80, 25, 9, 16
OVERSCAN = 8  # border pixels on each side at a scale of 1
PALETTE = [(0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
           (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
           (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
           (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]
CURSOR_LINES = {"underline": range(13, 15), "block": range(7, 15)}
# The pictures the PC shows for bytes 0 to 31 and 127, where the code page's
# decoder gives control characters instead.
_LOW = (" \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c"
        "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")


def code_page_character(byte):
    if byte < 32:
        return _LOW[byte]
    if byte == 127:
        return "\u2302"
    return bytes([byte]).decode("cp437")


def read_font(path):
    """The 16-row bitmap of each code page 437 byte, from a PSF1 font with a Unicode table."""
    data = open(path, "rb").read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    if data[:2] != b"\x36\x04" or not data[2] & 2 or data[3] != CELL_HEIGHT:
        raise ValueError(f"{path}: not an 8x16 PSF1 font with a Unicode table")
    count = 512 if data[2] & 1 else 256
    table = 4 + count * CELL_HEIGHT
    glyph_of, glyph, in_sequence = {}, 0, False
    for (u,) in struct.iter_unpack("<H", data[table:table + (len(data) - table) // 2 * 2]):
        if u == 0xFFFF:
            glyph, in_sequence = glyph + 1, False
        elif u == 0xFFFE:
            in_sequence = True
        elif not in_sequence:
            glyph_of.setdefault(chr(u), glyph)
    font = []
    for byte in range(256):
        g = glyph_of.get(code_page_character(byte))
        font.append(data[4 + g * CELL_HEIGHT:4 + (g + 1) * CELL_HEIGHT] if g is not None else bytes(CELL_HEIGHT))
    return font


def draw(font, video_memory, cursor=None, border=0, scale=1):
    """RGB rows of the screen with its border: `cursor` is (row, column, shape) or None.
    Blinking text is drawn in its visible phase, as is the cursor."""
    width, height = COLUMNS * CELL_WIDTH, ROWS * CELL_HEIGHT
    edge = bytes(PALETTE[border]) * (width + 2 * OVERSCAN)
    rows = [edge] * OVERSCAN
    side = bytes(PALETTE[border]) * OVERSCAN
    for y in range(height):
        row, line = divmod(y, CELL_HEIGHT)
        pixels = bytearray()
        for column in range(COLUMNS):
            ch, attr = video_memory[2 * (row * COLUMNS + column):2 * (row * COLUMNS + column) + 2]
            fg, bg = PALETTE[attr & 15], PALETTE[attr >> 4 & 7]
            bits = font[ch][line] << 1
            if 0xC0 <= ch <= 0xDF:  # the line-drawing characters reach into the 9th column
                bits |= font[ch][line] & 1
            if cursor and (row + 1, column + 1) == cursor[:2] and line in CURSOR_LINES[cursor[2]]:
                bits = 0x1FF
            for x in range(CELL_WIDTH):
                pixels += bytes(fg if bits >> (8 - x) & 1 else bg)
        rows.append(side + bytes(pixels) + side)
    rows += [edge] * OVERSCAN
    if scale == 1:
        return rows
    return [bytes(b for i in range(0, len(r), 3) for b in r[i:i + 3] * scale) for r in rows for _ in range(scale)]


def write_png(path, rows):
    width = len(rows[0]) // 3
    raw = b"".join(b"\0" + r for r in rows)
    chunk = lambda kind, body: (struct.pack(">I", len(body)) + kind + body +
                                struct.pack(">I", zlib.crc32(kind + body)))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), 8, 2, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def read_png(data):
    """RGB rows of an 8-bit RGB or RGBA PNG without interlacing (what Chromium writes)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        (length,), kind = struct.unpack(">I", data[pos:pos + 4]), data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"unexpected PNG: depth {depth}, colour type {colour}, interlace {interlace}")
    channels = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(idat), width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        previous = line
        rows.append(bytes(line) if channels == 3 else bytes(b for i in range(0, stride, 4) for b in line[i:i + 3]))
    return rows


def first_difference(expected, actual):
    """Where two pictures first differ, as text, or None."""
    if (len(expected), len(expected[0])) != (len(actual), len(actual[0])):
        return f"size {len(actual[0]) // 3}x{len(actual)}, expected {len(expected[0]) // 3}x{len(expected)}"
    for y, (a, b) in enumerate(zip(expected, actual)):
        if a != b:
            x = next(i for i in range(len(a)) if a[i] != b[i]) // 3
            return (f"pixel ({x}, {y}): {tuple(b[3 * x:3 * x + 3])}, expected {tuple(a[3 * x:3 * x + 3])}; "
                    f"{sum(a[i:i + 3] != b[i:i + 3] for i in range(0, len(a), 3))} pixels differ on that row")
    return None
