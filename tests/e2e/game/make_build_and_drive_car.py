#!/usr/bin/env python3
"""Writes build_and_drive_car.jsonl, the input of the build-and-drive run: a player zooms in, drags blocks out of
the palette into a car on the core (switching tabs, turning the camera to reach the far sides), presses play and
holds the forward key.

The pixels are not guessed: the script is written a step at a time, and before each step that aims at something
the game is run headless up to that frame (same frame step, same window size; the runs are deterministic), so the
cells, tabs and buttons are read from the dumped layout and the faces aimed at are projected through the dumped
camera. Run it again after a change to the game screen or the camera:

    tests/e2e/game/make_build_and_drive_car.py build/bin/rigsmith
"""
import json
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "build_and_drive_car.jsonl")
FRAME_DT = "0.0333333"
WINDOW = (1280, 720)


def qmul(a, b):
    w1, x1, y1, z1 = a
    w2, x2, y2, z2 = b
    return (w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2, w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2,
            w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2, w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2)


def euler(x, y, z):
    # Turned about Z, then X, then Y.
    def about(axis, deg):
        h = math.radians(deg) / 2
        return (math.cos(h),) + tuple(math.sin(h) * a for a in axis)
    return qmul(qmul(about((0, 1, 0), y), about((1, 0, 0), x)), about((0, 0, 1), z))


def rotate(q, v):
    r = qmul(qmul(q, (0.0,) + tuple(v)), (q[0], -q[1], -q[2], -q[3]))
    return r[1:]


class Frame:
    """What a run dumped at its last frame: the layout, the camera and the machine."""

    def __init__(self, dump):
        self.dump = dump
        self.objects = {o["path"]: o for o in dump["objects"]}
        self.width, self.height = dump["screen"]

    def rect_centre(self, path):
        o = self.objects[path]
        rt = next(c["fields"] for c in o["components"] if c["type"] == "RectTransform")
        scale = self.width / 1280.0  # the canvas matches the reference width
        x, y = o["position"][0], o["position"][1]
        return (round(x + (0.5 - rt["pivot"][0]) * rt["sizeDelta"][0] * scale),
                round(y + (0.5 - rt["pivot"][1]) * rt["sizeDelta"][1] * scale))

    def cell(self, name):
        for path, o in self.objects.items():
            for c in o["components"]:
                if c["type"] == "ButtonBlock" and c["fields"]["nameBlock"] == name:
                    if not o["activeInHierarchy"]:
                        raise SystemExit(f"the palette cell {name} is not shown at frame {self.dump['frame']}")
                    return self.rect_centre(path)
        raise SystemExit(f"no palette cell {name}")

    def screen_of(self, world):
        cam = next(o for o in self.objects.values()
                   if any(c["type"] == "Camera" and c["fields"].get("main") for c in o["components"]))
        fov = next(c["fields"]["fieldOfView"] for c in cam["components"] if c["type"] == "Camera")
        q = euler(*cam["rotation"])
        v = rotate((q[0], -q[1], -q[2], -q[3]), [world[i] - cam["position"][i] for i in range(3)])
        t = math.tan(math.radians(fov) / 2)
        nx = v[0] / (v[2] * t * self.width / self.height)
        ny = v[1] / (v[2] * t)
        return (round((nx + 1) / 2 * self.width), round((ny + 1) / 2 * self.height))


class Script:
    def __init__(self, exe):
        self.exe = exe
        self.lines = []
        self.frame = 1
        self.tmp = tempfile.mkdtemp(prefix="rigsmith_script_")

    def note(self, text):
        self.lines.append("// " + text)

    def event(self, offset=0, **fields):
        self.lines.append(json.dumps({"frame": self.frame + offset, **fields}, separators=(",", ":")))

    def wait(self, frames):
        self.frame += frames

    def text(self):
        return "\n".join(self.lines) + "\n"

    def probe(self):
        """The game run headless to the current frame, with the input so far."""
        script = os.path.join(self.tmp, "so_far.jsonl")
        dump = os.path.join(self.tmp, "state.json")
        with open(script, "w") as f:
            f.write(self.text())
        subprocess.run([self.exe, "--headless", "--scene", "Map", "--mode", "sandbox", "--frame-dt", FRAME_DT,
                        "--window", f"{WINDOW[0]}x{WINDOW[1]}", "--frames", str(self.frame - 1),
                        "--data-dir", os.path.join(self.tmp, "data"), "--script", script, "--dump-state", dump],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(dump) as f:
            return Frame(json.load(f))

    # What the player does.

    def tab(self, index, what):
        self.note(f"the {what} tab")
        at = self.probe().rect_centre(f"GameRoot/Canvas/GameScreen/PanelBlocks/TypeBlocksContent/Tab_{index}")
        self.event(0, pointer="down", x=at[0], y=at[1])
        self.event(1, pointer="up", x=at[0], y=at[1])
        self.wait(8)  # the palette refits its row

    def place(self, name, face, what):
        """Press the cell, drag out of the strip onto the face, nudge once (the nearest free point is taken when the
        pointer moves over the same block), release."""
        f = self.probe()
        cell = f.cell(name)
        x, y = f.screen_of(face)
        self.note(f"{name} onto {what}: face point {face}")
        self.event(0, pointer="down", x=cell[0], y=cell[1])
        self.event(2, pointer="move", x=x, y=y)
        self.event(4, pointer="move", x=x + 1, y=y)
        self.event(6, pointer="up", x=x + 1, y=y)
        self.wait(8)

    def turn_camera(self, what):
        """A quick sideways drag on the rotation stick, let go while the camera still turns."""
        at = self.probe().rect_centre("GameRoot/Canvas/ControlInput/RotationJoystick")
        self.note(f"turn the camera {what}: a drag of 60 pixels on the rotation stick, let go after 13 frames")
        self.event(0, pointer="down", x=at[0], y=at[1])
        self.event(1, pointer="move", x=at[0] + 60, y=at[1])
        self.event(14, pointer="up", x=at[0] + 60, y=at[1])
        self.wait(18)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    s = Script(os.path.abspath(sys.argv[1]))
    s.lines += [
        "// Build a car on the core with the mouse and drive it: written by make_build_and_drive_car.py for",
        f"// --frame-dt {FRAME_DT} --window {WINDOW[0]}x{WINDOW[1]} (positions in pixels from the bottom left).",
        "// The car: a small block behind the core, a steering hinge in front with a small block on it, a motor",
        "// wheel on each side of both small blocks. Then play, watched from the front, and drive forward (+z).",
    ]
    s.note("zoom in from 15 to 6 units: eighteen notches of the mouse wheel over the scene")
    s.event(0, pointer="move", x=640, y=400)
    for i in range(18):
        s.event(2 + i, wheel=1)
    s.wait(60)  # the camera glides in

    # From the start view (front right, from behind): the core's back face.
    s.place("Small_wooden_block", (0, 0, -0.48), "the back of the core")
    s.turn_camera("half round, to the front left")
    s.tab(1, "locomotion")
    s.place("Steering_hinge", (0, 0, 0.48), "the front of the core")
    s.tab(0, "structural")
    s.place("Small_wooden_block", (0, 0, 0.98), "the front of the steering hinge")
    s.tab(1, "locomotion")
    s.place("Motor_wheel", (-0.48, 0, -1.0), "the left of the back block")
    s.place("Motor_wheel", (-0.48, 0, 1.5), "the left of the front block")
    s.turn_camera("half round again, back to the right")
    s.place("Motor_wheel", (0.48, 0, -1.0), "the right of the back block")
    s.place("Motor_wheel", (0.48, 0, 1.5), "the right of the front block")
    # Watched from the front, the car drives towards the camera and the spot it left stays in sight behind it.
    s.turn_camera("half round once more, to the front")
    s.note(f"editor: every block placed at frame {s.frame - 1}")
    editor_frame = s.frame - 1

    play = s.probe().rect_centre("GameRoot/Canvas/ButtonPlay")
    s.note("play: the play button")
    s.event(0, pointer="down", x=play[0], y=play[1])
    s.event(1, pointer="up", x=play[0], y=play[1])
    s.wait(30)  # assembly after half a second, then the car settles on its wheels
    s.note("hold the forward button's key, the up arrow, for two seconds; the run ends while it is held")
    s.event(0, key="UpArrow", state="down")
    s.wait(60)
    s.note(f"end: frame {s.frame}")
    with open(OUT, "w") as f:
        f.write(s.text())
    print(f"{OUT}: editor done at frame {editor_frame}, the run ends at frame {s.frame}")


if __name__ == "__main__":
    main()
