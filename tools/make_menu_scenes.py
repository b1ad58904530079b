#!/usr/bin/env python3
"""Writes the menu screens: the scene behind them (data/prefabs/MenuBackdrop.json: a perch at dusk, a rifle on
its bipod), the first screen's widgets (data/prefabs/FirstScreen.json, placed by
data/scenes/termandcondition.json beside the long-lived objects), the main menu (data/scenes/MainMenu.json), level
selection (data/scenes/LevelSelection.json) and the settings panel (data/prefabs/SettingsPanel.json) that the main
menu and the mission's pause panel open.

Run it from anywhere after changing a screen below; the output is committed. All screens share one look: a dark
background, a large title, blue buttons with white labels, and the same no-network panel on top.
"""
import argparse
import json
import os

LEVELS = 30
# Page 1 is the home ground; page p >= 2 is the downloadable chapter of content-list entry p - 2
# (data/liveops/dlc/list.txt), with its download item.
CHAPTERS = [
    ("Chapter 1: Home ground", "Every mission in the home country."),
    ("Chapter 2: The harbour", "Missions from level 3 on play in the downloaded harbour."),
    ("Chapter 3: The old town", "Missions from level 3 on play in the downloaded old town."),
    ("Chapter 4: The forest camp", "Missions from level 3 on play in the downloaded forest camp."),
]

# The scene the main menu's play button loads: the gun shop, which leads on to level selection. While a checkout
# has no gun shop scene yet, play goes straight to level selection.
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHOP = "VehicleSelection"
NEXT_AFTER_MENU = SHOP  # the main menu's play button leads to the gun shop

BACKGROUND = "#14202E"
PANEL = "#1E2F44"
BLUE = "#2E6DA4"
GREEN = "#2E8B57"
RED = "#9B3434"
WHITE = "#F2F2F2"
GREY = "#A9B4C2"


def ref(id_, component=None, path=None):
    r = {"ref": id_}
    if path:
        r["path"] = path
    if component:
        r["component"] = component
    return r


def rect(pos=(0, 0), size=(100, 100), stretch=False):
    if stretch:
        return {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}
    return {"type": "RectTransform", "fields": {"anchoredPosition": list(pos), "sizeDelta": list(size)}}


def text(name, content, pos, size, font=26, color=WHITE, id_=None, active=True):
    obj = {"name": name, "components": [rect(pos, size),
                                        {"type": "Text", "fields": {"text": content, "fontSize": font, "color": color}}]}
    if id_:
        obj["id"] = id_
    if not active:
        obj["active"] = False
    return obj


def button(name, label, pos, size, target, operation, argument=None, color=BLUE, font=28, id_=None,
           interactable=True, active=True, label_id=None):
    binding = {"target": target, "operation": operation}
    if argument is not None:
        binding["argument"] = argument
    fields = {"onClick": [binding]}
    if not interactable:
        fields["interactable"] = False
    obj = {"name": name, "components": [rect(pos, size), {"type": "Image", "fields": {"color": color}},
                                        {"type": "Button", "fields": fields}],
           "children": [text("Label", label, (0, 0), size, font, id_=label_id)]}
    if id_:
        obj["id"] = id_
    if not active:
        obj["active"] = False
    return obj


def with_icon(obj, sprite):
    """Puts an icon (tools/make_icon.py's sprite `icon_<sprite>`) at the left of a button, its label beside it."""
    w, h = obj["components"][0]["fields"]["sizeDelta"]
    side = round(h * 0.56)
    pad = round(h * 0.22)
    left = -w / 2 + pad
    obj["children"].append({"name": "Icon", "components": [
        rect((left + side / 2, 0), (side, side)), {"type": "Image", "fields": {"sprite": "icon_" + sprite}}]})
    label = obj["children"][0]["components"][0]["fields"]
    start = left + side + 6
    label["anchoredPosition"] = [round((start + w / 2 - pad) / 2, 1), 0]
    label["sizeDelta"] = [round(w / 2 - pad - start, 1), h]
    return obj


def panel(name, id_, color, children, size=None, active=False):
    obj = {"name": name, "active": active,
           "components": [rect(size=size) if size else rect(stretch=True), {"type": "Image", "fields": {"color": color}}],
           "children": children}
    if id_:
        obj["id"] = id_
    return obj


def modal(obj, cancel=None, backdrop="#00000000"):
    """Makes a panel a dialog: on top of everything while open, the only thing that takes input. `cancel` is the
    path below it of the button that Escape clicks. A panel that covers the window dims by itself: no backdrop."""
    fields = {"backdrop": backdrop}
    if cancel:
        fields["cancel"] = ref(obj["id"], "Button", cancel)
    obj["components"].append({"type": "ModalPanel", "fields": fields})
    return obj


def background():
    """Over the menus' scene (`backdrop`): a shade that darkens the edges and the foot, so the widgets read."""
    return {"name": "Background", "components": [rect(stretch=True), {"type": "Image", "fields": {
        "color": "#FFFFFF", "sprite": "menu_shade"}}]}


def backdrop():
    """The scene behind the menus: a rocky knoll at dusk, the heavy rifle on its bipod on the rock, looking out
    over hills to a low sun (the first screen, the main menu and level selection place this prefab)."""
    sky = {"name": "dusk", "top": "#1C2A4A", "horizon": "#E39A5A", "ambient": 0.32, "lightTint": "#FFB27A",
           "glow": 0.35, "haze": 0.8}
    return {"object": {"name": "MenuBackdrop", "children": [
        {"name": "Sky", "components": [{"type": "SceneSky", "fields": {"material": sky}}]},
        {"name": "Sun", "transform": {"rotation": [9, 200, 0]},
         "components": [{"type": "Light", "fields": {"intensity": 1.1}}]},
        {"name": "Land", "transform": {"position": [0, 0, 0]},
         "components": [{"type": "MeshRenderer", "fields": {"mesh": "terrain_forest", "color": "#FFFFFF"}}]},
        {"name": "Knoll", "transform": {"position": [0, 0, -150]},
         "components": [{"type": "MeshRenderer", "fields": {"mesh": "perch_hill", "color": "#FFFFFF"}}]},
        {"name": "Rifle", "transform": {"position": [0.15, 2.265, -150.9], "rotation": [0, -8, 0]},
         "components": [{"type": "MeshRenderer", "fields": {"mesh": "rifle4", "color": "#FFFFFF"}}]},
        {"name": "Camera", "transform": {"position": [-0.75, 2.665, -152.3], "rotation": [8, 10, 0]},
         "components": [{"type": "Camera", "fields": {"fieldOfView": 50, "nearClip": 0.05}}]},
    ]}}


def logo():
    return {"name": "Logo", "components": [rect((0, 255), (640, 160)), {"type": "Image", "fields": {
        "color": "#FFFFFF", "sprite": "logo"}}]}


def title(content, subtitle=None):
    out = [text("Title", content, (0, 280), (1000, 90), 64)]
    if subtitle:
        out.append(text("Subtitle", subtitle, (0, 220), (1000, 40), 26, GREY))
    return out


def no_network(id_="nonetwork"):
    """The panel every screen shows exactly while there is no network; it covers the screen and takes its clicks."""
    return modal(panel("NoNetwork", id_, "#000000CC", [
        panel("Box", None, PANEL, [
            text("Title", "No internet connection", (0, 60), (760, 60), 40),
            text("Text", "Check your connection. The game goes on by itself as soon as the network is back.",
                 (0, -30), (700, 90), 24, GREY),
        ], size=(820, 280), active=True),
    ]))


def canvas(children):
    return {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"referenceResolution": [1280, 720]}}],
            "children": children}


def first_screen():
    """The first screen's widgets and behaviour, one prefab so that the scene file keeps only its long-lived objects."""
    screen = ref("screen", "termandcondition")
    policy = modal(panel("PrivacyPolicy", "policy", "#000000B0", [
        panel("Box", None, PANEL, [
            text("Title", "Privacy policy", (0, 160), (800, 60), 44),
            {"name": "Text", "components": [
                rect((0, 30), (760, 170)),
                {"type": "LinkText", "fields": {
                    "text": "We keep your progress on this device and use advertising identifiers to show ads. "
                            "Please read our <link=\"privacy\">privacy policy</link> before you play.",
                    "fontSize": 28, "color": WHITE}},
                {"type": "HrefManager", "fields": {"hyperLinkDetails": [
                    {"hyperlinkName": "privacy", "hyperlinkDescription": "The privacy policy"}]}}]},
            with_icon(button("Accept", "Accept and play", (0, -140), (380, 80), screen, "loadnext", color=GREEN,
                             font=32), "accept"),
        ], size=(900, 480), active=True),
    ]))
    # "Loading..." only once the screen goes on: it waits with the ads' start for the network, and sits where the
    # privacy-policy box covers it while the policy waits for the player.
    widgets = canvas([background(), logo()] + [
        {"name": "AdsStart", "id": "adsstart", "active": False, "components": [rect(stretch=True)],
         "children": [text("Loading", "Loading...", (0, -200), (600, 50), 30, GREY)]},
        policy,
        no_network(),
    ])
    return {"object": {"name": "FirstScreen", "id": "screen", "components": [{"type": "termandcondition", "fields": {
        "privacypolicyPannel": ref("policy"), "checkconnectionerror": ref("nonetwork"), "adsstart": ref("adsstart")}}],
        "children": [{"name": "MenuBackdrop", "prefab": "MenuBackdrop"}, widgets]}}


# The actions a player can bind, in the order of qs::InputBindings::kDefaults (engine/render/InputState.h).
ACTIONS = ["Fire", "Zoom", "Hold breath", "Range-finder", "Reload", "Impact mark", "Pause", "Watch the kill"]


def controls_panel(me):
    """The controls panel, above the settings: one row per action with its key and its gamepad button; a click
    on one waits for the next key or button."""
    # Three columns, as the settings panel's: the action, its key, its gamepad button.
    rows = [text("Title", "Controls", (0, 290), (600, 56), 40),
            text("KeyHeader", "Keyboard", (0, 235), (240, 40), 24),
            text("PadHeader", "Gamepad", (285, 235), (240, 40), 24)]
    for i, action in enumerate(ACTIONS):
        y = 185 - i * 55
        name = action.replace(" ", "").replace("-", "")
        rows += [text(name + "Label", action, (-285, y), (270, 48), 26),
                 button(name + "Key", "-", (0, y), (240, 48), me, "rebindKey", argument=i, font=24,
                        label_id=f"key{i}"),
                 button(name + "Pad", "-", (285, y), (240, 48), me, "rebindPad", argument=i, font=24,
                        label_id=f"pad{i}")]
    rows += [text("Hint", "Click a key or a button to change it", (0, -250), (820, 40), 22, id_="controlshint"),
             button("Defaults", "Defaults", (-150, -305), (240, 56), me, "controlsDefaults", font=24, color="#5A6B7D"),
             button("Close", "Close", (150, -305), (240, 56), me, "hideControls", font=26, color=GREEN)]
    box = panel("Box", None, PANEL, rows, size=(900, 700), active=True)
    return modal({"name": "Controls", "id": "controls", "active": False,
                  "components": [rect(stretch=True), {"type": "Image", "fields": {"color": "#00000000"}}],
                  "children": [box]}, cancel="Box/Close")


def settings_panel():
    """The settings panel: sliders with their values, switches that name what is set, close and defaults; the
    controls panel opens above it."""
    me = ref("self", "GameSettings")

    def slider_row(name, label, y, slider_id, value_id):
        return [
            text(name + "Label", label, (-270, y), (320, 48), 26),
            {"name": name, "id": slider_id, "components": [rect((40, y), (300, 34)), {"type": "Slider"}]},
            text(name + "Value", "100 %", (290, y), (140, 48), 26, id_=value_id),
        ]

    rows = (slider_row("Mouse", "Mouse sensitivity", 195, "mouse", "mousevalue")
            + slider_row("Touch", "Touch sensitivity", 143, "touch", "touchvalue")
            + slider_row("Stick", "Stick sensitivity", 91, "stick", "stickvalue")
            + slider_row("Zoomed", "Sensitivity zoomed in", 39, "zoom", "zoomvalue")
            + slider_row("Volume", "Master volume", -13, "volume", "volumevalue"))
    switches = [
        button("InvertY", "Invert Y: off", (-285, -85), (270, 60), me, "toggleInvertY", font=22,
               label_id="inverty"),
        button("MouseAim", "Mouse: mouse look", (0, -85), (270, 60), me, "toggleMouseAim", font=22,
               label_id="mouseaim"),
        button("FullScreen", "Full screen: off", (285, -85), (270, 60), me, "toggleFullScreen", font=22,
               label_id="fullscreen"),
        button("WindowSize", "Window: 1280 x 720", (-285, -160), (270, 60), me, "nextWindowSize", font=22,
               label_id="windowsize"),
        button("BulletCamera", "Bullet camera: on", (0, -160), (270, 60), me, "toggleBulletCamera", font=22,
               label_id="bulletcamera"),
        button("Subtitles", "Subtitles: off", (285, -160), (270, 60), me, "toggleSubtitles", font=22,
               label_id="subtitles"),
        button("UiScale", "UI scale: 100 %", (-285, -235), (270, 60), me, "nextUiScale", font=22,
               label_id="uiscale"),
        button("Difficulty", "Difficulty: Normal", (0, -235), (270, 60), me, "nextDifficulty", font=22,
               label_id="difficulty"),
        button("ImpactMark", "Impact mark: easy only", (285, -235), (270, 60), me, "toggleImpactMark", font=20,
               label_id="impactmark"),
        button("Defaults", "Defaults", (-285, -310), (240, 56), me, "resetDefaults", font=24, color="#5A6B7D"),
        button("Controls", "Controls", (0, -310), (240, 56), me, "showControls", font=24),
        button("Close", "Close", (285, -310), (240, 56), me, "hide", font=26, color=GREEN),
    ]
    box = panel("Box", None, PANEL, [text("Title", "Settings", (0, 280), (600, 56), 40)] + rows + switches,
                size=(900, 700), active=True)
    return {"object": {"name": "SettingsPanel", "id": "self", "active": False,
                       "components": [rect(stretch=True), {"type": "Image", "fields": {"color": "#000000C0"}},
                                      {"type": "GameSettings", "fields": {
                                          "mouseSlider": ref("mouse"), "touchSlider": ref("touch"),
                                          "zoomSlider": ref("zoom"), "volumeSlider": ref("volume"),
                                          "stickSlider": ref("stick"), "stickValue": ref("stickvalue"),
                                          "mouseValue": ref("mousevalue"), "touchValue": ref("touchvalue"),
                                          "zoomValue": ref("zoomvalue"), "volumeValue": ref("volumevalue"),
                                          "invertYLabel": ref("inverty"), "fullScreenLabel": ref("fullscreen"),
                                          "windowSizeLabel": ref("windowsize"), "mouseAimLabel": ref("mouseaim"),
                                          "bulletCameraLabel": ref("bulletcamera"),
                                          "uiScaleLabel": ref("uiscale"), "subtitlesLabel": ref("subtitles"),
                                          "difficultyLabel": ref("difficulty"),
                                          "impactMarkLabel": ref("impactmark"),
                                          "controlsPanel": ref("controls"),
                                          "keyLabels": [ref(f"key{i}", "Text") for i in range(len(ACTIONS))],
                                          "padLabels": [ref(f"pad{i}", "Text") for i in range(len(ACTIONS))],
                                          "controlsHint": ref("controlshint", "Text")}},
                                      {"type": "ModalPanel", "fields": {
                                          "backdrop": "#00000000", "cancel": ref("self", "Button", "Box/Close")}}],
                       "children": [box, controls_panel(me)]}}


def main_menu():
    menu = ref("menu", "MainMenu")
    widgets = canvas([background(), logo()] + [
        with_icon(button("Play", "PLAY", (0, 110), (380, 96), menu, "Play", color=GREEN, font=44), "play"),
        with_icon(button("Settings", "Settings", (0, 5), (380, 72), ref("settings", "GameSettings"), "show"),
                  "settings"),
        # One of the two sound buttons shows: "Sound: on" turns it off, "Sound: off" turns it on.
        with_icon(button("SoundOff", "Sound: on", (0, -85), (380, 72), menu, "soundoffun", id_="soundoff"),
                  "sound_on"),
        with_icon(button("SoundOn", "Sound: off", (0, -85), (380, 72), menu, "soundonfun", id_="soundon",
                         active=False), "sound_off"),
        with_icon(button("Rate", "Rate us", (-200, -180), (360, 72), menu, "RateUs"), "rate"),
        with_icon(button("MoreGames", "More games", (200, -180), (360, 72), menu, "MoreApp"), "more"),
        with_icon(button("Quit", "Quit", (0, -280), (260, 64), menu, "quit", color=RED), "quit"),
        {"name": "SettingsPanel", "id": "settings", "prefab": "SettingsPanel"},
        no_network(),
    ])
    screen = {"name": "Menu", "id": "menu", "components": [{"type": "MainMenu", "fields": {
        "NextSceneName": NEXT_AFTER_MENU, "soundoff": ref("soundoff"), "soundon": ref("soundon"),
        "checkconnectionerror": ref("nonetwork")}}]}
    return {"format": 1, "objects": [screen, {"name": "MenuBackdrop", "prefab": "MenuBackdrop"}, widgets]}


def level_selection():
    me = ref("screen", "LevelSelection")
    buttons = []
    for n in range(1, LEVELS + 1):
        row, col = divmod(n - 1, 10)
        level = button(f"Level{n}", str(n), (-495 + col * 110, 70 - row * 100), (92, 80), me, "PlayLevel",
                       argument=n, font=34, id_=f"level{n}", interactable=False)
        # Every level starts locked: level selection takes the padlock off the levels it opens.
        level["children"].append({"name": "Padlock", "components": [
            rect((32, -24), (26, 26)), {"type": "Image", "fields": {"sprite": "padlock"}}]})
        # Progress: level selection shows "DONE" on the completed levels and "NEXT" on the one to play next.
        for mark, color, ink in (("Done", "#2E8B57", WHITE), ("Next", "#F2F2F2", "#14202E")):
            level["children"].append({"name": mark, "active": False, "components": [
                rect((0, -31), (92, 18)), {"type": "Image", "fields": {"color": color}}],
                "children": [text("Label", mark.upper(), (0, 0), (92, 18), 15, ink)]})
        buttons.append(level)
    pages = []
    for i, (name, note) in enumerate(CHAPTERS):
        children = [text("Name", name, (0, 200), (900, 50), 36), text("Note", note, (0, 160), (900, 34), 22, GREY)]
        if i > 0:
            children.append(download_item(i - 1))
        pages.append({"name": f"Chapter{i + 1}", "id": f"chapter{i + 1}", "active": i == 0, "children": children})
    # One entry per loaded chapter bundle, shown by count: the last one shown covers those before it.
    # Its "View" button opens the first downloaded chapter as a place of its own ("my scene", ChapterView).
    downloaded = [panel(f"Downloaded{k + 1}", f"downloaded{k + 1}", PANEL, [
        text("Text", f"{k + 1} chapter{'s' if k else ''} downloaded", (0, 0), (300, 40), 22, "#7CD992"),
        button("View", "View chapter", (0, -44), (200, 40), ref("screen", "UnityDLC"), "my2", font=22, color=GREEN)],
        size=(300, 40)) for k in range(len(CHAPTERS) - 1)]
    # While the stored chapters load (a frame or two each, after a download too), in the entries' place.
    preparing = panel("Preparing", "preparing", PANEL, [
        text("Text", "Preparing chapters...", (0, 0), (300, 40), 22, "#FFE082")], size=(300, 40))
    for entry in downloaded + [preparing]:
        entry["components"][0]["fields"]["anchoredPosition"] = [470, 300]
    coming = modal(panel("ComingSoon", "comingsoon", "#000000B0", [
        panel("Box", None, PANEL, [
            text("Text", "More chapters are coming soon.", (0, 40), (700, 60), 34),
            button("Close", "Close", (0, -70), (240, 64), me, "comingsoonfalse", color=GREEN),
        ], size=(780, 260), active=True)]), "Box/Close")
    loading = panel("Loading", "loading", "#000000", [text("Text", "Loading...", (0, 0), (400, 60), 36)])
    widgets = canvas([background(), text("Title", "Select a level", (0, 280), (1000, 80), 56)] + pages + [
        button("Left", "<", (-560, 190), (80, 76), me, "Left", font=44, id_="left"),
        button("Right", ">", (560, 190), (80, 76), me, "Right", font=44, id_="right"),
    ] + buttons + [
        text("Hint", "Levels with a padlock are locked: complete the level before them to open them.", (0, -195),
             (1000, 34), 22, GREY),
        # The bottom row, under a chapter's download item.
        with_icon(button("Back", "Back", (-480, -318), (240, 60), me, "back"), "back"),
        # The screen of the scenes that come as downloadable content (BundleScenes, with a way back here).
        button("Scenes", "Downloaded scenes", (0, -318), (320, 60), ref("screen", "SceneButton"), "loadscene",
               argument="BundleScenes"),
        button("More", "More chapters", (450, -318), (300, 60), me, "comingsoon"),
    ] + downloaded + [preparing, coming, loading, no_network()])
    screen = {"name": "Screen", "id": "screen", "components": [
        # The content loader first: its scene start makes it the loader that level selection's start calls
        # (`UnityDLC.main`), so the stored chapters load on the first visit too. It reads the content list (the
        # content-list-url setting) when the screen starts.
        {"type": "UnityDLC", "fields": {"preparing": ref("preparing")}},
        {"type": "SceneButton"},
        {"type": "LevelSelection", "fields": {
        "levels": [ref(f"level{n}") for n in range(1, LEVELS + 1)],
        "Chapters": [ref(f"chapter{i + 1}") for i in range(len(CHAPTERS))],
        "Loading": ref("loading"), "checkconnectionerror": ref("nonetwork"), "comingsoonPannel": ref("comingsoon"),
        "onetimeplay": True, "left": ref("left"), "right": ref("right"),
        "dlcPrefab": [ref(f"download{k + 1}", "DLC") for k in range(len(CHAPTERS) - 1)],
        "dlclevels": [ref(f"downloaded{k + 1}") for k in range(len(CHAPTERS) - 1)]}}]}
    return {"format": 1, "objects": [screen, {"name": "MenuBackdrop", "prefab": "MenuBackdrop"}, widgets]}


def chapter_view():
    """The scene "my scene" (an alias of ChapterView): the content loader's `my2` places the first downloaded
    chapter here, at the mission's environment spot, seen from where a player would stand."""
    sky = {"name": "day", "top": "#3A6FD8", "horizon": "#BFD8F2", "ambient": 0.45, "lightTint": "#FFF4E0", "haze": 0.9}
    world = [
        {"name": "Sky", "components": [{"type": "SceneSky", "fields": {"material": sky}}]},
        {"name": "Camera", "transform": {"position": [0, 7, -30], "rotation": [4, 0, 0]},
         "components": [{"type": "Camera", "fields": {"fieldOfView": 55}}]},
        {"name": "Sun", "transform": {"rotation": [50, -30, 0]}, "components": [{"type": "Light", "fields": {"intensity": 1.3}}]},
        {"name": "Ground", "id": "go", "transform": {"position": [0, -0.02, 150], "scale": [120, 1, 120]},
         "components": [{"type": "MeshRenderer", "fields": {"mesh": "plane", "color": "#4F6B3A"}},
                        {"type": "SceneButton"}]},
    ]
    widgets = canvas([
        text("Title", "Your downloaded chapter", (0, 300), (800, 60), 36),
        button("Back", "Back", (-540, 300), (160, 60), ref("go", "SceneButton"), "loadscene", argument="LevelSelection"),
    ])
    return {"format": 1, "objects": world + [widgets]}


def download_item(k):
    """The download item of content-list entry k: a button, a progress bar and a percentage."""
    item = ref(f"download{k + 1}", "DLC")
    # Hidden until the content loader has read the list and found the entry's bundle missing.
    return {"name": "Download", "id": f"download{k + 1}", "active": False, "components": [
        rect((0, -252), (560, 50)),
        {"type": "DLC", "fields": {"nameText": ref(f"percent{k + 1}", "Text"),
                                   "Progressbar": ref(f"bar{k + 1}", "Slider"),
                                   "Downloadbutton": ref(f"get{k + 1}", "Button")}}],
        "children": [
            button("Button", "Download", (-170, 0), (220, 50), item, "Download", color=GREEN, id_=f"get{k + 1}"),
            {"name": "Bar", "id": f"bar{k + 1}", "components": [
                rect((80, 0), (220, 22)), {"type": "Image", "fields": {"color": PANEL}},
                {"type": "Slider", "fields": {"interactable": False}}]},
            text("Percent", "", (230, 0), (80, 40), 24, id_=f"percent{k + 1}")]}


def write(path, data):
    with open(os.path.join(ROOT, path), "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def main():
    global ROOT
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=ROOT,
                        help="write data/ under this folder instead of the repository's (default: %(default)s)")
    ROOT = parser.parse_args().root
    write("data/prefabs/MenuBackdrop.json", backdrop())
    write("data/prefabs/FirstScreen.json", first_screen())
    write("data/prefabs/SettingsPanel.json", settings_panel())
    write("data/scenes/MainMenu.json", main_menu())
    write("data/scenes/LevelSelection.json", level_selection())
    write("data/scenes/ChapterView.json", chapter_view())


if __name__ == "__main__":
    main()
