#!/usr/bin/env python3
"""Writes the gun shop scene data/scenes/VehicleSelection.json.

The scene: a stand with the five gun models turning on it (each with five sizes of scope, magazine and grip that
show its upgrade levels), a camera that follows the stand or a part's close-up, and the screen: balance and
diamonds always at the top, the pager with the gun's name, ownership or price, buy, upgrade, play and back, the
purchase dialogs, and the upgrade panel with a bar, a value and two price buttons (cash and diamonds) for each of
the seven attributes. Run it from the repository root after changing the layout or tools/make_guns.py; the
output is committed.
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_guns  # noqa: E402
import make_rifles  # noqa: E402
from make_guns import GUNS  # noqa: E402
from make_mission_scene import ref, text  # noqa: E402

# Attribute rows of the upgrade panel, in the order of the upgrade keys: label, keys, the screen's field names
# (value text, cash price text, diamond price text, bar, button group) and the close-up the label shows.
ATTRIBUTES = [
    ("Damage", "damage", ["DamageT", "DamageupgradepriceT", "DamageupgradeDiamondT", "Damagebar", "DamageBuyButtons"],
     None),
    ("Clip size", "clip", ["clipsize", "clipsizeupgradeprice", "clipsizeupgradeDiamond", "clipcbar", "ClipBuyButtons"],
     1),
    ("Ammo pack", "ammo", ["Ammosize", "Ammosizeupgradeprice", "AmmosizeupgradeDiamond", "Ammobar", "AmmoBuyButtons"],
     1),
    ("Zoom", "zoom", ["ZoomSize", "AZoomSizeupgradeprice", "ZoomSizeupgradeDiamond", "ZoomBar", "ZoomBuyButtons"], 0),
    ("Stability", "stability", ["StabilityT", "StabilityupgradepriceT", "StabilityupgradeDiamondT", "Stabilitybar",
                                "StabilityBuyButtons"], 2),
    ("Range", "Range", ["RangeT", "RangeupgradepriceT", "RangeupgradeDiamondT", "Rangebar", "RangeBuyButtons"], None),
    ("Reload time", "Reload", ["ReloadtimeT", "ReloadupgradepriceT", "ReloadupgradeDiamondT", "Reloadbar",
                               "ReloadtimeBuyButtons"], None),
]
LEVELS = 5  # parts for levels 0 to 4
CASH_COLOR = "#2E7D32"
DIAMOND_COLOR = "#1565C0"
DIAMOND_ICON = "#4FC3F7"


def rect(pos, size, anchor=None):
    if size is None:  # stretched over the parent
        return {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}
    fields = {"anchoredPosition": pos, "sizeDelta": size}
    if anchor:
        fields["anchorMin"] = anchor
        fields["anchorMax"] = anchor
    return {"type": "RectTransform", "fields": fields}


def modal(obj, cancel=None, backdrop="#0000008C"):
    """Makes a panel a dialog: drawn on top while open and the only thing that takes input; Escape clicks the
    button at the path `cancel` below it."""
    fields = {"backdrop": backdrop}
    if cancel:
        fields["cancel"] = ref(obj["id"], "Button") | {"path": cancel}
    obj["components"].append({"type": "ModalPanel", "fields": fields})
    return obj


def label(name, content, pos, size, font=22, color="#FFFFFF", id_=None, active=True, anchor=None):
    obj = {"name": name, "components": [rect(pos, size, anchor),
                                        {"type": "Text", "fields": {"text": content, "fontSize": font, "color": color}}]}
    if id_:
        obj["id"] = id_
    if not active:
        obj["active"] = False
    return obj


def aligned(obj, alignment):
    """A label whose lines sit at the left (0) or the right (1) of its box instead of its middle."""
    obj["components"][1]["fields"]["alignment"] = alignment
    return obj


def box(name, pos, size, color, id_=None, children=(), active=True, anchor=None):
    obj = {"name": name, "components": [rect(pos, size, anchor), {"type": "Image", "fields": {"color": color}}]}
    if id_:
        obj["id"] = id_
    if children:
        obj["children"] = list(children)
    if not active:
        obj["active"] = False
    return obj


def button(name, caption, pos, size, operation, argument=None, id_=None, color="#335577", font=22,
           caption_id=None, active=True, anchor=None):
    binding = {"target": ref("shop", "VehicleSelection"), "operation": operation}
    if argument is not None:
        binding["argument"] = argument
    obj = box(name, pos, size, color, id_, [label("Label", caption, [0, 0], size, font, id_=caption_id)],
              active, anchor)
    obj["components"].append({"type": "Button", "fields": {"onClick": [binding]}})
    return obj


def with_icon(obj, sprite):
    """An icon (tools/make_icon.py's sprite `icon_<sprite>`) at the left of a button, its label beside it."""
    w, h = obj["components"][0]["fields"]["sizeDelta"]
    side, pad = round(h * 0.56), round(h * 0.22)
    left = -w / 2 + pad
    obj["children"].append({"name": "Icon", "components": [
        rect([left + side / 2, 0], [side, side]), {"type": "Image", "fields": {"sprite": "icon_" + sprite}}]})
    start = left + side + 6
    obj["children"][0]["components"][0]["fields"].update(
        {"anchoredPosition": [round((start + w / 2 - pad) / 2, 1), 0], "sizeDelta": [round(w / 2 - pad - start, 1), h]})
    return obj


def mesh(name, pos, scale, color, shape="box", active=True, id_=None):
    obj = {"name": name, "transform": {"position": pos, "scale": scale},
           "components": [{"type": "MeshRenderer", "fields": {"mesh": shape, "color": color}}]}
    if not active:
        obj["active"] = False
    if id_:
        obj["id"] = id_
    return obj


SCALE = 17  # the rifles are modelled in metres; on the stand they are shown this many times as large


def rifle_extent(i):
    """The rifle's length along its barrel, from the butt to the muzzle (metres, its own frame)."""
    return -0.5, make_rifles.parts(i)["muzzle"]


def middle(i):
    butt, muzzle = rifle_extent(i)
    return (butt + muzzle) / 2


def on_stand(i, point):
    """Where a point of rifle i (its glTF frame) is in the world while the stand has not turned: the rifle lies
    across the view, its muzzle to the right, its middle over the post."""
    x, y, z = make_rifles.engine_position(point)
    return [round(SCALE * (z - middle(i)), 3), round(4 + SCALE * y, 3), round(-SCALE * x, 3)]


def close_up(name, below=0.0):
    """The camera's target for a close-up of a part: the part's place on the stand, averaged over the rifles
    (`below`: metres of the rifle under the part's origin, where the part hangs down)."""
    points = [on_stand(i, (p[0], p[1] + below, p[2])) for i in range(len(GUNS))
              for p in [make_rifles.parts(i)[name]]]
    return [round(sum(p[k] for p in points) / len(points), 2) for k in range(3)]


def gun_model(i, g):
    """Gun i on the stand: the rifle (tools/make_rifles.py) lit and turning, with five sizes of each
    upgradeable part (scope, magazine, grip), the one of the gun's level showing."""
    body, fixed = make_guns.rifle_parts(i)
    bolt = [c for c in fixed if c["name"] == "Bolt"]
    where = {c["name"]: c["transform"]["position"] for c in fixed}
    scopes, mags, grips = [], [], []
    for level in range(LEVELS):
        def part(name, key, scale, level=level):
            return {"name": f"{name}{level}", "id": f"{key}{i}_{level}", "active": level == 0,
                    "transform": {"position": where[name], "scale": scale},
                    "components": [{"type": "MeshRenderer", "fields": {"mesh": f"rifle{i}#{name}",
                                                                        "color": "#FFFFFF"}}]}
        scopes.append(part("Scope", "scope", [1 + 0.07 * level] * 3))
        mags.append(part("Magazine", "mag", [1 + 0.05 * level, 1 + 0.3 * level, 1 + 0.12 * level]))
        grips.append(part("Grip", "grip", [1 + 0.08 * level, 1 + 0.05 * level, 1 + 0.06 * level]))
    rifle = {"name": "Rifle", "transform": {"position": [round(-SCALE * middle(i), 3), 0, 0],
                                            "rotation": [0, 90, 0], "scale": [SCALE] * 3},
             "components": [body], "children": bolt + scopes + mags + grips}
    details = {"name": "Details", "id": f"details{i}", "components": [{"type": "Canvas", "fields": {
        "referenceResolution": [1280, 720], "sortingOrder": 1}}], "children": [
        label("Name", g["name"], [0, 250], [600, 50], 40),
        # A dark plate keeps the line readable against the bright sky behind the stand. The shop rewrites the
        # line from the gun's upgraded figures.
        box("LinePlate", [0, 205], [800, 34], "#000000AA", children=[
            label("Line", f"Damage {g['damage']}  -  magazine {g['clip']}  -  spare {g['spare']}  -  zoom {g['zoom']}x"
                          f"  -  stability {g['stability']}", [0, 0], [780, 30], 20, "#DDDDDD")]),
    ]}
    return {"name": f"Model{i}", "id": f"model{i}", "active": i == 0,
            "transform": {"position": [0, 4, 0]},
            "components": [{"type": "GunStand", "fields": {"degreesPerSecond": 12}}],
            "children": [rifle, details]}, (scopes, mags, grips)


def attribute_row(k, name, key, fields, closeup):
    y = 110 - 38 * k  # in the sheet under the gun
    caption, name = name, name.title().replace(" ", "")
    value, cash_text, diamond_text, bar, group = fields
    look = ("GunpartCamera", closeup) if closeup is not None else ("ChangeGunCamera", None)
    cash = button("Cash", "-", [-85, 0], [160, 34], "UpdateButton", f"{key}withprice", id_=f"cash{k}",
                  color=CASH_COLOR, caption_id=f"cashText{k}", font=20)
    diamond = button("Diamonds", "-", [95, 0], [140, 34], "UpdateButton", f"{key}withDiamond", id_=f"diamond{k}",
                     color=DIAMOND_COLOR, caption_id=f"diamondText{k}", font=20)
    # Each price's sign sits inside its button, beside the figure, and goes with it when the part is maxed.
    cash["children"][0]["components"][0]["fields"].update({"anchoredPosition": [12, 0], "sizeDelta": [120, 34]})
    cash["children"].append(label("Icon", "$", [-62, 0], [20, 30], 20))
    diamond["children"][0]["components"][0]["fields"].update({"anchoredPosition": [10, 0], "sizeDelta": [100, 34]})
    diamond["children"].append(box("Icon", [-52, 0], [12, 12], DIAMOND_ICON))
    row = [
        button(f"{name}Label", caption, [-400, y], [200, 34], look[0], look[1], color="#263238", font=18),
        box(f"{name}Track", [-175, y], [220, 16], "#37474F", children=[
            box("Bar", [0, 0], [220, 16], "#FFB300", id_=f"bar{k}")]),
        label(f"{name}Value", "", [-20, y], [80, 34], 20, id_=f"value{k}"),
        box(f"{name}Buttons", [230, y], [340, 36], "#00000000", id_=f"group{k}", children=[cash, diamond]),
    ]
    refs = {
        value: ref(f"value{k}", "Text"), cash_text: ref(f"cashText{k}", "Text"),
        diamond_text: ref(f"diamondText{k}", "Text"), bar: ref(f"bar{k}", "Image"), group: ref(f"group{k}"),
    }
    return row, refs


def scene():
    models, parts = [], []
    for i, g in enumerate(GUNS):
        model, p = gun_model(i, g)
        models.append(model)
        parts.append(p)

    # The shop's own light: a bright studio sky and a warm key light from the front left, whatever sky the
    # scene before it left.
    sky = {"name": "shop", "top": "#4A6A90", "horizon": "#C9D6E3", "ambient": 0.55, "lightTint": "#FFF1DC",
           "haze": 0.0}
    stand = [
        {"name": "Sky", "components": [{"type": "SceneSky", "fields": {"material": sky}}]},
        {"name": "Sun", "transform": {"rotation": [40, -35, 0]},
         "components": [{"type": "Light", "fields": {"intensity": 1.2}}]},
        mesh("Floor", [0, -0.5, 0], [200, 1, 200], "#2B2F36"),
        mesh("Stand", [0, 0.3, 0], [12, 0.6, 12], "#5A606B", "sphere"),
        mesh("Post", [0, 1.2, 0], [0.8, 1.6, 0.8], "#7A808B", "capsule"),
        # The camera's targets: the whole gun, and close-ups of the scope, the magazine and the grip.
        {"name": "GunView", "id": "gunview", "transform": {"position": [0, 4, 0]}},
        {"name": "ScopeView", "id": "scopeview", "transform": {"position": close_up("Scope")}},
        {"name": "MagazineView", "id": "magview", "transform": {"position": close_up("Magazine", -0.03)}},
        {"name": "GripView", "id": "gripview", "transform": {"position": close_up("Grip", -0.05)}},
        {"name": "ShopCamera", "transform": {"position": [0, 5, -30]}, "components": [
            {"type": "Camera", "fields": {"fieldOfView": 40}},
            {"type": "FollowCamera", "fields": {"target": ref("gunview", "Transform"), "distance": 30,
                                                "height": 1.0}}]},
    ]

    rows, row_refs, upgrade_buttons = [], {}, []
    for k, (name, key, fields, closeup) in enumerate(ATTRIBUTES):
        row, refs = attribute_row(k, name, key, fields, closeup)
        rows.append(row)
        row_refs.update(refs)
        upgrade_buttons += [ref(f"cash{k}", "Button"), ref(f"diamond{k}", "Button")]

    top = [
        box("BalanceBox", [-110, -36], [200, 50], "#000000AA", anchor=[1, 1], children=[
            label("Balance", "$0", [0, 0], [200, 50], 28, "#A5D6A7", id_="balance")]),
        box("DiamondBox", [-300, -36], [150, 50], "#000000AA", anchor=[1, 1], children=[
            box("Icon", [-50, 0], [18, 18], DIAMOND_ICON),
            label("Diamonds", "0", [15, 0], [100, 50], 28, "#81D4FA", id_="diamonds")]),
        label("Title", "Gun shop", [140, -36], [260, 50], 32, anchor=[0, 1]),
        label("Catalogue", "", [0, 160], [1000, 30], 20, "#FFCC80", id_="catalogue"),
    ]
    # "Owned" shows exactly while the upgrade button does: it is a child of the button's object.
    upgrade_button = with_icon(button("Upgrade", "Upgrade", [-150, -240], [200, 64], "openGunUpdatepannel",
                                      id_="upgrade"), "upgrade")
    upgrade_button["children"].append(box("Owned", [150, 70], [260, 46], "#1B5E20", "owned",
                                          [label("Text", "Owned", [0, 0], [260, 46], 24)]))
    selection = box("GunSelection", [0, 0], None, "#00000000", "selection", [
        button("Prev", "<", [-560, 0], [80, 120], "PrevsPlayer", font=48),
        button("Next", ">", [560, 0], [80, 120], "NextPlayer", font=48),
        box("Lock", [0, -170], [260, 46], "#8B1E1E", "lock", [
            label("Locked", "Locked", [-60, 0], [120, 46], 22),
            # The sign ends where the amount begins, so that they read as one ("$800", "$9,000").
            aligned(label("Dollar", "$", [20, 0], [40, 46], 24, "#FFE082"), 1),
            aligned(label("Price", "0", [95, 0], [110, 46], 24, "#FFE082", id_="price"), 0)], active=False),
        with_icon(button("Buy", "Buy", [-150, -240], [200, 64], "BUyButtonClick", id_="buy", color="#C77800",
                         active=False), "buy"),
        upgrade_button,
        with_icon(button("Play", "Play", [150, -240], [200, 64], "SelectPlayer", color="#2E7D32"), "play"),
        with_icon(button("Back", "Back", [90, -100], [140, 50], "back", anchor=[0, 1]), "back"),
    ])
    # The upgrades: a sheet of rows under the gun, which stays in view for the close-ups of its parts.
    bullet_panel = box("BulletUpgrade", [0, 0], None, "#00000000", "bulletpanel", rows[0])
    sheet = box("Sheet", [0, -205], [1000, 300], "#0D1117E0", children=[
        label("CashHeader", "Cash", [145, 140], [160, 24], 18, "#A5D6A7"),
        label("DiamondHeader", "Diamonds", [325, 140], [140, 24], 18, "#81D4FA"),
        bullet_panel] + [obj for row in rows[1:] for obj in row])
    upgrade = modal(box("GunUpgrade", [0, 0], None, "#00000000", "upgradepanel", [
        label("Title", "Upgrades", [0, 250], [400, 50], 34),
        sheet,
        button("Done", "Done", [90, -100], [140, 50], "backtogunselection", anchor=[0, 1]),
    ], active=False), "Done", backdrop="#00000000")
    locked_ok = button("OK", "OK", [0, -60], [180, 60], "close")
    locked_ok["components"][-1]["fields"]["onClick"] = [{"target": ref("locked", "ModalPanel"), "operation": "close"}]
    dialogs = [
        modal(box("BuyDialog", [0, 0], [560, 260], "#101820EE", "buydialog", [
            label("Text", "Buy this gun?", [0, 60], [500, 50], 30, id_="buyquestion"),
            button("Yes", "Yes", [-110, -60], [180, 60], "BuyPlayer", color="#2E7D32"),
            button("No", "No", [110, -60], [180, 60], "BUyButtonNOClick", color="#8B1E1E"),
        ], active=False), "No"),
        modal(box("NoCashDialog", [0, 0], [560, 260], "#201010EE", "nocash", [
            label("Text", "Not enough money", [0, 60], [500, 50], 30),
            button("OK", "OK", [0, -60], [180, 60], "NoCashOkButton"),
        ], active=False), "OK"),
        modal(box("LockedDialog", [0, 0], [560, 260], "#101820EE", "locked", [
            label("Text", "This gun is locked. Buy it to play with it.", [0, 50], [500, 80], 28),
            locked_ok,
        ], active=False), "OK"),
        box("Loading", [0, 0], None, "#000000", "loading", [label("Text", "Loading...", [0, 0], [400, 60], 36)],
            active=False),
        modal(box("NoNetwork", [0, 0], [800, 200], "#000000DD", "nonetwork",
                  [label("Text", "No internet connection", [0, 0], [700, 60], 32)], active=False)),
    ]
    canvas = {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"referenceResolution": [1280, 720],
                                                                             "sortingOrder": 2}}],
              "children": [selection, upgrade] + top + dialogs}

    fields = {
        "UPgradebutton": ref("upgrade"), "Loading": ref("loading"), "PlayerID": 0,
        "DiamondText": ref("diamonds", "Text"), "balanceText": ref("balance", "Text"),
        "Players": [ref(f"model{i}") for i in range(len(GUNS))],
        "Prices": [g["price"] for g in GUNS], "price": ref("price", "Text"),
        "PlayerSpecs": [ref(f"details{i}") for i in range(len(GUNS))],
        "BuyDialouge": ref("buydialog"), "buyQuestion": ref("buyquestion", "Text"), "NoCashDialouge": ref("nocash"), "BuyButton": ref("buy"),
        "lockedDialog": ref("locked"),
        "LockImage": ref("lock"),
        "data1": {"prefab": "HR_PlayerCars", "component": "test"},
        "GunUpgradePannel": ref("upgradepanel"), "GunSelectionPannel": ref("selection"),
        "BulletUpgradePannel": ref("bulletpanel"),
        "gunpart": [{"scope": [ref(o["id"]) for o in s], "maxine": [ref(o["id"]) for o in m],
                     "grip": [ref(o["id"]) for o in gr]} for s, m, gr in parts],
        "gunpartcam": [ref("scopeview", "Transform"), ref("magview", "Transform"), ref("gripview", "Transform")],
        "Gunscameras": ref("gunview", "Transform"),
        "upgradeButtons": upgrade_buttons,
        "catalogueText": ref("catalogue", "Text"),
    }
    fields.update(row_refs)
    shop = {"name": "Shop", "id": "shop", "components": [
        {"type": "VehicleSelection", "fields": fields},
        {"type": "NoNetworkPanel", "fields": {"panel": ref("nonetwork")}}]}
    return {"format": 1, "objects": [shop] + stand + models + [canvas]}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="write data/ under this folder instead of the repository's (default: %(default)s)")
    root = parser.parse_args().root
    with open(os.path.join(root, "data/scenes/VehicleSelection.json"), "w") as f:
        json.dump(scene(), f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
