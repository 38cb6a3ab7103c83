// The page side of sectiii.wasm: the PC's text screen on a canvas (80x25 cells of
// 9x16 pixels, drawn from an 8x16 PSF font) with its text in the page for screen
// readers, the PC keyboard from key and input events, the clock from Date and the
// bell from Web Audio.
//
// The program waits for keys in ordinary blocking calls. Asyncify turns such a
// wait into a return to the page: waitKey unwinds the module's stack when no key
// is queued, and the next key rewinds it. Between keys nothing runs but the blink.
"use strict";

const SectIII = (() => {
  const COLUMNS = 80, ROWS = 25, CELL_WIDTH = 9, CELL_HEIGHT = 16;
  const WIDTH = COLUMNS * CELL_WIDTH, HEIGHT = ROWS * CELL_HEIGHT;
  const OVERSCAN = 8;  // border pixels on each side, at a scale of 1
  // The picture: the text screen with the border around it.
  const FULL_WIDTH = WIDTH + 2 * OVERSCAN, FULL_HEIGHT = HEIGHT + 2 * OVERSCAN;
  // A whole multiple of device pixels is taken where it fills this much of the room.
  const FILLS = 0.85;
  // A file that brings nothing new for this long has failed.
  const STALL_MS = 15000;
  // The VGA's sixteen text colours, as its palette registers set them.
  const PALETTE = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                   0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];
  const CSS_COLOURS = PALETTE.map((c) => "#" + c.toString(16).padStart(6, "0"));
  // The VGA's text mode shows 70.086 frames a second; the cursor changes every 8
  // frames, blinking text every 16.
  const FRAME_MS = 1000 / 70.086;
  // Cursor scan lines: the underline of the BIOS's text mode, and the half-height
  // block of insert mode.
  const CURSOR_LINES = [null, [13, 14], [7, 14]];
  // Keys as the module takes them: the kind in the top byte.
  const CHARACTER = 1 << 24, EXTENDED = 2 << 24, BREAK = 3 << 24, NO_KEY = -1;

  // --- the files ---

  class LoadError extends Error {}

  // From disk (file:) a page may not fetch the files beside it; files.js holds them.
  function filesFromScript() {
    if (window.sectiiiFiles) return Promise.resolve(window.sectiiiFiles);
    return new Promise((resolve, reject) => {
      const script = document.createElement("script");
      const fail = (why) => {
        clearTimeout(timer);
        script.remove();
        reject(new LoadError(`files.js ${why}`));
      };
      const timer = setTimeout(() => fail(`did not load: nothing came for ${STALL_MS / 1000} seconds.`), STALL_MS);
      script.onload = () => {
        clearTimeout(timer);
        if (window.sectiiiFiles) resolve(window.sectiiiFiles);
        else fail("holds none of the page's files.");
      };
      script.onerror = () => fail("could not be loaded: it belongs beside index.html.");
      script.src = "files.js";
      document.head.appendChild(script);
    });
  }

  // Requests for files, all given up together (`attempt`) when one fails.
  function request(names) {
    const attempt = new AbortController();
    const answers = new Map(names.map((name) => [name, fetch(name, { signal: attempt.signal })]));
    for (const answer of answers.values()) answer.catch(() => {});  // told when read, not before
    return { attempt, answers };
  }

  // Served, request.js has asked for the module and the font while the page itself
  // loaded: the first load takes those answers, later ones ask anew.
  const FILES = ["sectiii.wasm", "font/vga.psf.gz"];
  function requestFiles(names) {
    const early = window.sectiiiRequests;
    window.sectiiiRequests = null;
    return early && names.every((name, i) => name === FILES[i]) ? early : request(names);
  }

  // Reads a requested file as it comes, each piece told to `progress`, into what
  // `take(stream, unpacked)` makes of it. An answer that brings nothing for
  // STALL_MS is given up, and so is the rest of the load.
  async function readFile(url, answer, progress, attempt, take) {
    let timer = null, stalled = false;
    const watch = () => {
      clearTimeout(timer);
      timer = setTimeout(() => { stalled = true; attempt.abort(); }, STALL_MS);
    };
    watch();
    try {
      const response = await answer;
      if (!response.ok) {
        throw new LoadError(`${url} could not be loaded: the server answered ${response.status} ${response.statusText}.`);
      }
      // A length of packed bytes says nothing of how many unpacked ones will come.
      const unpacked = response.headers.has("Content-Encoding");
      progress.expect(url, unpacked ? 0 : Number(response.headers.get("Content-Length")) || 0);
      let length = 0;
      const counted = response.body.pipeThrough(new TransformStream({
        transform(piece, controller) {
          watch();
          length += piece.length;
          progress.got(url, length);
          controller.enqueue(piece);
        },
      }));
      return await take(counted, unpacked);
    } catch (error) {
      if (stalled) throw new LoadError(`${url} could not be loaded: nothing came for ${STALL_MS / 1000} seconds.`);
      if (error instanceof LoadError || attempt.signal.aborted) throw error;
      throw new LoadError(`${url} could not be loaded: ${error.message}.`);
    } finally {
      clearTimeout(timer);
    }
  }

  // The module, compiled as it comes. A refusal is the browser's (a policy without
  // 'wasm-unsafe-eval'); a failure to read is the file's.
  async function compile(compiling) {
    try {
      return await compiling;
    } catch (error) {
      if (error instanceof TypeError) throw error;
      throw new LoadError(`The browser would not run the program: ${error.message}`);
    }
  }
  const takeModule = (stream) =>
    compile(WebAssembly.compileStreaming(new Response(stream, { headers: { "Content-Type": "application/wasm" } })));
  // The font's bytes, unpacked as they come (unless the server has unpacked them).
  const takeFont = async (stream, unpacked) => new Uint8Array(
    await new Response(unpacked ? stream : stream.pipeThrough(new DecompressionStream("gzip"))).arrayBuffer());

  // The compiled module and the font's bytes, served or from disk.
  async function loadFiles(names, progress) {
    if (location.protocol === "file:") {
      const files = await filesFromScript();
      const [moduleBytes, fontBytes] = names.map((name) => {
        if (!(name in files)) throw new LoadError(`${name} is not in files.js.`);
        return Uint8Array.from(atob(files[name]), (c) => c.charCodeAt(0));
      });
      return Promise.all([compile(WebAssembly.compile(moduleBytes)), gunzip(fontBytes)]);
    }
    const { attempt, answers } = requestFiles(names);
    try {
      return await Promise.all([readFile(names[0], answers.get(names[0]), progress, attempt, takeModule),
                                readFile(names[1], answers.get(names[1]), progress, attempt, takeFont)]);
    } catch (error) {
      attempt.abort();  // the first failure is the one to tell
      throw error;
    }
  }

  // How much of the files has come, for the loading message.
  class Progress {
    constructor(show) {
      this.show = show;
      this.files = new Map();
    }
    expect(url, total) { this.files.set(url, { got: 0, total }); this.tell(); }
    got(url, bytes) { this.files.get(url).got = bytes; this.tell(); }
    tell() {
      let got = 0, total = 0, known = true;
      for (const file of this.files.values()) {
        got += file.got;
        total += file.total;
        known &&= file.total > 0;
      }
      const kb = (n) => Math.ceil(n / 1024);
      this.show(known && total ? `Loading the tutorial… ${kb(got)} of ${kb(total)} KB` : `Loading the tutorial… ${kb(got)} KB`,
                known && total ? got / total : null);
    }
  }

  // Unpacks a .gz (from disk: files.js holds it as it is).
  async function gunzip(bytes) {
    if (bytes[0] !== 0x1F || bytes[1] !== 0x8B) return bytes;
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // --- the font ---

  // A PSF1 font: magic 36 04, mode, height, the bitmaps, then per glyph the Unicode
  // characters it draws (16 bits each, FFFE before multi-character sequences,
  // FFFF after the glyph's last).
  function readPsf(bytes) {
    if (bytes[0] !== 0x36 || bytes[1] !== 0x04) throw new LoadError("The font is not a PSF1 font.");
    const mode = bytes[2], height = bytes[3];
    if (height !== CELL_HEIGHT || !(mode & 2)) throw new LoadError("The font needs 16 rows and a Unicode table.");
    const count = mode & 1 ? 512 : 256, table = 4 + count * height;
    const glyphOf = new Map();
    let glyph = 0, sequence = false;
    for (let p = table; glyph < count && p + 1 < bytes.length; p += 2) {
      const u = bytes[p] | bytes[p + 1] << 8;
      if (u === 0xFFFF) {
        glyph++;
        sequence = false;
      } else if (u === 0xFFFE) {
        sequence = true;
      } else if (!sequence && !glyphOf.has(u)) {
        glyphOf.set(u, glyph);
      }
    }
    return { bitmaps: bytes.subarray(4, table), glyphOf };
  }

  // 16 bytes per code page 437 byte, found by the character each byte shows.
  function codePageFont(psf, codePage) {
    const font = new Uint8Array(256 * CELL_HEIGHT);
    codePage.forEach((u, byte) => {
      const glyph = psf.glyphOf.get(u);
      if (glyph !== undefined) {
        font.set(psf.bitmaps.subarray(glyph * CELL_HEIGHT, (glyph + 1) * CELL_HEIGHT), byte * CELL_HEIGHT);
      }
    });
    return font;
  }

  // --- the picture ---

  // The fewest CSS pixels that make whole device pixels at `ratio` (2 at 1.5, 4 at
  // 1.75): a size or place in such steps is exact in both, so that the browser
  // shows the canvas's pixels one for one.
  function pixelStep(ratio) {
    for (let n = 1; n <= 64; n++) {
      if (Math.abs(n * ratio - Math.round(n * ratio)) < 1e-4) return n;
    }
    return 1;
  }

  // The screen as the VGA draws it, in a picture of its own pixels with the border
  // (`image`), shown at the size that fits the tube: a whole multiple of device
  // pixels wherever one fills enough of it, else a smooth downscale of a crisp whole
  // multiple. For a whole multiple the canvas covers the tube in whole CSS and
  // device pixels and holds one pixel for each device pixel, so that no column or
  // row is lost at any ratio; for a downscale it holds the picture at the multiple
  // above, and the browser scales it smoothly. `box` lies over the picture, for the
  // text and messages laid on it.
  class TextScreen {
    constructor(canvas, box, tube) {
      this.canvas = canvas;
      this.box = box;
      this.tube = tube;
      this.blink = true;
      this.output = canvas.getContext("2d", { alpha: false });
      this.image = new ImageData(FULL_WIDTH, FULL_HEIGHT);
      this.pixels = new Uint32Array(this.image.data.buffer);
      this.colours = PALETTE.map((c) => (0xFF000000 | (c & 0xFF) << 16 | (c & 0xFF00) | c >>> 16) >>> 0);
      this.font = new Uint8Array(256 * CELL_HEIGHT);
      this.cells = new Uint8Array(COLUMNS * ROWS * 2);
      this.cursor = { row: 1, column: 1, mode: 0 };
      this.border = 0;
      this.blinking = [];  // the cells whose attribute blinks
      this.cursorOn = true;
      this.textOn = true;
      this.timer = null;
      this.dirty = null;  // [x0, y0, x1, y1] in the picture's pixels, x1 and y1 past the end
      this.layout = { crisp: true, scale: 1 };
      this.onPlaced = () => {};
      this.room = null;  // the tube's size and pixel ratio the picture was fitted to
      new ResizeObserver(() => this.fit()).observe(tube);
      // A window moved to a screen of another pixel ratio is not resized.
      const watchRatio = () => matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`)
        .addEventListener("change", () => { this.fit(); watchRatio(); }, { once: true });
      watchRatio();
      this.clear();
      this.fit();
    }

    // Blank, light grey on black, as at power-on: drawn with what is shown next.
    clear() {
      for (let i = 0; i < COLUMNS * ROWS; i++) { this.cells[2 * i] = 32; this.cells[2 * i + 1] = 0x07; }
      this.cursor = { row: 1, column: 1, mode: 0 };
      this.blinking = [];
      this.pixels.fill(this.colours[0]);
      this.setBorder(0);
    }

    // Sizes and places the picture in the tube, from the tube's size in CSS pixels
    // (so that zoom counts) snapped to device pixels; a tube as it was is left be.
    fit() {
      const ratio = window.devicePixelRatio || 1;
      const room = this.tube.getBoundingClientRect();
      const was = this.room;
      if (was && was.width === room.width && was.height === room.height && was.ratio === ratio) return;
      this.room = { width: room.width, height: room.height, ratio };
      const across = Math.floor(room.width * ratio + 1e-6), down = Math.floor(room.height * ratio + 1e-6);
      const fits = Math.min(across / FULL_WIDTH, down / FULL_HEIGHT);
      const whole = Math.floor(fits);
      let width, height;
      if (whole >= 1 && (whole * FULL_WIDTH >= FILLS * across || whole * FULL_HEIGHT >= FILLS * down)) {
        this.layout = { crisp: true, scale: whole };
        width = whole * FULL_WIDTH;
        height = whole * FULL_HEIGHT;
      } else {
        this.layout = { crisp: false, scale: fits };
        width = Math.max(1, Math.floor(fits * FULL_WIDTH));
        height = Math.max(1, Math.floor(fits * FULL_HEIGHT));
      }
      // Centred, or at the top where the width sets the size (a phone upright: its
      // keyboard comes up from below).
      const left = Math.floor((across - width) / 2);
      const top = across / FULL_WIDTH < down / FULL_HEIGHT ? 0 : Math.floor((down - height) / 2);
      this.place = { left, top, width, height };
      this.ratio = ratio;
      const canvas = this.canvas.style;
      let backingWidth, backingHeight;
      if (this.layout.crisp) {
        this.multiple = whole;
        this.origin = { x: left, y: top };
        const step = pixelStep(ratio);
        const cssWidth = Math.ceil(room.width / step - 1e-6) * step;
        const cssHeight = Math.ceil(room.height / step - 1e-6) * step;
        Object.assign(canvas, { left: "0", top: "0", width: `${cssWidth}px`, height: `${cssHeight}px` });
        backingWidth = Math.round(cssWidth * ratio);
        backingHeight = Math.round(cssHeight * ratio);
      } else {
        this.multiple = Math.max(1, Math.ceil(fits - 1e-9));
        this.origin = { x: 0, y: 0 };
        Object.assign(canvas, { left: `${left / ratio}px`, top: `${top / ratio}px`,
                                width: `${width / ratio}px`, height: `${height / ratio}px` });
        backingWidth = FULL_WIDTH * this.multiple;
        backingHeight = FULL_HEIGHT * this.multiple;
      }
      this.canvas.classList.toggle("smooth", !this.layout.crisp);
      const style = this.box.style;
      this.box.classList.add("placed");
      style.left = `${left / ratio}px`;
      style.top = `${top / ratio}px`;
      style.width = `${width / ratio}px`;
      style.height = `${height / ratio}px`;
      if (this.canvas.width !== backingWidth || this.canvas.height !== backingHeight) {
        this.canvas.width = backingWidth;
        this.canvas.height = backingHeight;
      }
      this.paintAll();
      this.onPlaced();
    }

    // The text cells' place in the box, in CSS pixels: for the text laid over them.
    cellBox() {
      const p = this.place, sx = p.width / FULL_WIDTH / this.ratio, sy = p.height / FULL_HEIGHT / this.ratio;
      return { left: OVERSCAN * sx, top: OVERSCAN * sy, width: CELL_WIDTH * sx, height: CELL_HEIGHT * sy };
    }

    // Puts a rectangle of the picture on the canvas, each pixel as a square of the
    // multiple's side.
    paint(x0, y0, x1, y1) {
      const k = this.multiple, { x, y } = this.origin;
      if (k === 1) {
        this.output.putImageData(this.image, x, y, x0, y0, x1 - x0, y1 - y0);
        return;
      }
      const width = (x1 - x0) * k, height = (y1 - y0) * k;
      const scaled = new ImageData(width, height), out = new Uint32Array(scaled.data.buffer);
      for (let row = 0; row < y1 - y0; row++) {
        const from = (y0 + row) * FULL_WIDTH + x0, to = row * k * width;
        for (let column = 0, at = to; column < x1 - x0; column++, at += k) {
          out.fill(this.pixels[from + column], at, at + k);
        }
        for (let copy = 1; copy < k; copy++) out.copyWithin(to + copy * width, to, to + width);
      }
      this.output.putImageData(scaled, x + x0 * k, y + y0 * k);
    }

    paintAll() {
      this.dirty = null;
      this.output.fillStyle = CSS_COLOURS[this.border];
      this.output.fillRect(0, 0, this.canvas.width, this.canvas.height);
      this.paint(0, 0, FULL_WIDTH, FULL_HEIGHT);
    }

    touch(x0, y0, x1, y1) {
      const d = this.dirty;
      this.dirty = d ? [Math.min(d[0], x0), Math.min(d[1], y0), Math.max(d[2], x1), Math.max(d[3], y1)]
                     : [x0, y0, x1, y1];
    }

    // The border colour all around the picture, and in the tube beyond it.
    setBorder(colour) {
      this.border = colour;
      this.tube.style.background = CSS_COLOURS[colour];
      const c = this.colours[colour];
      for (let y = 0; y < FULL_HEIGHT; y++) {
        const row = y * FULL_WIDTH;
        if (y < OVERSCAN || y >= FULL_HEIGHT - OVERSCAN) {
          this.pixels.fill(c, row, row + FULL_WIDTH);
        } else {
          this.pixels.fill(c, row, row + OVERSCAN);
          this.pixels.fill(c, row + FULL_WIDTH - OVERSCAN, row + FULL_WIDTH);
        }
      }
      this.touch(0, 0, FULL_WIDTH, FULL_HEIGHT);
    }

    drawCell(i) {
      const ch = this.cells[2 * i], attribute = this.cells[2 * i + 1];
      const column = i % COLUMNS, row = (i / COLUMNS) | 0;
      const fg = this.colours[attribute & 15], bg = this.colours[attribute >> 4 & 7];
      const shown = attribute & 0x80 && !this.textOn ? bg : fg;
      const lines = this.cursorOn && row === this.cursor.row - 1 && column === this.cursor.column - 1
        ? CURSOR_LINES[this.cursor.mode] : null;
      // The VGA repeats the 8th column in the 9th for the line-drawing characters.
      const lineDrawing = ch >= 0xC0 && ch <= 0xDF;
      const x = OVERSCAN + column * CELL_WIDTH, y = OVERSCAN + row * CELL_HEIGHT;
      let p = y * FULL_WIDTH + x;
      for (let line = 0; line < CELL_HEIGHT; line++, p += FULL_WIDTH) {
        const byte = this.font[ch * CELL_HEIGHT + line];
        const bits = byte << 1 | (lineDrawing ? byte & 1 : 0);
        const solid = lines && line >= lines[0] && line <= lines[1];
        for (let dx = 0; dx < CELL_WIDTH; dx++) {
          this.pixels[p + dx] = solid ? fg : bits >> (8 - dx) & 1 ? shown : bg;
        }
      }
      this.touch(x, y, x + CELL_WIDTH, y + CELL_HEIGHT);
    }

    flush() {
      if (!this.dirty) return;
      const [x0, y0, x1, y1] = this.dirty;
      this.dirty = null;
      this.paint(x0, y0, x1, y1);
    }

    cursorIndex() { return (this.cursor.row - 1) * COLUMNS + this.cursor.column - 1; }

    // Shows video memory (pairs of character and attribute), the cursor, the border.
    show(cells, row, column, mode, border) {
      const before = this.cursorIndex();
      this.cursor = { row, column, mode };
      this.blinking = [];
      for (let i = 0; i < COLUMNS * ROWS; i++) {
        if (cells[2 * i] !== this.cells[2 * i] || cells[2 * i + 1] !== this.cells[2 * i + 1]) {
          this.cells[2 * i] = cells[2 * i];
          this.cells[2 * i + 1] = cells[2 * i + 1];
          this.drawCell(i);
        }
        if (cells[2 * i + 1] & 0x80) this.blinking.push(i);
      }
      this.drawCell(before);
      this.drawCell(this.cursorIndex());
      if (border !== this.border) {
        this.setBorder(border);
        this.paintAll();  // the canvas beyond the picture too
      }
      this.flush();
      this.scheduleBlink();
    }

    setBlink(on) {
      this.blink = on;
      this.scheduleBlink();
    }

    // The blink runs only while something blinks: a cursor shown, or blinking text.
    scheduleBlink() {
      const needed = this.blink && (this.cursor.mode !== 0 || this.blinking.length > 0);
      if (!needed) {
        clearTimeout(this.timer);
        this.timer = null;
        if (!this.cursorOn || !this.textOn) {  // left standing as shown, not as blinked away
          this.cursorOn = this.textOn = true;
          for (const i of this.blinking) this.drawCell(i);
          if (this.cursor.mode) this.drawCell(this.cursorIndex());
          this.flush();
        }
        return;
      }
      if (this.timer !== null) return;
      const now = performance.now();
      const next = (Math.floor(now / FRAME_MS / 8) + 1) * 8 * FRAME_MS;
      this.timer = setTimeout(() => { this.timer = null; this.tick(); }, next - now);
    }

    tick() {
      const frame = Math.floor(performance.now() / FRAME_MS + 0.5);
      const cursorOn = (frame & 8) === 0, textOn = (frame & 16) === 0;
      if (textOn !== this.textOn) {
        this.textOn = textOn;
        for (const i of this.blinking) this.drawCell(i);
        this.flush();  // apart from the cursor's cell: two small pieces, not one large
      }
      if (cursorOn !== this.cursorOn) {
        this.cursorOn = cursorOn;
        if (this.cursor.mode) this.drawCell(this.cursorIndex());
      }
      this.flush();
      this.scheduleBlink();
    }
  }

  // --- the text ---

  // The screen's text in the page, one element a row laid over the picture's cells:
  // screen readers read it and it can be selected and copied. What changed at each
  // wait is said through a live region: a new screen whole, the echo of what was
  // typed, the rows that changed otherwise, and the bell.
  class TextMirror {
    constructor(text, said) {
      this.text = text;
      this.said = said;
      this.rows = Array.from({ length: ROWS }, () => text.appendChild(document.createElement("div")));
      this.codePage = null;
      this.last = new Uint8Array(COLUMNS * ROWS * 2);  // the cells when last told
      this.lastBorder = 0;
      this.heard = { typed: "", other: false, bells: 0 };
      this.measure = null;
    }

    // Lays the rows over the cells (`cell`: the first cell's place and size in CSS pixels).
    place(cell) {
      const style = this.text.style;
      style.left = `${cell.left}px`;
      style.top = `${cell.top}px`;
      style.width = `${cell.width * COLUMNS}px`;
      style.height = `${cell.height * ROWS}px`;
      const size = Math.max(1, cell.height * 0.8);
      style.fontSize = `${size}px`;
      style.lineHeight = `${cell.height}px`;
      this.measure = this.measure || document.createElement("canvas").getContext("2d");
      this.measure.font = `${size}px monospace`;
      const natural = this.measure.measureText("M".repeat(COLUMNS)).width || 1;
      const stretch = `scaleX(${cell.width * COLUMNS / natural})`;
      for (const row of this.rows) row.style.transform = stretch;
    }

    rowText(cells, r) {
      let text = "";
      for (let c = 0; c < COLUMNS; c++) {
        const byte = cells[2 * (r * COLUMNS + c)];
        text += byte === 0 || byte === 32 || byte === 255 ? " " : String.fromCharCode(this.codePage[byte]);
      }
      return text.trimEnd();
    }

    typed(key) {
      const kind = key >>> 24, value = key & 0xFFFFFF;
      if (kind === CHARACTER >>> 24 && value >= 32) this.heard.typed += String.fromCodePoint(value);
      else this.heard.other = true;
    }

    bell() { this.heard.bells++; }

    // At a wait, or the end: the rows brought up to date, and what changed said.
    update(cells, border) {
      if (!this.codePage) return;
      const changed = [];
      for (let r = 0; r < ROWS; r++) {
        const row = this.rowText(cells, r);
        if (this.rows[r].textContent !== row) this.rows[r].textContent = row;
        for (let i = 2 * r * COLUMNS; i < 2 * (r + 1) * COLUMNS; i++) {
          if (cells[i] !== this.last[i]) { changed.push(r); break; }
        }
      }
      const parts = [], heard = this.heard;
      if (heard.bells) parts.push("bell");
      const text = (r) => this.rows[r].textContent.trim();
      if (changed.length > 3 || border !== this.lastBorder) {
        parts.push(this.rows.map((row) => row.textContent.trim()).filter(Boolean).join("\n"));
      } else if (changed.length && heard.typed && !heard.other) {
        parts.push(heard.typed === " " ? "space" : heard.typed);
      } else {
        parts.push(...changed.map(text).filter(Boolean));
      }
      this.last.set(cells);
      this.lastBorder = border;
      this.heard = { typed: "", other: false, bells: 0 };
      if (parts.length) this.say(parts.join("\n"));
    }

    say(text) {
      const entry = document.createElement("div");
      entry.textContent = text;
      this.said.appendChild(entry);
      while (this.said.childElementCount > 3) this.said.firstElementChild.remove();
    }
  }

  // --- the keyboard ---

  // PC scan codes of the extended keys, and of the keys that Alt makes extended.
  const EXTENDED_KEYS = { ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79,
                          PageUp: 73, PageDown: 81, Insert: 82, Delete: 83 };
  const ALT_SCAN = { KeyQ: 16, KeyW: 17, KeyE: 18, KeyR: 19, KeyT: 20, KeyY: 21, KeyU: 22, KeyI: 23,
                     KeyO: 24, KeyP: 25, KeyA: 30, KeyS: 31, KeyD: 32, KeyF: 33, KeyG: 34, KeyH: 35,
                     KeyJ: 36, KeyK: 37, KeyL: 38, KeyZ: 44, KeyX: 45, KeyC: 46, KeyV: 47, KeyB: 48,
                     KeyN: 49, KeyM: 50, Digit1: 120, Digit2: 121, Digit3: 122, Digit4: 123,
                     Digit5: 124, Digit6: 125, Digit7: 126, Digit8: 127, Digit9: 128, Digit0: 129 };
  const CONTROL_KEYS = { Enter: 13, Backspace: 8, Tab: 9, Escape: 27 };
  // The keys of the page's own buttons.
  const BUTTON_KEYS = { esc: CHARACTER | 27, enter: CHARACTER | 13, space: CHARACTER | 32,
                        backspace: CHARACTER | 8, ins: EXTENDED | 82, del: EXTENDED | 83,
                        left: EXTENDED | 75, right: EXTENDED | 77, home: EXTENDED | 71,
                        end: EXTENDED | 79, "ctrl-c": CHARACTER | 3, break: BREAK };

  function modifiers(e) {
    const altGr = e.getModifierState && e.getModifierState("AltGraph");  // types characters
    return { ctrl: e.ctrlKey && !altGr, alt: e.altKey && !altGr };
  }

  // The letter the layout puts on the key, else the key's place.
  function letterOf(e) {
    return /^[a-z]$/i.test(e.key) ? e.key.toUpperCase() : /^Key([A-Z])$/.exec(e.code)?.[1];
  }

  // Keys that stay the browser's: moving about and out of the page, reloading,
  // full screen, its tools, printing, pasting and copying, and the system's (Meta).
  function forBrowser(e) {
    const { ctrl, alt } = modifiers(e);
    if (e.metaKey || /^F(5|6|11|12)$/.test(e.key)) return true;
    if (ctrl && /^(Tab|PageUp|PageDown)$/.test(e.key)) return true;
    if (alt && !ctrl && /^(ArrowLeft|ArrowRight|Home)$/.test(e.key)) return true;
    if (e.key === "Insert" && (ctrl || e.shiftKey)) return true;
    const letter = letterOf(e);
    if (ctrl && !alt && ["R", "L", "P", "V"].includes(letter)) return true;
    return alt && !ctrl && letter === "D";
  }

  // Whether the key types text, which comes in through the input events.
  function typesText(e) {
    const { ctrl, alt } = modifiers(e);
    return !ctrl && !alt && !e.metaKey && [...e.key].length === 1;
  }

  // The PC key of a keydown that carries no text, or null (text, and keys the
  // program has no use for).
  function pcKey(e) {
    const { ctrl, alt } = modifiers(e);
    if (e.key === "Cancel" || (ctrl && (e.key === "Pause" || e.code === "Pause"))) return BREAK;
    const f = /^F([1-9]|1[0-2])$/.exec(e.key);
    if (f) {
      const n = Number(f[1]);
      if (n <= 10) return EXTENDED | (n + (alt ? 103 : ctrl ? 93 : e.shiftKey ? 83 : 58));
      return EXTENDED | (n - 11 + (alt ? 139 : ctrl ? 137 : e.shiftKey ? 135 : 133));
    }
    if (Object.hasOwn(EXTENDED_KEYS, e.key)) return EXTENDED | EXTENDED_KEYS[e.key];
    if (alt && Object.hasOwn(ALT_SCAN, e.code)) return EXTENDED | ALT_SCAN[e.code];
    if (e.key === "Tab" && e.shiftKey) return EXTENDED | 15;
    if (Object.hasOwn(CONTROL_KEYS, e.key)) return CHARACTER | CONTROL_KEYS[e.key];
    if (ctrl) {
      const letter = letterOf(e);  // Ctrl-C is 3
      return letter ? CHARACTER | (letter.charCodeAt(0) - 64) : null;
    }
    return null;
  }

  // Text as keys: each character, and each line break (CR LF, CR or LF) as Enter.
  function keysOfText(text) {
    return [...text.replace(/\r\n?|\n/g, "\r")].map((c) => CHARACTER | c.codePointAt(0));
  }

  // Keys come in through `input`, a focused text area the user does not see: keydown
  // for keys without text, input events for text (soft keyboards, input methods,
  // dead keys, paste). `page` takes them: type(keys), takes() whether it wants
  // keys now, gesture() on each key of the user's.
  function attachKeyboard(input, tube, page) {
    function takeText() {
      const text = input.value;
      if (!text) return;
      input.value = "";
      page.type(keysOfText(text));
    }

    function keydown(e) {
      page.gesture();
      if (!page.takes() || e.isComposing || e.keyCode === 229 || forBrowser(e)) return;
      const key = pcKey(e);
      if (e.target !== input) {
        // Typed with nothing chosen: the keys go to the screen, but Tab moves about
        // the page and a selection is copied.
        const copying = !getSelection().isCollapsed && letterOf(e) === "C";
        if ((key === null && !typesText(e)) || e.key === "Tab" || copying) return;
        input.focus({ preventScroll: true });
      }
      if (key === null) return;  // its text comes as input
      e.preventDefault();
      page.type([key]);
    }

    input.addEventListener("keydown", keydown);
    document.addEventListener("keydown", (e) => {
      if (e.target === document.body || e.target === document.documentElement) keydown(e);
    });
    input.addEventListener("beforeinput", (e) => {
      if (e.isComposing || input.value !== "") return;
      // A soft keyboard's Backspace and Del on nothing: the program's keys still.
      const key = { deleteContentBackward: CHARACTER | 8, deleteContentForward: EXTENDED | 83 }[e.inputType];
      if (key !== undefined && page.takes()) {
        e.preventDefault();
        page.type([key]);
      }
    });
    input.addEventListener("input", (e) => { if (!e.isComposing) takeText(); });
    input.addEventListener("compositionend", takeText);
    input.addEventListener("paste", (e) => {
      const text = e.clipboardData && e.clipboardData.getData("text/plain");
      if (!text) return;
      e.preventDefault();
      page.type(keysOfText(text));
    });
    // A tap or click on the screen or its border types there (a phone shows its
    // keyboard), but not when it ends a selection of the text.
    tube.addEventListener("click", () => {
      if (getSelection().isCollapsed) input.focus({ preventScroll: true });
    });
    // The page's buttons for keys keep the focus where it is, so that a phone's
    // keyboard stays up.
    for (const button of document.querySelectorAll("button[data-key]")) {
      const keep = (e) => e.preventDefault();
      button.addEventListener("pointerdown", keep);
      button.addEventListener("mousedown", keep);
      button.addEventListener("click", () => {
        page.gesture();
        page.type([BUTTON_KEYS[button.dataset.key]]);
      });
    }
    takeText();  // typed before this script ran
  }

  // --- the program ---

  class ProgramEnd extends Error {
    constructor(code) { super(`the program ended with exit code ${code}`); this.code = code; }
  }

  // Starts the tutorial in the page's elements (see start.js). Resolves with the
  // page's hook once the program has started; until then, and when a file fails,
  // the screen says how loading goes.
  function start(options) {
    const timings = { script: performance.now() };
    const screen = new TextScreen(options.canvas, options.box, options.tube);
    const mirror = new TextMirror(options.text, options.said);
    const input = options.keyboard;
    const keys = [];
    const run = { state: "loading", exitCode: null, waits: 0, bells: 0, unwound: 0, exports: null };
    let audio = null, module = null, font = null, started = null;
    const status = (text) => { if (options.status) options.status.textContent = text; };

    // Keys come in at the cursor's place (where an input method shows what it makes).
    function placeInput() {
      const cell = screen.cellBox(), { row, column } = screen.cursor;
      input.style.left = `${cell.left + (column - 1) * cell.width}px`;
      input.style.top = `${cell.top + (row - 1) * cell.height}px`;
    }
    screen.onPlaced = () => {
      mirror.place(screen.cellBox());
      placeInput();
    };

    // Blinking: on unless the address says ?blink=0 or the system asks for reduced
    // motion, until the user chooses with the page's button.
    const motion = matchMedia("(prefers-reduced-motion: reduce)");
    let blinkChoice = options.blink === false ? false : null;
    const blinks = () => blinkChoice ?? !motion.matches;
    function applyBlink() {
      screen.setBlink(blinks());
      options.blinkButton?.setAttribute("aria-pressed", String(blinks()));
    }
    motion.addEventListener("change", applyBlink);
    options.blinkButton?.addEventListener("click", () => { blinkChoice = !blinks(); applyBlink(); });
    applyBlink();

    // The row of keys a phone lacks: shown on touch screens, or as the user chooses.
    const coarse = matchMedia("(pointer: coarse)");
    let keysChoice = null;
    function applyKeys() {
      document.body.classList.toggle("keys-shown", keysChoice === true);
      document.body.classList.toggle("keys-hidden", keysChoice === false);
      options.keysButton?.setAttribute("aria-pressed", String(keysChoice ?? coarse.matches));
    }
    coarse.addEventListener("change", applyKeys);
    options.keysButton?.addEventListener("click", () => { keysChoice = !(keysChoice ?? coarse.matches); applyKeys(); });
    applyKeys();

    // Browsers allow sound only after the user has done something: the audio
    // context is made then, and kept suspended between bells, since a running one
    // keeps the processor busy even in silence.
    let sounding = 0;
    function gesture() {
      if (audio || !window.AudioContext) return;
      if (navigator.userActivation && !navigator.userActivation.isActive) return;
      try {
        audio = new AudioContext();
        audio.suspend();
      } catch {
        audio = null;
      }
    }
    function bell() {
      run.bells++;
      mirror.bell();
      if (!audio) return;
      audio.resume();
      const tone = audio.createOscillator(), volume = audio.createGain();
      tone.type = "square";
      tone.frequency.value = 896;  // the PC speaker's beep
      volume.gain.value = 0.05;
      tone.connect(volume).connect(audio.destination);
      tone.onended = () => { if (--sounding === 0) audio.suspend(); };
      sounding++;
      tone.start();
      tone.stop(audio.currentTime + 0.2);
    }

    const over = () => run.state === "ended" || run.state === "crashed";

    // Keys typed before the program runs wait for it, in order.
    function type(list) {
      if (over()) return;
      for (const key of list) {
        keys.push(key);
        mirror.typed(key);
      }
      if (run.state === "waiting") resume();
    }

    attachKeyboard(input, options.tube, { type, takes: () => !over(), gesture });
    input.addEventListener("focus", () => status(""));
    input.addEventListener("blur", () => {
      if (!over()) status("Click or tap the screen to type there.");
    });

    function imports() {
      const memory = () => run.exports.memory.buffer;
      return {
        env: {
          show(cells, row, column, mode, border) {
            screen.show(new Uint8Array(memory(), cells, COLUMNS * ROWS * 2), row, column, mode, border);
          },
          takeKey: () => (keys.length ? keys.shift() : NO_KEY),
          waitKey() {
            const e = run.exports;
            if (run.state === "rewinding") {  // back in the wait: the key that ended it
              e.asyncify_stop_rewind();
              run.state = "running";
              return keys.shift();
            }
            if (keys.length) return keys.shift();
            const room = e.asyncifyRoom(), size = e.asyncifyRoomSize();
            new Int32Array(memory(), room, 2).set([room + 8, room + size]);
            e.asyncify_start_unwind(room);
            run.state = "unwinding";
            return 0;
          },
          discardKeys() { keys.length = 0; },
          bell,
          readClock(fields) {
            const d = new Date();
            new Int32Array(memory(), fields, 7).set([d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(),
              d.getMinutes(), d.getSeconds(), Math.floor(d.getMilliseconds() / 10)]);
          },
          end(code) { throw new ProgramEnd(code); },
        },
      };
    }

    // Runs the module until it waits for a key or ends.
    function proceed() {
      try {
        run.exports.run();
      } catch (error) {
        if (error instanceof ProgramEnd) {
          run.state = "ended";
          run.exitCode = error.code;
          status("The program has ended.");
        } else {
          run.state = "crashed";
          status(`The program stopped: ${error.message}`);
        }
        keys.length = 0;  // typed past the end: not for a run started again
        if (options.again) options.again.hidden = false;
        rest();
        return;
      }
      if (run.state !== "unwinding") throw new Error("the program returned");
      run.exports.asyncify_stop_unwind();
      const room = run.exports.asyncifyRoom();
      run.unwound = Math.max(run.unwound, new Int32Array(run.exports.memory.buffer, room, 1)[0] - room - 8);
      run.state = "waiting";
      run.waits++;
      if (!timings.firstWait) timings.firstWait = performance.now();
      rest();
    }

    // Promises of a wait to come, or of the end: [wait number, resolve].
    let watchers = [];
    function settle() {
      const done = over() || run.state === "failed";
      watchers = watchers.filter(([n, resolve]) => (done || run.waits >= n ? resolve(run.state) : true));
    }

    // The program waits or has ended: its text, and the place where keys come in,
    // brought up to date.
    function rest() {
      mirror.update(screen.cells, screen.border);
      placeInput();
      settle();
    }

    function resume() {
      run.exports.asyncify_start_rewind(run.exports.asyncifyRoom());
      run.state = "rewinding";
      proceed();
    }

    function launch() {
      screen.clear();
      Object.assign(run, { state: "running", exitCode: null, waits: 0, bells: 0, unwound: 0 });
      run.exports = new WebAssembly.Instance(module, imports()).exports;
      const codePage = new Uint16Array(run.exports.memory.buffer, run.exports.codePage(), 256);
      screen.font = codePageFont(font, codePage);
      mirror.codePage = Uint16Array.from(codePage);
      if (options.again) options.again.hidden = true;
      status(document.activeElement === input ? "" : "Click or tap the screen to type there.");
      proceed();
    }

    // Loading: the screen says how far it has come, or what failed, with a way to
    // try again.
    const message = options.message;
    function say(loading, failed) {
      message.hidden = !loading && !failed;
      options.loading.hidden = !loading;
      options.loading.textContent = loading || "";
      options.failed.hidden = !failed;
      options.failed.textContent = failed || "";
      options.retry.hidden = !failed;
      if (!loading) options.progress.hidden = true;
    }

    async function load() {
      run.state = "loading";
      say("Loading the tutorial…", null);
      const progress = new Progress((text, fraction) => {
        options.loading.textContent = text;
        options.progress.hidden = fraction === null;
        if (fraction !== null) options.progress.value = fraction;
      });
      try {
        const [compiled, fontBytes] = await loadFiles([options.wasm || FILES[0], options.font || FILES[1]],
                                                      progress);
        module = compiled;
        font = readPsf(fontBytes);
      } catch (error) {
        run.state = "failed";
        say(null, error instanceof LoadError ? error.message : `The tutorial could not start: ${error.message}`);
        settle();
        return;
      }
      timings.compiled = performance.now();
      say(null, null);
      launch();
      started(hook);
    }

    options.retry.addEventListener("click", () => {
      input.focus({ preventScroll: true });
      load();
    });
    if (options.again) {
      options.again.addEventListener("click", () => {
        input.focus({ preventScroll: true });
        launch();
      });
    }

    // For tests and the curious: what the page shows and how the program stands.
    const hook = {
      get state() { return run.state; },
      get exitCode() { return run.exitCode; },
      get waits() { return run.waits; },
      get bells() { return run.bells; },
      get unwound() { return run.unwound; },  // the most bytes of frames a wait has saved
      get cursor() { return { ...screen.cursor }; },
      get border() { return screen.border; },
      get scale() { return screen.layout.scale; },  // a whole multiple when crisp
      get crisp() { return screen.layout.crisp; },
      // Where the picture (the border included) lies in the window, in device pixels.
      get placement() {
        const tube = options.tube.getBoundingClientRect(), p = screen.place;
        return { left: Math.round(tube.left * screen.ratio) + p.left, top: Math.round(tube.top * screen.ratio) + p.top,
                 width: p.width, height: p.height };
      },
      get blinking() { return screen.timer !== null; },  // whether a blink timer runs
      get audio() { return audio && { state: audio.state, sounding }; },  // null before a key
      cells: () => btoa(String.fromCharCode(...screen.cells)),
      // The pixels of a cell as drawn, the blink's phase included.
      cellPixels(row, column) {
        const out = [];
        for (let y = 0; y < CELL_HEIGHT; y++) {
          const p = (OVERSCAN + (row - 1) * CELL_HEIGHT + y) * FULL_WIDTH + OVERSCAN + (column - 1) * CELL_WIDTH;
          out.push(...screen.pixels.subarray(p, p + CELL_WIDTH));
        }
        return out.join();
      },
      // Resolves with the state once the program has reached its n-th wait, or ended.
      settled: (n) => new Promise((resolve) => { watchers.push([n, resolve]); settle(); }),
      timings,
    };
    window.sectiii = hook;
    return new Promise((resolve) => {
      started = resolve;
      load();
    });
  }

  return { start };
})();
