#!/usr/bin/env python3
"""Writes resources/Scenes/Menu.json, the main menu scene: the camera with the Menu component, the options, the
scene's Localization on an object of its own, a small 3D backdrop under the sky, and the canvas with the
modes carousel, the level list, the coins panel, the machines shop, the settings panel and the first-start
language panel. The canvas is laid out for 1920 x 1080 and scales with the screen.

    tools/scenes/make_menu_scene.py [OUT_FILE]     (default: resources/Scenes/Menu.json)
"""
import json
import sys

W, H = 1920, 1080
WHITE = [1, 1, 1, 1]
INK = [0.12, 0.13, 0.16, 1]
PANEL = [0.1, 0.12, 0.16, 0.82]
GREEN = [0.22, 0.64, 0.33, 1]
GOLD = [0.95, 0.72, 0.2, 1]
BLUE = [0.2, 0.42, 0.72, 1]
CELL = [0.14, 0.16, 0.21, 0.92]
ROOT = "@Canvas"
LIST_Y = 10                          # the snapping lists sit this far above the middle
PANEL_TO_BOTTOM = 50 - (H // 2 + LIST_Y - 310)  # a list panel's child 50 above the screen's bottom


def rect(amin, amax, pivot, size, pos):
    return {"type": "RectTransform", "anchorMin": amin, "anchorMax": amax, "pivot": pivot,
            "sizeDelta": size, "anchoredPosition": pos}


def at(anchor, size, pos, pivot=None):
    """A fixed-size rectangle at an anchor point of its parent."""
    return rect(anchor, anchor, pivot or anchor, size, pos)


def fill(inset=0):
    return rect([0, 0], [1, 1], [0.5, 0.5], [-2 * inset, -2 * inset], [0, 0])


def image(color=WHITE, sprite=None, raycast=True, preserve=False):
    c = {"type": "Image", "color": color}
    if sprite:
        c["sprite"] = sprite
    if not raycast:
        c["raycastTarget"] = False
    if preserve:
        c["preserveAspect"] = True
    return c


def text(value="", size=40, color=WHITE, align=4, bold=False, fit=False):
    c = {"type": "Text", "text": value, "fontSize": size, "color": color, "alignment": align,
         "raycastTarget": False}
    if bold:
        c["fontStyle"] = 1
    if fit:
        c.update({"resizeTextForBestFit": True, "resizeTextMinSize": 18, "resizeTextMaxSize": size})
    return c


def obj(name, comps, children=None, active=True, transform=None):
    o = {"name": name, "components": comps}
    if transform:
        o["transform"] = transform
    if children:
        o["children"] = children
    if not active:
        o["active"] = False
    return o


def label(name, r, value="", size=40, color=WHITE, align=4, bold=False, fit=True):
    return obj(name, [r, text(value, size, color, align, bold, fit)])


def button(name, r, color, method, arg=None, children=None, active=True, sprite=None):
    call = {"target": "@Main Camera", "type": "Menu", "method": method}
    if arg is not None:
        call["arg"] = arg
    return obj(name, [r, image(color, sprite), {"type": "Button", "onClick": [call]}], children, active)


def icon_button(name, anchor, pos, sprite, method, arg=None):
    return button(name, at(anchor, [120, 120], pos), WHITE, method, arg, sprite=sprite)


def snapping_list(path, name, cell_w, cell_h, cells, active=True, y=10):
    """A full-width scroll view whose first child is the row of cells, centred cell by cell."""
    pad = (W - cell_w) // 2
    row = obj("Content", [
        rect([0, 0.5], [0, 0.5], [0, 0.5], [W, cell_h], [0, 0]),
        {"type": "HorizontalLayoutGroup", "spacing": 60, "childAlignment": 3,
         "padding": {"left": pad, "right": pad, "top": 0, "bottom": 0}},
    ], cells)
    bar = obj("Scrollbar", [
        rect([0.5, 0], [0.5, 0], [0.5, 0], [720, 12], [0, 0]),
        image([1, 1, 1, 0.12]),
        {"type": "Scrollbar", "handleRect": f"{path}/Scrollbar/Handle", "direction": 0},
    ], [obj("Handle", [fill(), image([1, 1, 1, 0.55])])])
    return obj(name, [
        rect([0, 0.5], [1, 0.5], [0.5, 0.5], [0, cell_h + 60], [0, y]),
        image([0, 0, 0, 0.01]),
        {"type": "ScrollRect", "content": f"{path}/Content", "horizontal": True, "vertical": False,
         "movementType": 2, "horizontalScrollbar": f"{path}/Scrollbar", "scrollSensitivity": 60,
         "decelerationRate": 0.1},
    ], [row, bar], active)


def mode_cell(name, picture, title_ref_name, info_name):
    return obj(name, [rect([0, 0.5], [0, 0.5], [0.5, 0.5], [820, 640], [0, 0]), image(CELL)], [
        obj("Picture", [at([0.5, 1], [780, 460], [0, -20], [0.5, 1]), image(WHITE, picture, raycast=False)]),
        label(title_ref_name, at([0.5, 0], [780, 70], [0, 100], [0.5, 0]), "", 54, WHITE, 4, True),
        label(info_name, at([0.5, 0], [760, 80], [0, 16], [0.5, 0]), "", 30, [0.85, 0.88, 0.92, 1]),
    ])


def level_cell():
    # Child order is read by the menu: 0 picture, 1 status icon, 2 ribbon, 3 title, 4 status row (its child 0
    # is the status text).
    return obj("LevelCell", [rect([0, 0.5], [0, 0.5], [0.5, 0.5], [800, 640], [0, 0]), image(CELL)], [
        obj("Picture", [at([0.5, 1], [740, 490], [0, -20], [0.5, 1]), image(WHITE, "Sprites/UI/LevelOpen", raycast=False)]),
        obj("Icon", [at([1, 1], [96, 96], [-36, -36], [1, 1]), image(WHITE, "Sprites/UI/Question", raycast=False)]),
        obj("Ribbon", [at([0.5, 0], [800, 130], [0, 0], [0.5, 0]), image([0.08, 0.09, 0.12, 0.6], raycast=False)]),
        label("Title", at([0.5, 0], [760, 60], [0, 64], [0.5, 0]), "", 46, WHITE, 4, True),
        obj("StatusRow", [at([0.5, 0], [760, 50], [0, 12], [0.5, 0])], [
            label("Status", fill(), "", 32, [0.98, 0.85, 0.45, 1]),
        ]),
    ])


def coin_cell(name, sprite, label_name, children=None):
    kids = [
        obj("Picture", [at([0.5, 1], [300, 300], [0, -40], [0.5, 1]), image(WHITE, sprite, raycast=False, preserve=True)]),
        label(label_name, at([0.5, 0], [480, 150], [0, 30], [0.5, 0]), "", 34, WHITE),
    ]
    return obj(name, [rect([0, 0.5], [0, 0.5], [0.5, 0.5], [540, 560], [0, 0]), image(CELL)], kids + (children or []))


def mech_cell(i):
    return obj(f"Machine_{i + 1}", [rect([0, 0.5], [0, 0.5], [0.5, 0.5], [720, 560], [0, 0]), image(CELL)], [
        obj("Picture", [at([0.5, 1], [660, 440], [0, -20], [0.5, 1]), image(WHITE, "Sprites/UI/Machine", raycast=False)]),
        label("Name", at([0.5, 0], [680, 70], [0, 18], [0.5, 0]), "", 44, WHITE, 4, True),
    ])


def price_button(name, method, color, active=True, y=50):
    return button(name, at([0.5, 0], [420, 130], [0, y], [0.5, 0]), color, method, children=[
        label("Price", at([0.5, 0.5], [240, 110], [-40, 0]), "100", 58, INK, 5, True),
        obj("Coin", [at([0.5, 0.5], [80, 80], [140, 0]), image(WHITE, "Sprites/UI/Coin", raycast=False)]),
    ], active=active)


def settings_panel():
    p = "@Canvas/PanelSetting"
    rows = []

    def heading(name, y):
        return label(name, at([0.5, 1], [1000, 70], [0, y], [0.5, 1]), "", 44, GOLD, 4, True)

    def row_label(name, y):
        return label(name, at([0, 1], [400, 70], [60, y], [0, 1]), "", 36, WHITE, 3)

    def slider(name, y):
        path = f"{p}/{name}"
        return obj(name, [at([1, 1], [520, 44], [-70, y - 13], [1, 1]),
                          {"type": "Slider", "fillRect": f"{path}/Fill", "handleRect": f"{path}/Handle",
                           "minValue": 0, "maxValue": 1, "value": 0}], [
            obj("Track", [fill(), image([1, 1, 1, 0.18])]),
            obj("Fill", [fill(), image([0.95, 0.72, 0.2, 0.9], raycast=False)]),
            obj("Handle", [at([0, 0.5], [64, 64], [0, 0]), image([1, 1, 1, 1], "Sprites/UI/StickKnob", raycast=False)]),
        ])

    rows.append(heading("TextAudio", -30))                       # setting_text 0
    rows.append(row_label("TextSound", -110))                     # 1
    rows.append(slider("SliderVolumeAudio", -110))
    rows.append(row_label("TextMusic", -190))                     # 2
    rows.append(slider("SliderVolumeMusic", -190))
    rows.append(heading("TextGraphic", -290))                     # 3
    rows.append(row_label("TextQuality", -370))                   # 4
    rows.append(obj("DropdownQuality", [at([1, 1], [520, 70], [-70, -370], [1, 1]), image([1, 1, 1, 0.92]),
                                        {"type": "Dropdown", "captionText": f"{p}/DropdownQuality/Label",
                                         "options": [{"text": "Low"}, {"text": "Medium"}, {"text": "High"}],
                                         "value": 1, "itemTextColor": INK}], [
        label("Label", fill(10), "Medium", 34, INK, 3),
    ]))
    rows.append(heading("TextOther", -470))                       # 5 -> entry 8
    rows.append(row_label("TextLang", -550))                      # 6 -> entry 9
    rows.append(label("TextLanguageName", at([1, 1], [160, 70], [-420, -550], [1, 1]), "EN", 40, GOLD, 4, True))
    rows.append(obj("ButtonChangeLang", [at([1, 1], [240, 76], [-70, -547], [1, 1]), image(BLUE), {"type": "Button"}], [
        label("Label", fill(6), "", 32, WHITE),                   # 7 -> entry 10
    ]))
    # Opens the consent question again (its label is the services' own text).
    rows.append(obj("ButtonConsent", [at([0, 1], [440, 56], [60, -618], [0, 1]), image(BLUE),
                                      {"type": "Button", "onClick": [{"target": "@Canvas/Services",
                                                                      "type": "ConsentPanel", "method": "ButtonOpen"}]}], [
        label("Label", fill(4), "", 30, WHITE),
    ]))
    return obj("PanelSetting", [at([0.5, 0.5], [1180, 680], [0, 0]), image(PANEL)], rows, active=False)


def lang_panel():
    p = "@Canvas/PanelChangeLang"
    box = obj("Box", [at([0.5, 0.5], [900, 540], [0, 0]), image([0.12, 0.14, 0.19, 0.97])], [
        label("Caption", at([0.5, 1], [800, 90], [0, -40], [0.5, 1]), "", 50, GOLD, 4, True),
        label("LanguageName", at([0.5, 0.5], [400, 120], [0, 40]), "EN", 90, WHITE, 4, True),
        obj("ButtonChange", [at([0.5, 0], [320, 100], [-180, 50], [0.5, 0]), image(BLUE), {"type": "Button"}], [
            label("Label", fill(6), "", 36, WHITE),
        ]),
        button("ButtonOk", at([0.5, 0], [320, 100], [180, 50], [0.5, 0]), GREEN, "ButtonCloseLangPanel", children=[
            label("Label", fill(6), "OK", 40, WHITE, 4, True),
        ]),
    ])
    return obj("PanelChangeLang", [fill(), image([0, 0, 0, 0.6])], [box], active=False)


def canvas():
    modes = snapping_list("@Canvas/PanelGameMode", "PanelGameMode", 820, 640, [
        mode_cell("Campaign", "Sprites/UI/ModeCampaign", "Title", "Info"),
        mode_cell("Sandbox", "Sprites/UI/ModeSandbox", "Title", "Info"),
    ])
    levels = snapping_list("@Canvas/PanelChangeLevel", "PanelChangeLevel", 800, 640, [level_cell()], active=False)
    free_cell = coin_cell("FreeCoins", "Sprites/UI/FreeCoins", "Text", [
        label("TextAdsFree", at([1, 1], [170, 60], [-20, -20], [1, 1]), "", 36, GOLD, 5, True),
        obj("ButtonFreeCoins", [at([0.5, 1], [300, 300], [0, -40], [0.5, 1]), image([1, 1, 1, 0.01])]),
        obj("ButtonTimerFreeCoins", [at([0.5, 1], [300, 300], [0, -40], [0.5, 1]), image([0, 0, 0, 0.55], raycast=False)], [
            label("Countdown", fill(), "02:00", 64, WHITE, 4, True),
        ], active=False),
    ])
    shop = snapping_list("@Canvas/PanelShop", "PanelShop", 540, 560, [
        coin_cell("Levels", "Sprites/UI/CoinsLevels", "Text"),
        coin_cell("Replay", "Sprites/UI/CoinsReplay", "Text"),
        coin_cell("Double", "Sprites/UI/CoinsDouble", "Text"),
        free_cell,
    ], active=False)
    mechs = snapping_list("@Canvas/PanelShopMechanism", "PanelShopMechanism", 720, 560,
                          [mech_cell(i) for i in range(7)], active=False)

    top = obj("TopBar", [rect([0, 1], [1, 1], [0.5, 1], [0, 140], [0, 0]), image([0.06, 0.08, 0.12, 0.55], raycast=False)], [
        label("Title", at([0, 0.5], [600, 100], [150, 0], [0, 0.5]), "RIGSMITH", 72, WHITE, 3, True, fit=False),
        obj("CoinIcon", [at([1, 0.5], [80, 80], [-700, 0], [1, 0.5]), image(WHITE, "Sprites/UI/Coin", raycast=False)]),
        obj("TextCoins", [at([1, 0.5], [260, 100], [-430, 0], [1, 0.5]), text("0", 64, WHITE, 3, True),
                          {"type": "Animator", "states": [{"name": "NoMoney", "tracks": [
                              {"path": "", "property": "color", "keys": [
                                  {"time": 0, "value": [1, 0.25, 0.2, 1]}, {"time": 0.15, "value": [1, 1, 1, 1]},
                                  {"time": 0.3, "value": [1, 0.25, 0.2, 1]}, {"time": 0.6, "value": [1, 1, 1, 1]}]},
                              {"path": "", "property": "scale", "keys": [
                                  {"time": 0, "value": [1.25, 1.25, 1, 0]}, {"time": 0.6, "value": [1, 1, 1, 0]}]}]}]}]),
        icon_button("ButtonMachines", [1, 0.5], [-300, 0], "Sprites/UI/Machines", "OpenClosePanel", 2),
        icon_button("ButtonCoins", [1, 0.5], [-160, 0], "Sprites/UI/Coins", "OpenClosePanel", 1),
        icon_button("ButtonSettings", [1, 0.5], [-20, 0], "Sprites/UI/Settings", "OpenClosePanel", 0),
        icon_button("ButtonBack", [0, 0.5], [20, 0], "Sprites/UI/Back", "ButtonBack"),
    ])
    play = button("ButtonPlay", at([0.5, 0], [460, 130], [0, 50], [0.5, 0]), GREEN, "StartGame", children=[
        label("Label", fill(8), "", 60, WHITE, 4, True),
    ])
    # The action buttons of the shop panels sit where the play button is: their panels end 240 above the bottom.
    choose = button("ButtonChoosePurchase", at([0.5, 0], [460, 130], [0, PANEL_TO_BOTTOM], [0.5, 0]), GOLD, "AddFreeCoins", children=[
        label("Label", fill(8), "", 52, INK, 4, True),
    ])
    owned = label("TextOwned", at([0.5, 0], [700, 130], [0, PANEL_TO_BOTTOM], [0.5, 0]), "", 50, [0.7, 0.95, 0.7, 1], 4, True)
    shop.setdefault("children", []).append(choose)
    mechs.setdefault("children", []).extend(
        [owned, price_button("ButtonPurchaseMec", "ButtonBuyMechanism", GOLD, y=PANEL_TO_BOTTOM)])
    return obj("Canvas", [fill(), {"type": "Canvas", "uiScaleMode": 1, "referenceResolution": [W, H],
                                   "matchWidthOrHeight": 0.5}], [
        top, modes, levels, shop, mechs, settings_panel(), play,
        price_button("ButtonBuy", "UnlockLevel", GOLD, active=False),
        label("TextVersion", at([1, 0], [300, 50], [-20, 10], [1, 0]), "", 26, [1, 1, 1, 0.6], 5, fit=False),
        lang_panel(),
        # Consent question, banner and reports over everything else; the question waits for the language choice.
        {"template": "MapObjects/Services", "name": "Services",
         "components": [{"type": "ConsentPanel", "waitFor": "@Canvas/PanelChangeLang",
                         "textSettings": "@Canvas/PanelSetting/ButtonConsent/Label"}]},
    ])


def menu_component():
    c = "@Canvas"
    refs = {
        "type": "Menu",
        "PanelGameMode": f"{c}/PanelGameMode", "PanelChangeLevel": f"{c}/PanelChangeLevel",
        "PanelSetting": f"{c}/PanelSetting", "PanelShop": f"{c}/PanelShop",
        "PanelShopMechanism": f"{c}/PanelShopMechanism",
        "ButtonPlay": f"{c}/ButtonPlay", "ButtonBuy": f"{c}/ButtonBuy",
        "ButtonChoosePurchase": f"{c}/PanelShop/ButtonChoosePurchase",
        "buttonFreeCoins": f"{c}/PanelShop/Content/FreeCoins/ButtonFreeCoins",
        "buttonTimerFreeCoins": f"{c}/PanelShop/Content/FreeCoins/ButtonTimerFreeCoins",
        "ButtonPurchaseMec": f"{c}/PanelShopMechanism/ButtonPurchaseMec",
        "PanelChangeLang": f"{c}/PanelChangeLang",
        "textVersionGame": f"{c}/TextVersion", "textCoins": f"{c}/TopBar/TextCoins",
        "TextAdsFree": f"{c}/PanelShop/Content/FreeCoins/TextAdsFree",
        "scrollRectModeGame": f"{c}/PanelGameMode", "scrollRectChangeLevel": f"{c}/PanelChangeLevel",
        "scrollRectShop": f"{c}/PanelShop", "scrollRectShopMech": f"{c}/PanelShopMechanism",
        "ScrollbarModeGame": f"{c}/PanelGameMode/Scrollbar", "ScrollbarChangeLevel": f"{c}/PanelChangeLevel/Scrollbar",
        "ScrollbarShop": f"{c}/PanelShop/Scrollbar", "ScrollbarShopMech": f"{c}/PanelShopMechanism/Scrollbar",
        "spriteQuestion": "Sprites/UI/Question", "spriteLock": "Sprites/UI/Lock",
        "spriteLockIconGrey": "Sprites/UI/LevelLocked", "spriteNotConquered": "Sprites/UI/LevelOpen",
        "musicFon": "@Main Camera/Music", "myAudio": "@Main Camera/Sfx",
        "sndClick": "Sounds/Click", "sndNoMoney": "Sounds/NoMoney", "sndAddMoney": "Sounds/CoinsAdded",
        "sndBuy": "Sounds/Bought",
        "SliderVolumeAudio": f"{c}/PanelSetting/SliderVolumeAudio",
        "SliderVolumeMusic": f"{c}/PanelSetting/SliderVolumeMusic",
        "DropdownQuality": f"{c}/PanelSetting/DropdownQuality",
        "changeLang": f"{c}/PanelSetting/ButtonChangeLang",
        "panelChangeLangButton": f"{c}/PanelChangeLang/Box/ButtonChange",
        "TextLanguageName": f"{c}/PanelSetting/TextLanguageName",
        "panelChangeLangTextLang": f"{c}/PanelChangeLang/Box/Caption",
        "panelChangeLangTextLangName": f"{c}/PanelChangeLang/Box/LanguageName",
        "dirLight": "@Directional Light", "PPVMobile": "@PostProcessing",
        "lang": {
            "textBtnPlay": f"{c}/ButtonPlay/Label",
            "info_pnl_game": [f"{c}/PanelGameMode/Content/Campaign/Info", f"{c}/PanelGameMode/Content/Sandbox/Info",
                              f"{c}/PanelGameMode/Content/Campaign/Title", f"{c}/PanelGameMode/Content/Sandbox/Title"],
            "setting_text": [f"{c}/PanelSetting/{n}" for n in
                             ["TextAudio", "TextSound", "TextMusic", "TextGraphic", "TextQuality", "TextOther",
                              "TextLang", "ButtonChangeLang/Label"]],
            "shop_text": [f"{c}/PanelShop/ButtonChoosePurchase/Label", f"{c}/PanelShop/Content/FreeCoins/Text"],
            # In the order of Menu::kExtraKeys.
            "extra_text": [f"{c}/PanelChangeLang/Box/ButtonOk/Label", f"{c}/PanelShop/Content/Levels/Text",
                           f"{c}/PanelShop/Content/Replay/Text", f"{c}/PanelShop/Content/Double/Text"]
                          + [f"{c}/PanelShopMechanism/Content/Machine_{i + 1}/Name" for i in range(7)]
                          + [f"{c}/PanelShopMechanism/TextOwned"],
        },
    }
    return refs


def scene():
    backdrop = []
    # A small machine of blocks on the grass under the sky, turning slowly beside the menu's cards.
    blocks = [([0, 0.6, 0], [2, 0.6, 1.2], "Wood", "box", [0, 0, 0]), ([-0.3, 1.3, 0], [0.8, 0.8, 0.8], "Blue", "box", [0, 0, 0])]
    for x in (-0.85, 0.85):
        for z in (-0.75, 0.75):
            blocks.append(([x, 0.4, z], [0.8, 0.3, 0.8], "DarkSteel", "cylinder", [90, 0, 0]))
    for i, (pos, size, mat, shape, euler) in enumerate(blocks):
        mesh = {"type": "MeshFilter", "mesh": shape, "size": size}
        backdrop.append({"name": f"Part_{i}", "transform": {"position": pos, "euler": euler},
                         "components": [mesh, {"type": "MeshRenderer", "material": mat}]})
    machine = {"name": "Backdrop", "transform": {"position": [-5.4, 0, 4], "euler": [0, 30, 0]},
               "components": [{"type": "Animator", "defaultState": "Turn", "states": [
                   {"name": "Turn", "loop": True, "tracks": [{"path": "", "property": "rotation", "keys": [
                       {"time": 0, "value": [0, 0, 0, 0]}, {"time": 40, "value": [0, 360, 0, 0]}]}]}]}],
               "children": backdrop}
    return {"name": "Menu", "objects": [
        {"name": "Main Camera", "transform": {"position": [0, 2.6, -7.5], "euler": [12, 0, 0]},
         "components": [{"type": "Camera", "fieldOfView": 50, "nearClipPlane": 0.3, "farClipPlane": 400,
                         "clearFlags": 3, "main": True}, {"type": "AudioListener"}, menu_component()],
         "children": [
             {"name": "Music", "components": [{"type": "AudioSource", "clip": "Sounds/MusicMenu", "loop": True,
                                               "playOnAwake": True, "volume": 0.6}]},
             {"name": "Sfx", "components": [{"type": "AudioSource", "playOnAwake": False}]},
         ]},
        {"name": "Localization", "components": [{"type": "Localization", "menu": True}]},
        {"name": "Options", "components": [{"type": "OptionsGame"}]},
        {"name": "Directional Light", "transform": {"euler": [40, -35, 0]},
         "components": [{"type": "Light", "color": [1, 0.96, 0.88, 1], "intensity": 1.05, "shadows": 2}]},
        {"name": "PostProcessing", "components": [{"type": "PostProcessVolume"}]},
        {"name": "Ground", "transform": {"position": [0, -0.5, 0]},
         "components": [{"type": "MeshFilter", "mesh": "box", "size": [800, 1, 800]},
                        {"type": "MeshRenderer", "material": "Grass"}]},
        machine,
        canvas(),
    ]}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/Scenes/Menu.json"
    s = scene()
    with open(out, "w", encoding="utf-8") as f:
        json.dump(s, f, indent=1, ensure_ascii=False)
        f.write("\n")
    print(out)


if __name__ == "__main__":
    main()
