#!/usr/bin/env python3
"""Random play, headless: random taps, drags, keys and wheel notches over the whole screen (palette, panels, play,
menu) on the sandbox and every level. Each run must end by itself with exit code 0 and no sanitizer report; its
resident memory is sampled, the peak printed (and the median of each tenth), and the peak of the last tenth of the samples may not grow more than 5 % over
the first tenth (after the first tenth of the run, when loading is done).

  tools/soak/soak.py --bin build/bin/rigsmith [--minutes 30] [--frames N] [--runs sandbox,0,1,3,5] [--seed 1]
"""
import argparse
import json
import os
import random
import subprocess
import sys
import tempfile
import time

KEYS = ["W", "A", "S", "D", "Space", "Escape", "Return", "Backspace", "Up", "Down", "Left", "Right",
        "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Q", "E", "Tab"]
W, H = 1280, 720


def random_script(frames, rng):
    lines = []
    f = 2
    while f < frames:
        kind = rng.random()
        x, y = rng.uniform(0, W), rng.uniform(0, H)
        if kind < 0.45:  # tap
            lines.append({"frame": f, "pointer": "down", "x": x, "y": y})
            lines.append({"frame": f + rng.randint(1, 6), "pointer": "up"})
            f += 8
        elif kind < 0.7:  # drag
            lines.append({"frame": f, "pointer": "down", "x": x, "y": y})
            steps = rng.randint(3, 25)
            for i in range(1, steps + 1):
                x = min(W, max(0, x + rng.uniform(-60, 60)))
                y = min(H, max(0, y + rng.uniform(-60, 60)))
                lines.append({"frame": f + i, "pointer": "move", "x": x, "y": y})
            lines.append({"frame": f + steps + 1, "pointer": "up"})
            f += steps + 3
        elif kind < 0.9:  # key
            key = rng.choice(KEYS)
            lines.append({"frame": f, "key": key, "state": "down"})
            lines.append({"frame": f + rng.randint(1, 90), "key": key, "state": "up"})
            f += rng.randint(2, 20)
        else:  # wheel
            lines.append({"frame": f, "wheel": rng.choice([-3, -1, 1, 2])})
            f += 2
        f += rng.randint(0, 10)
    lines.sort(key=lambda e: e["frame"])
    return "\n".join(json.dumps(e) for e in lines if e["frame"] < frames) + "\n"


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
        f.write(random_script(frames, rng))
    data = tempfile.mkdtemp(prefix=f"soak_{target}_", dir=work)
    args = [binary, "--headless", "--scene", "Map", "--frames", str(frames), "--script", script,
            "--seed", str(seed), "--data-dir", data]
    args += ["--mode", "sandbox"] if target == "sandbox" else ["--mode", "campaign", "--level", target]
    log = os.path.join(work, f"soak_{target}.log")
    start = time.time()
    with open(log, "w") as out:
        p = subprocess.Popen(args, stdout=out, stderr=subprocess.STDOUT, cwd=os.path.dirname(binary))
        samples = []
        while p.poll() is None:
            r = rss_kb(p.pid)
            if r:
                samples.append(r)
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
        first, last = max(body[:t]), max(body[-t:])
        # The median of each tenth tells growth from the short peak of a scene switch (a track decoded anew).
        mid_first, mid_last = sorted(body[:t])[t // 2], sorted(body[-t:])[t // 2]
        flat = (f"{100.0 * (last - first) / first:+.1f}% (peaks {first / 1024:.1f} and {last / 1024:.1f} MB;"
                f" medians {mid_first / 1024:.1f} and {mid_last / 1024:.1f} MB,"
                f" {100.0 * (mid_last - mid_first) / mid_first:+.1f}%)")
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
    work = o.work or tempfile.mkdtemp(prefix="rigsmith_soak_")
    os.makedirs(work, exist_ok=True)
    ok = all([run(os.path.abspath(o.bin), t, frames, o.seed, work, not o.no_flat_check) for t in o.runs.split(",")])
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
