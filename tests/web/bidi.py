"""Headless Firefox driven over its built-in WebDriver BiDi, with the calls the page's
tests make of a browser (as devtools.Browser has them for Chromium).

Needs the websocket module (Debian: python3-websocket, for Debian's python3).
`bidi.py --probe` starts Firefox headless and asks it over BiDi whether it is ready:
what the test dependencies' installer checks.
"""
import json
import os
import shutil
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import devtools  # noqa: E402 - it says what to install when websocket is missing
import websocket  # noqa: E402

# Firefox keeps off the network and quiet: no updates, studies, reports or checks.
PREFERENCES = {
    "app.update.disabledForTesting": True, "app.normandy.enabled": False,
    "browser.shell.checkDefaultBrowser": False, "browser.startup.homepage_override.mstone": "ignore",
    "browser.safebrowsing.malware.enabled": False, "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False, "browser.search.update": False,
    "datareporting.policy.dataSubmissionEnabled": False, "toolkit.telemetry.reportingpolicy.firstRun": False,
    "extensions.update.enabled": False, "messaging-system.rsexperimentloader.enabled": False,
    "network.captive-portal-service.enabled": False, "network.connectivity-service.enabled": False,
    "media.volume_scale": "0.0",
}

# WebDriver's codes for the keys that type no character.
SPECIAL_KEYS = {"Cancel": "\ue001", "Backspace": "\ue003", "Tab": "\ue004", "Enter": "\ue007",
                "Shift": "\ue008", "Control": "\ue009", "Alt": "\ue00a", "Pause": "\ue00b",
                "Escape": "\ue00c", "PageUp": "\ue00e", "PageDown": "\ue00f", "End": "\ue010",
                "Home": "\ue011", "ArrowLeft": "\ue012", "ArrowUp": "\ue013", "ArrowRight": "\ue014",
                "ArrowDown": "\ue015", "Insert": "\ue016", "Delete": "\ue017", "Meta": "\ue03d",
                **{f"F{n}": chr(0xE031 + n - 1) for n in range(1, 13)}}
# The modifier bits of devtools.Browser.key, and their keys.
MODIFIER_KEYS = ((1, "Alt"), (2, "Control"), (4, "Meta"), (8, "Shift"))


def find_firefox(setting=None):
    """The browser named by the setting or SECTIII_FIREFOX, else the first on PATH."""
    for name in (setting, os.environ.get("SECTIII_FIREFOX"), "firefox-esr", "firefox"):
        if name and (found := shutil.which(name)):
            return found
    raise SystemExit("no firefox found: install Debian's firefox-esr or set SECTIII_FIREFOX")


class Browser(devtools.HeadlessBrowser):
    """One headless Firefox with one page, driven over WebDriver BiDi."""

    name = "firefox"

    def __init__(self, firefox, width=800, height=600, timeout=30.0):
        self._launch([firefox, "--headless", "--no-remote", "--profile", "{profile}", "--remote-debugging-port=0",
                      "about:blank"], "sectiii-firefox-", timeout, prepare=self._prepare)
        try:
            self._connect()
            self.call("session.new", capabilities={})
            self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]
            self.call("session.subscribe", events=["log.entryAdded"])
            self.resize(width, height)
        except BaseException:
            self.close()
            raise

    @staticmethod
    def _prepare(profile):
        profile.joinpath("user.js").write_text(
            "".join(f"user_pref({json.dumps(k)}, {json.dumps(v)});\n" for k, v in PREFERENCES.items()))

    def _connect(self):
        # Firefox tells the port it chose in the profile.
        told = Path(self.profile) / "WebDriverBiDiServer.json"
        port = self._wait_for(lambda: json.loads(told.read_text())["ws_port"], "its WebDriver BiDi port")
        self.ws = websocket.create_connection(f"ws://127.0.0.1:{port}/session", timeout=self.timeout,
                                              suppress_origin=True)

    # --- the protocol ---

    @staticmethod
    def _error(reply):
        return reply.get("type") == "error" and f"{reply.get('error')}: {reply.get('message')}"

    def js(self, expression, timeout=None):
        """The value of a JavaScript expression; a promise is awaited. Values come
        back through JSON, as from devtools.Browser.js."""
        wrapped = f"(async () => {{ const v = await ({expression}); return v === undefined ? 'null' : JSON.stringify(v); }})()"
        result = self.call("script.evaluate", timeout=timeout, expression=wrapped,
                           target={"context": self.context}, awaitPromise=True, resultOwnership="none")
        if result["type"] == "exception":
            details = result["exceptionDetails"]
            raise RuntimeError(f"{expression}: {details.get('text', details)}")
        return json.loads(result["result"]["value"])

    def problems(self):
        """What the page has thrown, or logged as an error or a warning, so far."""
        return [f"{e['params'].get('type')}: {e['params'].get('text')}" for e in self.events
                if e.get("method") == "log.entryAdded" and e["params"].get("level") in ("error", "warn")]

    def forget_problems(self):
        self.events = [e for e in self.events if e.get("method") != "log.entryAdded"]

    # --- the page ---

    def resize(self, width, height, scale=1):
        self.call("browsingContext.setViewport", context=self.context,
                  viewport={"width": width, "height": height}, devicePixelRatio=scale)

    def before_each_document(self, source):
        return self.call("script.addPreloadScript", functionDeclaration=f"() => {{ {source} }}")["script"]

    def stop_before_each_document(self, identifier):
        self.call("script.removePreloadScript", script=identifier)

    def load(self, url):
        """Opens `url` and returns once its load event has fired."""
        self.call("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def key(self, key, code="", vk=0, text="", modifiers=0):
        """One key pressed and let go, as devtools.Browser.key takes it (`code` and
        `vk` follow from the key here)."""
        held = [SPECIAL_KEYS[name] for bit, name in MODIFIER_KEYS if modifiers & bit]
        value = SPECIAL_KEYS.get(key) or text or key
        actions = ([{"type": "keyDown", "value": k} for k in held] +
                   [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}] +
                   [{"type": "keyUp", "value": k} for k in reversed(held)])
        self.call("input.performActions", context=self.context,
                  actions=[{"type": "key", "id": "keyboard", "actions": actions}])
        self.call("input.releaseActions", context=self.context)


def probe():
    """Firefox starts headless and answers over BiDi."""
    with Browser(find_firefox(), timeout=60) as browser:
        if browser.call("session.status") is None or browser.js("1 + 1") != 2:
            raise SystemExit("firefox does not answer over WebDriver BiDi")


if __name__ == "__main__":
    if sys.argv[1:] != ["--probe"]:
        sys.exit(__doc__)
    probe()
