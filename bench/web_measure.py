#!/usr/bin/env python3
"""Measures the web page in headless Chromium: the size of the module, the time from
the page's load event to the complete menu waiting for a key, and the processor time
the page uses while the program waits (at the menu, where the cursor and the section
label blink; with blinking off; on a chapter page, where nothing blinks).

Usage: web_measure.py [--site build/web] [--loads 20] [--idle-seconds 5]
A report, not a test: nothing here passes or fails.
"""
import argparse
import gzip
import os
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "web"))
import devtools  # noqa: E402


def tree_cpu_seconds(root):
    """User and system time of a process and all its descendants (Linux /proc)."""
    parents, times = {}, {}
    for stat in Path("/proc").glob("[0-9]*/stat"):
        try:
            fields = stat.read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        pid = int(stat.parent.name)
        parents[pid], times[pid] = int(fields[1]), int(fields[11]) + int(fields[12])
    total, todo = 0, [root]
    while todo:
        pid = todo.pop()
        total += times.get(pid, 0)
        todo += [child for child, parent in parents.items() if parent == pid]
    return total / os.sysconf("SC_CLK_TCK")


def metrics(browser):
    return {m["name"]: m["value"] for m in browser.call("Performance.getMetrics")["metrics"]}


def idle(browser, seconds):
    """Processor time over `seconds` of waiting: the page's main thread, its scripts,
    and every Chromium process together."""
    time.sleep(0.5)  # let the load's own work finish
    before, cpu, start = metrics(browser), tree_cpu_seconds(browser.process.pid), time.monotonic()
    time.sleep(seconds)
    after, used, span = metrics(browser), tree_cpu_seconds(browser.process.pid) - cpu, time.monotonic() - start
    task = (after["TaskDuration"] - before["TaskDuration"]) * 1000
    script = (after["ScriptDuration"] - before["ScriptDuration"]) * 1000
    return (f"main thread {task:.1f} ms ({task / span / 10:.2f}% of a core), scripts {script:.1f} ms, "
            f"all Chromium processes {used * 1000:.0f} ms ({used / span * 100:.1f}% of a core) in {span:.1f} s")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--site", default="build/web")
    ap.add_argument("--loads", type=int, default=20)
    ap.add_argument("--idle-seconds", type=float, default=5.0)
    ap.add_argument("--chromium", default=None)
    args = ap.parse_args()
    wasm = Path(args.site) / "sectiii.wasm"
    size = wasm.stat().st_size
    print(f"sectiii.wasm: {size} bytes ({size / 1024:.1f} KiB), {len(gzip.compress(wasm.read_bytes(), 9))} gzipped")
    with devtools.serve(args.site) as site, devtools.Browser(devtools.find_chromium(args.chromium)) as browser:
        browser.call("Performance.enable", timeDomain="timeTicks")
        after_load, after_start = [], []
        for _ in range(args.loads + 1):
            browser.load(site + "index.html")
            browser.js("sectiiiStarted.then((page) => page.settled(1))")
            load, wait = browser.js("[performance.getEntriesByType('navigation')[0].loadEventStart,"
                                    " sectiii.timings.firstWait]")
            after_load.append(wait - load)
            after_start.append(wait)
        first, later = after_load[0], after_load[1:]
        print(f"load event to the menu waiting for a key: first load {first:.1f} ms; "
              f"{len(later)} later loads: median {statistics.median(later):.1f} ms, max {max(later):.1f} ms")
        print(f"navigation start to the menu waiting: median {statistics.median(after_start[1:]):.1f} ms")
        browser.load(site + "index.html")
        browser.js("sectiiiStarted.then((page) => page.settled(1))")
        print("waiting at the menu (cursor and label blinking): " + idle(browser, args.idle_seconds))
        browser.load(site + "index.html?blink=0")
        browser.js("sectiiiStarted.then((page) => page.settled(1))")
        print("waiting at the menu, blinking off (?blink=0): " + idle(browser, args.idle_seconds))
        for number, (key, code, vk, text) in enumerate((("1", "Digit1", 49, "1"), ("Enter", "Enter", 13, "\r")), 2):
            browser.key(key, code, vk, text)
            browser.js(f"sectiii.settled({number})")
        print("waiting on a chapter page (nothing blinks): " + idle(browser, args.idle_seconds))
        print(f"the most a wait (the menu's, a page's) saved in the Asyncify room: "
              f"{browser.js('sectiii.unwound')} bytes")


if __name__ == "__main__":
    main()
