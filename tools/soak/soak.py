#!/usr/bin/env python3
"""Random play, headless: random taps, drags, keys and wheel notches over the whole screen (palette, panels, play,
menu) on the sandbox and every level. Each run must end by itself with exit code 0 and no sanitizer report; its
resident memory is sampled, the peak printed (and the median of each tenth), and the peak of the last tenth of the
samples may not grow more than 5 % over the first tenth (after the first tenth of the run, when loading is done).
So that first tenth sees every screen, a long enough run makes a fixed tour every 3 % of its frames from 5 to 23 %:
the pause panel, the menu, the machine shop (the heaviest screen) for 20 s, the settings, the mode and level
lists, and back into the same level or the sandbox; the run fails unless the menu's log shows a tour's shop
opening while the first tenth was sampled.

  tools/soak/soak.py --bin build/bin/rigsmith [--minutes 30] [--frames N] [--runs sandbox,0,1,3,5] [--seed 1]
"""
import argparse
import json
import os
import re
import random
import sqlite3
import subprocess
import sys
import tempfile
import time

KEYS = ["W", "A", "S", "D", "Space", "Escape", "Return", "Backspace", "Up", "Down", "Left", "Right",
        "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Q", "E", "Tab"]
W, H = 1280, 720


def random_gestures(start, end, rng):
    """Random input from `start` to `end`; a gesture that would run past `end` is left out, so nothing is held."""
    lines = []
    f = start
    while f < end:
        kind = rng.random()
        x, y = rng.uniform(0, W), rng.uniform(0, H)
        g = []
        if kind < 0.45:  # tap
            g.append({"frame": f, "pointer": "down", "x": x, "y": y})
            g.append({"frame": f + rng.randint(1, 6), "pointer": "up"})
            f += 8
        elif kind < 0.7:  # drag
            g.append({"frame": f, "pointer": "down", "x": x, "y": y})
            steps = rng.randint(3, 25)
            for i in range(1, steps + 1):
                x = min(W, max(0, x + rng.uniform(-60, 60)))
                y = min(H, max(0, y + rng.uniform(-60, 60)))
                g.append({"frame": f + i, "pointer": "move", "x": x, "y": y})
            g.append({"frame": f + steps + 1, "pointer": "up"})
            f += steps + 3
        elif kind < 0.9:  # key
            key = rng.choice(KEYS)
            g.append({"frame": f, "key": key, "state": "down"})
            g.append({"frame": f + rng.randint(1, 90), "key": key, "state": "up"})
            f += rng.randint(2, 20)
        else:  # wheel
            g.append({"frame": f, "wheel": rng.choice([-3, -1, 1, 2])})
            f += 2
        f += rng.randint(0, 10)
        if max(e["frame"] for e in g) < end:
            lines += g
    return lines


# The tour of the heaviest screens, in pixels from the bottom-left corner of the 1280 x 720 screen. The game's
# canvas is laid out for 1280 x 720 (Scenes/Map.json), the menu's for 1920 x 1080 (Scenes/Menu.json), scaled by
# 2/3; the menu's places are those of tests/e2e/menu.
def menu(x, y):
    return x * 2 / 3, y * 2 / 3


PAUSE = (258, 676)            # Canvas/ButtonPause: 64 x 64, 226 and 12 in from the top-left corner
PAUSE_EXIT = (530, 390)       # Canvas/panelPaused/ButtonExit: 110 left of and 30 above the centre
TRAINING_CLOSE = (984, 534)   # Canvas/PanelTraining/ButtonClose, over the pause panel when a level first shows it
LANG_OK, CONSENT_DECLINE = menu(1140, 370), menu(710, 290)  # what a fresh data folder asks first
MACHINES, SETTINGS, BACK = menu(1560, 1010), menu(1840, 1010), menu(80, 1010)
BOTTOM = menu(960, 115)       # play, unlock, buy: one place at the bottom
LIST_Y, CELL_STEP = 550, 860  # the rows of the mode and level lists, and their cells' spacing (menu units)
# Headless play runs some 2500 to 6500 frames a wall-clock second and memory is sampled every 50 ms: the shop
# stays open 20 simulated seconds so that several samples see it.
SHOP_FRAMES = 1200
TOUR_FRAMES = SHOP_FRAMES + 800


def tour(start, target):
    """The pause panel, the menu, the machine shop, the settings, the mode and level lists, and back into the same
    level or the sandbox. Its frames from `start`."""
    lines = []

    def tap(f, p):
        lines.append({"frame": start + f, "pointer": "down", "x": p[0], "y": p[1]})
        lines.append({"frame": start + f + 1, "pointer": "up", "x": p[0], "y": p[1]})

    def drag(f, dx):  # held still at the end so the list lets go without a fling
        x0, y = menu(1400, LIST_Y)
        lines.append({"frame": start + f, "pointer": "down", "x": x0, "y": y})
        for i in range(1, 21):
            lines.append({"frame": start + f + i, "pointer": "move", "x": x0 + dx * 2 / 3 * i / 20, "y": y})
        lines.append({"frame": start + f + 45, "pointer": "up", "x": x0 + dx * 2 / 3, "y": y})

    tap(0, PAUSE)
    tap(15, TRAINING_CLOSE)  # or the pause panel's backdrop, which takes the tap
    tap(30, PAUSE_EXIT)
    tap(150, LANG_OK)
    tap(170, CONSENT_DECLINE)
    tap(200, MACHINES)
    f = 200 + SHOP_FRAMES
    tap(f, BACK)
    tap(f + 30, SETTINGS)
    tap(f + 130, BACK)
    if target == "sandbox":
        drag(f + 160, -CELL_STEP)  # the second mode
        tap(f + 250, BOTTOM)
    else:
        tap(f + 160, BOTTOM)  # the campaign: its level list opens at the first level not yet finished
        if target == "1":
            drag(f + 220, -CELL_STEP)
        tap(f + 300, BOTTOM)
    return lines


def tour_starts(frames):
    """The frames the tours start at. The samples are taken by the clock and the pace of the first minutes varies
    with what random play builds, so the baseline (the tenth of the samples after the loading tenth) came
    anywhere from 6 to 19 % of the frames: a tour every 3 % from 5 to 23 % puts one in it. None for a run too
    short for them."""
    starts = [frames * p // 100 for p in range(5, 24, 3)]
    return starts if frames * 3 // 100 > TOUR_FRAMES + 100 else []


def random_script(frames, rng, target):
    lines, f = [], 2
    for t0 in tour_starts(frames):
        lines += random_gestures(f, t0, rng) + tour(t0, target)
        f = t0 + TOUR_FRAMES
    lines += random_gestures(f, frames, rng)
    lines.sort(key=lambda e: e["frame"])
    return "\n".join(json.dumps(e) for e in lines if e["frame"] < frames) + "\n"


def open_levels_before(data, level):
    """A best time for each level before `level`, as the game stores it, so the tour's way back through the level
    list can start `level` again."""
    db = sqlite3.connect(os.path.join(data, "prefs.sqlite"))
    db.execute("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID")
    db.executemany("INSERT INTO prefs(key, kind, value) VALUES(?, 1, 3599.0)", [(f"timeLvel{i}",) for i in range(level)])
    db.commit()
    db.close()


def rss_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as s:
            for line in s:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def run(binary, target, frames, seed, work, check_flat):
    rng = random.Random(f"{target}-{seed}")
    script = os.path.join(work, f"soak_{target}.jsonl")
    with open(script, "w") as f:
        f.write(random_script(frames, rng, target))
    data = tempfile.mkdtemp(prefix=f"soak_{target}_", dir=work)
    args = [binary, "--headless", "--scene", "Map", "--frames", str(frames), "--script", script,
            "--seed", str(seed), "--data-dir", data]
    args += ["--mode", "sandbox"] if target == "sandbox" else ["--mode", "campaign", "--level", target]
    if target != "sandbox":
        open_levels_before(data, int(target))
    log = os.path.join(work, f"soak_{target}.log")
    tours = tour_starts(frames)
    start = time.time()
    with open(log, "w") as out, open(log, errors="replace") as watch:
        p = subprocess.Popen(args, stdout=out, stderr=subprocess.STDOUT, cwd=os.path.dirname(binary))
        samples = []
        seen, shop_samples = "", {}
        while p.poll() is None:
            r = rss_kb(p.pid)
            if r:
                samples.append(r)
            # The menu logs (unbuffered) the frame the machine shop opens at: the sample each tour's visit came at.
            seen += watch.read()
            for n in re.findall(r"machine shop open at frame (\d+):", seen):
                for t0 in tours:
                    if t0 <= int(n) < t0 + TOUR_FRAMES:
                        shop_samples.setdefault(t0, len(samples))
            time.sleep(0.05)
    secs = time.time() - start
    text = open(log, errors="replace").read()
    problems = []
    if p.returncode != 0:
        problems.append(f"exit code {p.returncode}")
    for marker in ("AddressSanitizer", "LeakSanitizer", "runtime error:", "Assertion", "ASSERT"):
        if marker in text:
            problems.append(f"'{marker}' in the log")
    peak = max(samples) if samples else 0
    flat = "n/a"
    if len(samples) >= 40:
        tenth = len(samples) // 10
        body = samples[tenth:]  # loading is over after the first tenth
        t = max(1, len(body) // 10)
        if tours and not any(tenth <= n < tenth + t for n in shop_samples.values()):
            problems.append(f"no tour reached the machine shop in the first tenth (samples {tenth}-{tenth + t - 1};"
                            f" the shop at samples {sorted(shop_samples.values())})")
        first, last = max(body[:t]), max(body[-t:])
        # The median of each tenth tells growth from the short peak of a scene switch (a track decoded anew).
        mid_first, mid_last = sorted(body[:t])[t // 2], sorted(body[-t:])[t // 2]
        flat = (f"{100.0 * (last - first) / first:+.1f}% (peaks {first / 1024:.1f} and {last / 1024:.1f} MB;"
                f" medians {mid_first / 1024:.1f} and {mid_last / 1024:.1f} MB,"
                f" {100.0 * (mid_last - mid_first) / mid_first:+.1f}%)")
        if tours:
            flat += (f", {len(shop_samples)} of {len(tours)} tours reached the shop, at samples"
                     f" {sorted(shop_samples.values())} of {len(samples)}")
        if check_flat and last > first * 1.05:
            problems.append(f"memory grew from {first} kB to {last} kB")
    print(f"{target:>8}: {frames} frames ({frames / 3600:.1f} simulated min) in {secs:.0f} s, peak {peak / 1024:.0f} MB,"
          f" last tenth vs first {flat}: {'; '.join(problems) or 'ok'} (log {log})", flush=True)
    return not problems


def main():
    a = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    a.add_argument("--bin", required=True)
    a.add_argument("--minutes", type=float, default=30.0, help="simulated minutes per run (60 frames a second)")
    a.add_argument("--frames", type=int, help="frames per run (instead of --minutes)")
    a.add_argument("--runs", default="sandbox,0,1,3,5", help="sandbox and level indices")
    a.add_argument("--seed", type=int, default=1)
    a.add_argument("--no-flat-check", action="store_true",
                   help="report memory only: a short run is still building its machine when it ends, and the"
                        " sanitizer build's quarantine of freed memory grows")
    a.add_argument("--work", help="folder for scripts, logs and data (default: a temporary one)")
    o = a.parse_args()
    frames = o.frames or int(o.minutes * 60 * 60)
    work = os.path.abspath(o.work or tempfile.mkdtemp(prefix="rigsmith_soak_"))  # the game runs in its own folder
    os.makedirs(work, exist_ok=True)
    ok = all([run(os.path.abspath(o.bin), t, frames, o.seed, work, not o.no_flat_check) for t in o.runs.split(",")])
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
