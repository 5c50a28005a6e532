#!/usr/bin/env python3
"""Writes save_and_load_car.jsonl: the player of build_and_drive_car.jsonl builds the same car, then selects its
front left wheel, opens the settings panel and moves the wheel's forward input from the forward button to the
first action button (W), confirms, opens the save panel, types "Car", saves, closes the panel, clears the map,
opens the panel again, picks "Car" from the list, loads it, presses play and holds the up arrow and W.

As in make_build_and_drive_car.py, every aim is read from a headless run of the game up to that frame (the
build part is taken line for line from build_and_drive_car.jsonl). Run it again after a change to the screen:

    tests/e2e/game/make_save_and_load_car.py build/bin/rigsmith
"""
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from make_build_and_drive_car import FRAME_DT, WINDOW, Script  # noqa: E402

BUILD = os.path.join(HERE, "build_and_drive_car.jsonl")
OUT = os.path.join(HERE, "save_and_load_car.jsonl")
PANEL = "GameRoot/Canvas/panelSaveLoad"


class Player(Script):
    def press(self, path, what, settle=3):
        at = self.probe().rect_centre(path)
        self.note(f"press {what}")
        self.event(0, pointer="down", x=at[0], y=at[1])
        self.event(1, pointer="up", x=at[0], y=at[1])
        self.wait(1 + settle)

    def tap_block(self, index, what):
        """A tap on the side of a placed block that faces the camera."""
        f = self.probe()
        block = f.dump["sections"]["machine"]["blocks"][index]
        cam = next(o for o in f.objects.values()
                   if any(c["type"] == "Camera" and c["fields"].get("main") for c in o["components"]))
        p, e = block["centre"], cam["position"]
        d = [e[i] - p[i] for i in range(3)]
        n = math.sqrt(sum(v * v for v in d))
        x, y = f.screen_of([p[i] + d[i] / n * 0.3 for i in range(3)])
        self.note(f"tap {what} (block {index})")
        self.event(0, pointer="down", x=x, y=y)
        self.event(1, pointer="up", x=x, y=y)
        self.wait(4)
        m = self.probe().dump["sections"]["machine"]
        if not m["editingBlock"] or m["createNameBlock"] != block["name"]:
            raise SystemExit(f"the tap on {what} selected nothing at frame {self.frame - 1}")


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    s = Player(os.path.abspath(sys.argv[1]))
    with open(BUILD) as f:
        build = f.read().splitlines()
    editor = None
    s.lines += [
        "// Build the car of build_and_drive_car.jsonl, rebind a wheel through the settings panel, save it as Car,",
        "// clear, load Car from the list and drive: written by make_save_and_load_car.py for",
        f"// --frame-dt {FRAME_DT} --window {WINDOW[0]}x{WINDOW[1]} (positions in pixels from the bottom left).",
    ]
    for line in build:
        m = re.search(r"editor: every block placed at frame ([0-9]+)", line)
        if m:
            editor = int(m.group(1))
            break
        if line.startswith("{"):
            s.lines.append(line)
    if editor is None:
        raise SystemExit(f"{BUILD} has no editor note")
    s.note(f"the car is built at frame {editor} (the lines above are those of build_and_drive_car.jsonl)")
    s.frame = editor + 1

    s.tap_block(5, "the front left wheel")
    s.press("GameRoot/Canvas/PanelEditBlock/ButtonSettings", "the settings button of the editing panel")
    for i in range(4):
        s.press("GameRoot/Canvas/PanelBlockSetting/InputButton/RowInput_1/ButtonInput_1",
                f"the forward input's button ({i + 1} of 4: forward, back, left, right, then W)", settle=1)
    s.press("GameRoot/Canvas/PanelEditBlock/ButtonConfirm", "OK: the wheel is done")
    s.note(f"rebound: frame {s.frame - 1}")

    s.press("GameRoot/Canvas/buttonsSaveDel/ButtonSave", "the save button: the panel opens")
    s.press(f"{PANEL}/InputNameSave", "the name field")
    s.note('type "Car"')
    s.event(0, text="Car")
    s.wait(2)
    s.press(f"{PANEL}/ButtonSaveMachine", "save")
    s.wait(40)  # the list is filled a second after the save
    s.press(f"{PANEL}/ButtonClosePanel", "close the panel")
    s.press("GameRoot/Canvas/buttonsSaveDel/ButtonClear", "clear: only the cabin stays")
    s.note(f"cleared: frame {s.frame - 1}")

    s.press("GameRoot/Canvas/buttonsSaveDel/ButtonSave", "the save button again")
    s.wait(2)
    s.press(f"{PANEL}/ScrollView/CellsSaveContent/Cell_Car", "the cell of Car: its name goes into the field")
    s.press(f"{PANEL}/ButtonLoadMachine", "load")
    s.wait(30)  # a tenth of a second, then one block a frame
    s.note(f"loaded: frame {s.frame - 1}")

    s.press("GameRoot/Canvas/ButtonPlay", "play")
    s.wait(26)  # assembly after half a second, then the car settles on its wheels
    s.note("hold the up arrow and W for two seconds; the run ends while they are held")
    s.event(0, key="UpArrow", state="down")
    s.event(0, key="W", state="down")
    s.wait(60)
    s.note(f"end: frame {s.frame}")
    with open(OUT, "w") as f:
        f.write(s.text())
    print(f"{OUT}: the run ends at frame {s.frame}")


if __name__ == "__main__":
    main()
