#!/usr/bin/env python3
"""Writes cannon_and_grenade.jsonl, the input of the weapons run: a player zooms in, drags a cannon onto the top
of the core and a grenade onto its back out of the weaponry tab, presses play and taps the first action key, so the
cannon fires and the grenade goes off at once.

Positions are read from the game run headless up to each step, as make_build_and_drive_car.py does (whose helpers
this uses). Run it again after a change to the game screen or the camera:

    tests/e2e/game/make_cannon_and_grenade.py build/bin/rigsmith
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_build_and_drive_car as car  # noqa: E402

OUT = os.path.join(car.HERE, "cannon_and_grenade.jsonl")


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    s = car.Script(os.path.abspath(sys.argv[1]))
    s.lines += [
        "// A cannon and a grenade on the core, fired together: written by make_cannon_and_grenade.py for",
        f"// --frame-dt {car.FRAME_DT} --window {car.WINDOW[0]}x{car.WINDOW[1]} (positions in pixels from the bottom left).",
    ]
    s.note("zoom in from 15 to 8 units: fourteen notches of the mouse wheel over the scene")
    s.event(0, pointer="move", x=640, y=400)
    for i in range(14):
        s.event(2 + i, wheel=1)
    s.wait(60)
    s.tab(3, "weaponry")
    s.place("Cannon", (0, 0.48, 0), "the top of the core")
    s.place("Grenade", (0, 0, -0.48), "the back of the core")
    s.note(f"editor: both weapons placed at frame {s.frame - 1}")
    play = s.probe().rect_centre("GameRoot/Canvas/ButtonPlay")
    s.note("play: the play button")
    s.event(0, pointer="down", x=play[0], y=play[1])
    s.event(1, pointer="up", x=play[0], y=play[1])
    s.wait(40)  # assembly after half a second, then the machine settles
    s.note("tap the first action key, W: the cannon fires, the grenade goes off")
    s.event(0, key="W", state="down")
    s.event(1, key="W", state="up")
    s.note(f"fire: frame {s.frame}")
    s.wait(7)
    s.note(f"end: frame {s.frame}")
    with open(OUT, "w") as f:
        f.write(s.text())
    print(f"{OUT}: fired at frame {s.frame - 7}, the run ends at frame {s.frame}")


if __name__ == "__main__":
    main()
