// The page side of sectiii.wasm: the PC's text screen on a canvas (80x25 cells of
// 9x16 pixels, drawn from an 8x16 PSF font), the PC keyboard from key events, the
// clock from Date and the bell from Web Audio.
//
// The program waits for keys in ordinary blocking calls. Asyncify turns such a
// wait into a return to the page: waitKey unwinds the module's stack when no key
// is queued, and the next key rewinds it. Between keys nothing runs but the blink.
"use strict";

const SectIII = (() => {
  const COLUMNS = 80, ROWS = 25, CELL_WIDTH = 9, CELL_HEIGHT = 16;
  const WIDTH = COLUMNS * CELL_WIDTH, HEIGHT = ROWS * CELL_HEIGHT;
  const OVERSCAN = 8;  // border pixels on each side, at a scale of 1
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

  // --- the font ---

  // From disk (file:) a page may not fetch the files beside it; files.js holds them.
  let filesScript = null;
  function filesFromScript() {
    filesScript = filesScript || new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = "files.js";
      script.onload = () => resolve(window.sectiiiFiles);
      script.onerror = () => reject(new Error("files.js could not be loaded"));
      document.head.appendChild(script);
    });
    return filesScript;
  }

  async function fetchBytes(url) {
    if (location.protocol === "file:") {
      const files = await filesFromScript();
      if (!(url in files)) throw new Error(`${url} is not in files.js`);
      return Uint8Array.from(atob(files[url]), (c) => c.charCodeAt(0));
    }
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
    return new Uint8Array(await response.arrayBuffer());
  }

  // A server may have unpacked a .gz already (Content-Encoding); else the browser does.
  async function gunzip(bytes) {
    if (bytes[0] !== 0x1F || bytes[1] !== 0x8B) return bytes;
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // A PSF1 font: magic 36 04, mode, height, the bitmaps, then per glyph the Unicode
  // characters it draws (16 bits each, FFFE before multi-character sequences,
  // FFFF after the glyph's last).
  function readPsf(bytes) {
    if (bytes[0] !== 0x36 || bytes[1] !== 0x04) throw new Error("the font is not a PSF1 font");
    const mode = bytes[2], height = bytes[3];
    if (height !== CELL_HEIGHT || !(mode & 2)) throw new Error("the font needs 16 rows and a Unicode table");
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

  // --- the screen ---

  class TextScreen {
    constructor(canvas, tube, blink) {
      this.canvas = canvas;
      this.tube = tube;
      this.blink = blink;
      this.context = canvas.getContext("2d", { alpha: false });
      this.image = this.context.createImageData(WIDTH, HEIGHT);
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
      this.dirty = null;
      this.fit = this.fit.bind(this);
      window.addEventListener("resize", this.fit);
      this.clear();
    }

    // Blank, light grey on black, as at power-on.
    clear() {
      for (let i = 0; i < COLUMNS * ROWS; i++) { this.cells[2 * i] = 32; this.cells[2 * i + 1] = 0x07; }
      this.cursor = { row: 1, column: 1, mode: 0 };
      this.blinking = [];
      this.pixels.fill(this.colours[0]);
      this.dirty = [0, 0, COLUMNS - 1, ROWS - 1];
      this.setBorder(0);
      this.flush();
      this.fit();
    }

    // The largest whole multiple of the screen's pixels that fits, in device pixels,
    // placed where a whole CSS pixel meets a whole device pixel: Chromium rounds a
    // replaced element's place to CSS pixels, and anything between device pixels
    // would blur.
    fit() {
      const ratio = window.devicePixelRatio || 1;
      const room = this.tube.getBoundingClientRect();
      const across = Math.round(room.width * ratio), down = Math.round(room.height * ratio);
      const scale = Math.max(1, Math.floor(Math.min(across / (WIDTH + 2 * OVERSCAN),
                                                    down / (HEIGHT + 2 * OVERSCAN))));
      const style = this.canvas.style;
      style.width = `${WIDTH * scale / ratio}px`;
      style.height = `${HEIGHT * scale / ratio}px`;
      const place = (spare) => {
        let at = Math.max(0, Math.floor(spare / 2 / ratio));
        while (at > 0 && Math.abs(at * ratio - Math.round(at * ratio)) > 1e-6) at--;
        return `${at}px`;
      };
      style.left = place(across - WIDTH * scale);
      style.top = place(down - HEIGHT * scale);
      this.scale = scale;
    }

    setBorder(colour) {
      this.border = colour;
      this.tube.style.background = CSS_COLOURS[colour];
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
      let p = row * CELL_HEIGHT * WIDTH + column * CELL_WIDTH;
      for (let y = 0; y < CELL_HEIGHT; y++, p += WIDTH) {
        const byte = this.font[ch * CELL_HEIGHT + y];
        const bits = byte << 1 | (lineDrawing ? byte & 1 : 0);
        const solid = lines && y >= lines[0] && y <= lines[1];
        for (let x = 0; x < CELL_WIDTH; x++) {
          this.pixels[p + x] = solid ? fg : bits >> (8 - x) & 1 ? shown : bg;
        }
      }
      const d = this.dirty;
      this.dirty = d ? [Math.min(d[0], column), Math.min(d[1], row), Math.max(d[2], column), Math.max(d[3], row)]
                     : [column, row, column, row];
    }

    flush() {
      if (!this.dirty) return;
      const [x0, y0, x1, y1] = this.dirty;
      this.context.putImageData(this.image, 0, 0, x0 * CELL_WIDTH, y0 * CELL_HEIGHT,
                                (x1 - x0 + 1) * CELL_WIDTH, (y1 - y0 + 1) * CELL_HEIGHT);
      this.dirty = null;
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
      if (border !== this.border) this.setBorder(border);
      this.flush();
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

  // The PC key of a keydown, or null for one the program has no use for (which the
  // browser may then have).
  function pcKey(e) {
    const altGr = e.getModifierState && e.getModifierState("AltGraph");  // types characters
    const ctrl = e.ctrlKey && !altGr, alt = e.altKey && !altGr;
    if (e.metaKey) return null;  // the system's and the browser's own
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
      // The letter the layout puts on the key, else the key's place (Ctrl-C is 3).
      const letter = /^[a-z]$/i.test(e.key) ? e.key.toUpperCase() : /^Key([A-Z])$/.exec(e.code)?.[1];
      return letter ? CHARACTER | (letter.charCodeAt(0) - 64) : null;
    }
    if (alt) return null;
    const chars = [...e.key];
    return chars.length === 1 ? CHARACTER | chars[0].codePointAt(0) : null;
  }

  // --- the program ---

  class ProgramEnd extends Error {
    constructor(code) { super(`the program ended with exit code ${code}`); this.code = code; }
  }

  async function start(options) {
    const timings = { script: performance.now() };
    const screen = new TextScreen(options.canvas, options.tube, options.blink !== false);
    const status = (text) => { if (options.status) options.status.textContent = text; };
    const keys = [];
    let audio = null, run = null;

    // Browsers allow sound only after a key of the user's: the audio context is made
    // on the first, and kept suspended between bells, since a running one keeps
    // the processor busy even in silence.
    let sounding = 0;
    function bell() {
      run.bells++;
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

    const over = () => !run || run.state === "ended" || run.state === "crashed";

    function type(key) {
      if (over()) return;
      keys.push(key);
      if (run.state === "waiting") resume();
    }

    window.addEventListener("keydown", (e) => {
      if (e.isComposing) return;  // an input method's keys make its text, not ours
      const key = pcKey(e);
      if (key === null || over()) return;  // once the program has ended, the keys are the browser's
      e.preventDefault();  // F5, Tab, Backspace, Ctrl-letters and the like are the program's
      if (!audio && window.AudioContext) {
        try {
          audio = new AudioContext();
          audio.suspend();
        } catch {
          audio = null;
        }
      }
      type(key);
    });
    options.canvas.addEventListener("mousedown", () => options.canvas.focus());
    if (options.breakButton) {
      options.breakButton.addEventListener("mousedown", (e) => e.preventDefault());  // keep the focus
      options.breakButton.addEventListener("click", () => { type(BREAK); options.canvas.focus(); });
    }

    const [moduleBytes, fontBytes] = await Promise.all([
      fetchBytes(options.wasm || "sectiii.wasm"),
      fetchBytes(options.font || "font/vga.psf.gz").then(gunzip),
    ]);
    const module = await WebAssembly.compile(moduleBytes);
    timings.compiled = performance.now();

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
        if (options.again) options.again.hidden = false;
        settle();
        return;
      }
      if (run.state !== "unwinding") throw new Error("the program returned");
      run.exports.asyncify_stop_unwind();
      const room = run.exports.asyncifyRoom();
      run.unwound = Math.max(run.unwound, new Int32Array(run.exports.memory.buffer, room, 1)[0] - room - 8);
      run.state = "waiting";
      run.waits++;
      if (!timings.firstWait) timings.firstWait = performance.now();
      settle();
    }

    // Promises of a wait to come, or of the end: [wait number, resolve].
    let watchers = [];
    function settle() {
      const over = run.state === "ended" || run.state === "crashed";
      watchers = watchers.filter(([n, resolve]) => (over || run.waits >= n ? resolve(run.state) : true));
    }

    function resume() {
      run.exports.asyncify_start_rewind(run.exports.asyncifyRoom());
      run.state = "rewinding";
      proceed();
    }

    function launch() {
      keys.length = 0;
      screen.blink = options.blink !== false;
      screen.clear();
      run = { state: "running", exitCode: null, waits: 0, bells: 0, unwound: 0, exports: null };
      run.exports = new WebAssembly.Instance(module, imports()).exports;
      const codePage = new Uint16Array(run.exports.memory.buffer, run.exports.codePage(), 256);
      screen.font = codePageFont(font, codePage);
      if (options.again) options.again.hidden = true;
      status("");
      options.canvas.focus();
      proceed();
    }

    const font = readPsf(fontBytes);
    if (options.again) options.again.addEventListener("click", launch);
    launch();

    // For tests and the curious: what the page shows and how the program stands.
    const hook = {
      get state() { return run.state; },
      get exitCode() { return run.exitCode; },
      get waits() { return run.waits; },
      get bells() { return run.bells; },
      get unwound() { return run.unwound; },  // the most bytes of frames a wait has saved
      get cursor() { return { ...screen.cursor }; },
      get border() { return screen.border; },
      get scale() { return screen.scale; },
      get blinking() { return screen.timer !== null; },  // whether a blink timer runs
      get audio() { return audio && { state: audio.state, sounding }; },  // null before a key
      cells: () => btoa(String.fromCharCode(...screen.cells)),
      // Resolves with the state once the program has reached its n-th wait, or ended.
      settled: (n) => new Promise((resolve) => { watchers.push([n, resolve]); settle(); }),
      timings,
    };
    window.sectiii = hook;
    return hook;
  }

  return { start };
})();
