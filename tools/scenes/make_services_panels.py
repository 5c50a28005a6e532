#!/usr/bin/env python3
"""Writes resources/MapObjects/Services.json: the menu's services object (consent question, cross-promotion
banner, usage reports) with its two panels, laid out for a 1920 x 1080 canvas. A scene places it as the last
child of its canvas, so the panels cover everything else. Run from the repository root; the output is committed."""
import json
import os



def rect(amin, amax, pivot=(0.5, 0.5), size=(0, 0), pos=(0, 0)):
    return {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax), "pivot": list(pivot),
            "sizeDelta": list(size), "anchoredPosition": list(pos)}


def full():
    return rect((0, 0), (1, 1))


def image(color, **extra):
    c = {"type": "Image", "color": list(color)}
    c.update(extra)
    return c


def text(t, size, color=(1, 1, 1, 1), align=4, bold=False):
    return {"type": "Text", "text": t, "fontSize": size, "color": list(color), "alignment": align,
            "fontStyle": 1 if bold else 0}


def call(component, method):
    return {"type": "Button", "onClick": [{"target": "@", "type": component, "method": method}]}


def button(name, size, pos, color, label, component, method, anchor=(0.5, 0.5), label_size=40):
    return {"name": name,
            "components": [rect(anchor, anchor, (0.5, 0.5), size, pos), image(color), call(component, method)],
            "children": [{"name": "Label", "components": [full(), text(label, label_size, bold=True)]}]}


banner_panel = {
    "name": "PanelBaner", "active": False,
    # The dimmed backdrop takes every tap, so nothing behind the banner reacts.
    "components": [full(), image((0.02, 0.03, 0.05, 0.82))],
    "children": [
        {"name": "Banner",
         "components": [rect((0.5, 0.5), (0.5, 0.5), size=(1500, 750)),
                        image((1, 1, 1, 1), preserveAspect=True), call("AdsMyGames", "ButtonAds")]},
        button("ButtonClose", (100, 100), (800, 410), (0.85, 0.2, 0.18, 1), "X", "AdsMyGames", "ButtonClose",
               label_size=52),
    ],
}

consent_panel = {
    "name": "PanelConsent", "active": False,
    "components": [full(), image((0.02, 0.03, 0.05, 0.82))],
    "children": [
        {"name": "Window",
         "components": [rect((0.5, 0.5), (0.5, 0.5), size=(1240, 700)), image((0.1, 0.12, 0.15, 0.97))],
         "children": [
             {"name": "Title", "components": [rect((0, 1), (1, 1), (0.5, 1), (-90, 110), (0, -24)),
                                               text("", 50, (0.93, 0.73, 0.25, 1), bold=True)]},
             {"name": "Details", "components": [rect((0, 0), (1, 1), (0.5, 0.5), (-120, -340), (0, 20)),
                                                 dict(text("", 34, (0.92, 0.93, 0.95, 1), align=0),
                                                      resizeTextForBestFit=True, resizeTextMinSize=22,
                                                      resizeTextMaxSize=34)]},
             button("ButtonAgree", (440, 110), (250, -250), (0.2, 0.62, 0.3, 1), "", "ConsentPanel", "ButtonAgree"),
             button("ButtonDecline", (440, 110), (-250, -250), (0.35, 0.37, 0.41, 1), "", "ConsentPanel",
                    "ButtonDecline"),
         ]},
    ],
}

services = {
    "name": "Services",
    "components": [
        full(),
        {"type": "ConsentPanel", "panelConsent": "@PanelConsent", "textTitle": "@PanelConsent/Window/Title",
         "textDetails": "@PanelConsent/Window/Details", "textAgree": "@PanelConsent/Window/ButtonAgree/Label",
         "textDecline": "@PanelConsent/Window/ButtonDecline/Label"},
        # The server address stays empty in the shipped game: then nothing is ever sent.
        {"type": "AdsMyGames", "PanelBaner": "@PanelBaner", "imageBanerAds": "@PanelBaner/Banner",
         "closeAds": 5, "loadLocal": False, "isDebug": False, "comGame": "rigsmith", "serverAddress": ""},
        {"type": "RegDownloadGame", "nameGame": "Rigsmith", "serverAddress": ""},
    ],
    "children": [banner_panel, consent_panel],
}

out = os.path.join("resources", "MapObjects", "Services.json")
with open(out, "w", encoding="utf-8") as f:
    json.dump(services, f, ensure_ascii=False, indent=1)
    f.write("\n")
print("wrote", out)
