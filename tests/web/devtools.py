"""Headless Chromium driven over its DevTools protocol, and a static server for the
page (with rules that hold back, hang, stall or drop files and add headers), both on
127.0.0.1 and both stopped on leaving; HeadlessBrowser is what Chromium's driver and
Firefox's (bidi.py) share.

Needs the websocket module (Debian: python3-websocket, for Debian's python3).
"""
import base64
import contextlib
import functools
import http.server
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import urllib.parse
import urllib.request
from pathlib import Path

try:
    import websocket
except ImportError as error:  # say what to install instead of a bare traceback
    raise SystemExit(f"{error}: the browser tests need Debian's python3 with python3-websocket "
                     "(make deps installs it)")

# Chromium keeps off the network and out of the way of a machine without a display.
CHROMIUM_FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--disable-default-apps", "--disable-extensions", "--mute-audio",
                  "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0"]


def find_chromium(setting=None):
    """The browser named by the setting or SECTIII_CHROMIUM, else the first on PATH."""
    for name in (setting, os.environ.get("SECTIII_CHROMIUM"), "chromium", "chromium-browser"):
        if name and (found := shutil.which(name)):
            return found
    raise SystemExit("no chromium found: install Debian's chromium or set SECTIII_CHROMIUM")


def fixed_clock(year, month, day, hour, minute, second, millisecond=0):
    """A script that stops the page's clock (Date) at a local time, for
    Browser.before_each_document."""
    return f"""(() => {{
  const fixed = new Date({year}, {month - 1}, {day}, {hour}, {minute}, {second}, {millisecond}).getTime();
  const RealDate = Date;
  Date = class extends RealDate {{
    constructor(...when) {{ super(...(when.length ? when : [fixed])); }}
    static now() {{ return fixed; }}
  }};
}})();"""


class Rules:
    """What the page's server does otherwise than serve a file: paths held back until
    released, answered never or only in part, or missing; headers added to every
    answer. Changed by the test between loads."""

    def __init__(self):
        self.headers = {}
        self.held = {}  # path: threading.Event that lets it through
        self.hanging = set()  # no answer at all
        self.stalling = set()  # the headers and half the file, then nothing
        self.missing = set()
        self.closing = threading.Event()  # set when the server goes: what hangs ends

    def clear(self):
        for gate in self.held.values():
            gate.set()
        self.headers, self.held, self.hanging, self.stalling, self.missing = {}, {}, set(), set(), set()

    def hold(self, path):
        """Holds `path` back until the returned event is set."""
        gate = threading.Event()
        self.held[path] = gate
        return gate


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".svg": "image/svg+xml"}
    rules = Rules()

    def log_message(self, *args):
        pass

    def end_headers(self):
        # Every load asks again, so that each test's rules hold.
        self.send_header("Cache-Control", "no-store")
        for name, value in self.rules.headers.items():
            self.send_header(name, value)
        super().end_headers()

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path.lstrip("/")
        rules = self.rules
        if path in rules.missing:
            return self.send_error(404)
        if path in rules.hanging:
            rules.closing.wait()
            return None
        if path in rules.held:
            rules.held[path].wait()
        if path in rules.stalling:
            body = (Path(self.directory) / path).read_bytes()
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
            rules.closing.wait()
            return None
        return super().do_GET()


@contextlib.contextmanager
def serve(folder, rules=None):
    """Serves `folder` on 127.0.0.1 at a free port, as `rules` (a Rules) say; yields
    the base address."""
    rules = rules or Rules()
    handler = functools.partial(type("Handler", (_QuietHandler,), {"rules": rules}), directory=str(folder))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}/"
    finally:
        rules.closing.set()
        rules.clear()
        server.shutdown()
        server.server_close()


class HeadlessBrowser:
    """A browser in a process group of its own, with a profile of its own, both gone
    on closing; what Chromium's and Firefox's drivers share."""

    def _launch(self, command, profile_prefix, timeout, prepare=lambda profile: None):
        """Starts `command`, where {profile} stands for a new profile's folder, after
        `prepare(folder)`."""
        self.profile = tempfile.mkdtemp(prefix=profile_prefix)
        prepare(Path(self.profile))
        self.timeout = timeout
        self.events = []
        self.next_id = 0
        self.ws = None
        # A process group of its own, so that its helpers go with it on closing.
        self.process = subprocess.Popen([c.replace("{profile}", self.profile) for c in command],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)

    def _wait_for(self, ready, what):
        """The first true value of `ready()` as the browser starts; `what` it opens."""
        deadline = time.monotonic() + self.timeout
        while True:
            with contextlib.suppress(OSError, ValueError, KeyError, IndexError):
                value = ready()
                if value:
                    return value
            if self.process.poll() is not None:
                raise RuntimeError(f"{self.name} exited with {self.process.returncode} at start")
            if time.monotonic() > deadline:
                raise TimeoutError(f"{self.name} did not open {what}")
            time.sleep(0.02)

    def close(self):
        with contextlib.suppress(Exception):
            self.ws.close()
        for stop in (signal.SIGTERM, signal.SIGKILL):
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.process.pid, stop)
            try:
                self.process.wait(10)
                break
            except subprocess.TimeoutExpired:
                continue
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # Both speak JSON over a websocket: a command and its reply share an id; events
    # come between, and are kept.

    def _receive(self, deadline):
        self.ws.settimeout(max(0.01, deadline - time.monotonic()))
        message = json.loads(self.ws.recv())
        if "id" not in message:
            self.events.append(message)
        return message

    def call(self, method, timeout=None, **params):
        self.next_id += 1
        wanted = self.next_id
        self.ws.send(json.dumps({"id": wanted, "method": method, "params": params}))
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            message = self._receive(deadline)
            if message.get("id") == wanted:
                error = self._error(message)
                if error:
                    raise RuntimeError(f"{method}: {error}")
                return message["result"]


class Browser(HeadlessBrowser):
    """One headless Chromium with one page, driven over DevTools."""

    name = "chromium"

    def __init__(self, chromium, width=800, height=600, scale=1, timeout=30.0):
        flags = CHROMIUM_FLAGS + ["--user-data-dir={profile}", f"--window-size={width},{height}"]
        if os.geteuid() == 0:  # Chromium's sandbox refuses to run as root
            flags.append("--no-sandbox")
        self._launch([chromium, *flags, "about:blank"], "sectiii-chromium-", timeout)
        try:
            self._connect()
            self.call("Page.enable")
            self.call("Runtime.enable")
            self.call("Log.enable")
            self.resize(width, height, scale)
        except BaseException:
            self.close()
            raise

    def _connect(self):
        active = Path(self.profile) / "DevToolsActivePort"
        port = self._wait_for(lambda: active.read_text().count("\n") >= 1 and int(active.read_text().split()[0]),
                              "its DevTools port")
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=self.timeout) as r:
            page = next(t for t in json.load(r) if t["type"] == "page")
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=self.timeout,
                                              suppress_origin=True)

    # --- the protocol ---

    @staticmethod
    def _error(reply):
        return reply.get("error")

    def wait_event(self, method, timeout=None):
        """The next event `method` (one already received counts)."""
        deadline = time.monotonic() + (timeout or self.timeout)
        for i, event in enumerate(self.events):
            if event["method"] == method:
                return self.events.pop(i)
        while True:
            message = self._receive(deadline)
            if message.get("method") == method:
                self.events.remove(message)
                return message

    def js(self, expression, timeout=None):
        """The value of a JavaScript expression; a promise is awaited."""
        result = self.call("Runtime.evaluate", timeout=timeout, expression=expression,
                           returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            raise RuntimeError(f"{expression}: {details.get('exception', {}).get('description', details)}")
        return result["result"].get("value")

    def problems(self):
        """What the page has thrown, or logged as an error or a warning, so far: its
        console, and the browser's own notes on it (failed loads, policies)."""
        out = []
        for event in self.events:
            params = event.get("params", {})
            if event["method"] == "Runtime.exceptionThrown":
                out.append(params["exceptionDetails"].get("exception", {}).get("description", "?"))
            elif event["method"] == "Runtime.consoleAPICalled" and params["type"] in ("error", "warning"):
                out.append(" ".join(str(a.get("value", a.get("description"))) for a in params["args"]))
            elif event["method"] == "Log.entryAdded" and params["entry"]["level"] in ("error", "warning"):
                out.append(f"{params['entry']['source']}: {params['entry']['text']}")
        return out

    def forget_problems(self):
        self.events = [e for e in self.events
                       if e["method"] not in ("Runtime.exceptionThrown", "Runtime.consoleAPICalled",
                                              "Log.entryAdded")]

    # --- the page ---

    def resize(self, width, height, scale=1, mobile=False):
        """A window of `width` x `height` CSS pixels, `scale` device pixels to one;
        `mobile`: a phone's, touch screen and all."""
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=scale, mobile=mobile)
        self.call("Emulation.setTouchEmulationEnabled", enabled=mobile, maxTouchPoints=5 if mobile else 1)

    def emulate_media(self, **features):
        """Media features as the system would set them (prefers_reduced_motion="reduce");
        none given: as they are."""
        self.call("Emulation.setEmulatedMedia",
                  features=[{"name": name.replace("_", "-"), "value": value} for name, value in features.items()])

    def before_each_document(self, source):
        """Runs `source` before the page's own scripts in every document from now on;
        returns what stop_before_each_document takes."""
        return self.call("Page.addScriptToEvaluateOnNewDocument", source=source)["identifier"]

    def stop_before_each_document(self, identifier):
        self.call("Page.removeScriptToEvaluateOnNewDocument", identifier=identifier)

    def load(self, url):
        """Opens `url` and returns once its load event has fired."""
        self.until_loaded(lambda: self.call("Page.navigate", url=url))

    def until_loaded(self, action):
        """Does `action` (which opens a page) and returns once that page's load event
        has fired."""
        self.events = [e for e in self.events if e["method"] != "Page.loadEventFired"]
        action()
        self.wait_event("Page.loadEventFired")

    def screenshot(self, x, y, width, height, scale=1):
        """The page's device pixels in a rectangle given in CSS pixels, as PNG bytes;
        `scale` below 1 shrinks the picture."""
        shot = self.call("Page.captureScreenshot", format="png",
                         clip=dict(x=x, y=y, width=width, height=height, scale=scale))
        return base64.b64decode(shot["data"])

    def key(self, key, code="", vk=0, text="", modifiers=0):
        """One key pressed and let go, as the keyboard would send it."""
        down = dict(type="keyDown" if text else "rawKeyDown", key=key, code=code,
                    windowsVirtualKeyCode=vk, modifiers=modifiers)
        if text:
            down.update(text=text, unmodifiedText=text)
        self.call("Input.dispatchKeyEvent", **down)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code,
                  windowsVirtualKeyCode=vk, modifiers=modifiers)

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def tap(self, x, y):
        """A finger's tap (with touch emulated: resize(..., mobile=True))."""
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def insert_text(self, text):
        """Text as a soft keyboard or an input method commits it: no key events."""
        self.call("Input.insertText", text=text)

    def accessible_text(self, selector):
        """The text a screen reader finds in the element `selector`, as Chromium's
        accessibility tree has it: the names of its text nodes, in order."""
        element = self.call("Runtime.evaluate", expression=f"document.querySelector({json.dumps(selector)})",
                            objectGroup="accessible-text")["result"]
        try:
            nodes = self.call("Accessibility.queryAXTree", objectId=element["objectId"], role="StaticText")["nodes"]
        finally:
            self.call("Runtime.releaseObjectGroup", objectGroup="accessible-text")
        return [n.get("name", {}).get("value", "") for n in nodes if not n.get("ignored")]
