#!/usr/bin/env python3
"""Writes the five guns: their templates in data/prefabs/ (Gun0..4 with Bullet0..4, and HR_PlayerCars, the asset
that names them for the shop) and the gun catalogue that the live-ops server serves,
data/liveops/game/creature.json. One table below is the source of both, so the templates that the mission
copies start at the catalogue's base values.

The guns climb in damage, magazine, spare ammunition, zoom and stability, and in price: the first is owned from
the start, the last costs a long run of missions. Upgrade prices rise with each level; diamond prices let a
player with diamonds skip the cash. Run it from the repository root; the output is committed.
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_rifles  # noqa: E402

# Per gun: name, cash price in the shop, base values, the four upgrade steps of damage, clip size and ammo pack,
# and a price tier that scales every upgrade price.
GUNS = [
    dict(name="Scout", bc=0.2, price=0, tier=1.0, damage=40, damage_step=6, clip=5, clips=[6, 6, 7, 8],
         spare=15, spares=[18, 21, 24, 28], zoom=2, stability=30, range=300, reload=30,
         interval=0.8, speed=700, color="#6B5A45"),
    dict(name="Ranger", bc=0.23, price=800, tier=1.6, damage=50, damage_step=7, clip=6, clips=[7, 7, 8, 9],
         spare=18, spares=[22, 26, 30, 34], zoom=3, stability=45, range=400, reload=28,
         interval=0.7, speed=750, color="#4A5A3A"),
    dict(name="Marksman", bc=0.26, price=2000, tier=2.5, damage=60, damage_step=8, clip=7, clips=[8, 8, 9, 10],
         spare=21, spares=[25, 29, 33, 38], zoom=4, stability=55, range=500, reload=26,
         interval=0.6, speed=800, color="#3A3F48"),
    dict(name="Longbow", bc=0.29, price=4500, tier=4.0, damage=75, damage_step=10, clip=8, clips=[9, 10, 11, 12],
         spare=24, spares=[28, 32, 36, 40], zoom=5, stability=70, range=650, reload=24,
         interval=0.55, speed=850, color="#5A3A2E"),
    dict(name="Quiverstone", bc=0.32, price=9000, tier=6.0, damage=90, damage_step=12, clip=10, clips=[11, 12, 13, 15],
         spare=30, spares=[35, 40, 45, 50], zoom=10, stability=85, range=800, reload=22,
         interval=0.5, speed=900, color="#22262E"),
]

# Cash and diamond price of the first upgrade of each attribute for a tier-1 gun; later levels cost more.
BASE_CASH = dict(damage=150, clip=120, ammo=80, zoom=130, stability=100, range=90, reload=90)
BASE_DIAMONDS = dict(damage=3, clip=2, ammo=1, zoom=2, stability=2, range=1, reload=1)
CASH_STEPS = [1, 2, 3.5, 5.5]
DIAMOND_STEPS = [1, 2, 3, 5]


def cash(attribute, g):
    return [int(round(BASE_CASH[attribute] * g["tier"] * s / 10.0)) * 10 for s in CASH_STEPS]


def diamonds(attribute, g):
    return [max(1, int(round(BASE_DIAMONDS[attribute] * g["tier"] * s))) for s in DIAMOND_STEPS]


def zoom_fields_of_view(zoom):
    """The gun's zoom levels as fields of view, widest first; the narrowest is 60 degrees over the zoom."""
    narrowest = round(60.0 / zoom, 1)
    middle = [30] if zoom <= 4 else [25]
    if zoom >= 10:
        middle = [25, 12]
    return [60] + [m for m in middle if m > narrowest] + [narrowest]


def catalogue_entry(g):
    """One gun of the catalogue, its keys in the catalogue entry's field order."""
    z, s = g["zoom"], g["stability"]
    return {
        "n": True,
        "Damage": g["damage"],
        "Damageupgrdes": [g["damage"] + g["damage_step"] * (i + 1) for i in range(4)],
        "DamageUpgradeprice": cash("damage", g),
        "DamageUpgradeDiamond": diamonds("damage", g),
        "clipsize": g["clip"],
        "clipsizeupgrdes": g["clips"],
        "ClipSizeUpgradeprice": cash("clip", g),
        "ClipSizeUpgradeDiamond": diamonds("clip", g),
        "AmmoPack": g["spare"],
        "AmmoPackupgrdes": g["spares"],
        "AmmoPackUpgradeprice": cash("ammo", g),
        "AmmoPackUpgradeDiamond": diamonds("ammo", g),
        "zoomLenth": z,
        # Entry i is the zoom shown at level i.
        "ZoomLengthValues": [z + i * max(1, z // 3) for i in range(4)],
        "ZoomUpgradeprice": cash("zoom", g),
        "ZoomUpgradeDiamond": diamonds("zoom", g),
        "Stability": s,
        # Entry i is the stability shown at level i, up to the fourth upgrade.
        "Stabilityupgrdes": [min(100, s + 5 * i) for i in range(5)],
        "StabilityUpgradeprice": cash("stability", g),
        "StabilityUpgradeDiamond": diamonds("stability", g),
        "Range": g["range"],
        "Rangeupgrdes": [g["range"] + 50 * (i + 1) for i in range(4)],
        "RangeUpgradeprice": cash("range", g),
        "RangeUpgradeDiamond": diamonds("range", g),
        "Reloadtime": g["reload"],
        "Reloadtimeupgrdes": [g["reload"] - 2 * (i + 1) for i in range(4)],
        "ReloadtimeUpgradeprice": cash("reload", g),
        "ReloadtimeUpgradeDiamond": diamonds("reload", g),
    }


def bullet_prefab(i, g):
    """The round, and behind it the trail of air it churns, as seen through the scope: a thin pale streak
    about half a frame of flight long, so that the path reads from the rifle to the point it strikes."""
    trail = round(g["speed"] / 120, 1)
    return {"object": {
        "name": f"Bullet{i}", "id": "bullet",
        "components": [
            # Muzzle velocity in m/s and the G7 ballistic coefficient in lb/in² of a match rifle bullet. The
            # trail grows to its length as the bullet leaves the muzzle.
            {"type": "Bullet", "fields": {"Damage": g["damage"], "HitForce": 60 + 10 * i,
                                          "muzzleVelocity": g["speed"], "ballisticCoefficient": g["bc"],
                                          "looks": {"ref": "bullet", "path": "Looks"},
                                          "trail": {"ref": "bullet", "path": "Looks/Trail", "component": "Transform"},
                                          "trailLength": trail}},
        ],
        "children": [{"name": "Looks", "active": False, "children": [
            {"name": "Round", "transform": {"scale": [0.03, 0.03, 0.03]},
             "components": [{"type": "MeshRenderer", "fields": {"mesh": "sphere", "color": "#E0C060"}}]},
            {"name": "Trail", "transform": {"position": [0, 0, -trail / 2], "scale": [0.03, 0.03, trail]},
             "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": "#D8DCE0"}}]},
        ]}],
    }}


def bolt_poses(travel):
    """The bolt worked after a shot, as the gun's bolt progress runs from 0 to 1: the handle lifted (turned up
    about the bore), the bolt drawn back to throw the case, pushed home and the handle turned down."""
    return [{"at": 0, "offset": [0, 0, 0], "rotation": [0, 0, 0]},
            {"at": 0.12, "offset": [0, 0, 0], "rotation": [0, 0, 60]},
            {"at": 0.4, "offset": [0, 0, -travel], "rotation": [0, 0, 60]},
            {"at": 0.66, "offset": [0, 0, 0], "rotation": [0, 0, 60]},
            {"at": 0.8, "offset": [0, 0, 0], "rotation": [0, 0, 0]}]


def rifle_parts(i, color="#FFFFFF"):
    """The rifle's mesh (tools/make_rifles.py) as objects: the rest of the rifle on the object itself (its
    MeshRenderer), and a child per part at its place, drawing that node of the file."""
    layout = make_rifles.parts(i)
    body = {"type": "MeshRenderer", "fields": {"mesh": f"rifle{i}#Rifle", "color": color}}
    children = [{"name": name, "transform": {"position": make_rifles.engine_position(layout[name])},
                 "components": [{"type": "MeshRenderer", "fields": {"mesh": f"rifle{i}#{name}", "color": color}}]}
                for name in make_rifles.PART_NAMES]
    return body, children


def gun_prefab(i, g):
    body, parts = rifle_parts(i)
    muzzle = make_rifles.parts(i)["muzzle"]
    return {"object": {
        "name": f"Gun{i}", "id": "gun",
        "components": [
            {"type": "Gun", "fields": {
                "bullet": {"prefab": f"Bullet{i}"},
                "muzzle": {"ref": "gun", "path": "Muzzle", "component": "Transform"},
                "fireInterval": g["interval"], "magazineCapacity": g["clip"], "ammoInMagazine": g["clip"],
                "spareAmmo": g["spare"], "reloadTime": 1.5, "zoomLevels": zoom_fields_of_view(g["zoom"]),
                # Steadiness in the scope, 0 to 1: the steadier the rifle, the less the breath sways it.
                "stability": round(g["stability"] / 100, 2),
                # At this many metres, in still air, the bullet strikes the reticle's centre.
                "zeroDistance": 100, "shotSound": f"shot_rifle{i}",
                "boltMotion": {"ref": "gun", "component": "PartMotion"}}},
            # The rifle's own mesh, modelled in metres, held low and to the right.
            body,
            {"type": "PartMotion", "fields": {"part": {"ref": "gun", "path": "Bolt", "component": "Transform"},
                                              "poses": bolt_poses(make_rifles.parts(i)["bolt_travel"])}},
            {"type": "AudioSource", "fields": {"playOnAwake": False}},
        ],
        "transform": {"position": [0.19, -0.25, 0.55]},
        "children": parts + [{"name": "Muzzle", "transform": {"position": [0, 0, muzzle]}}],
    }}


def asset_prefab():
    return {"object": {
        "name": "HR_PlayerCars",
        "components": [{"type": "test", "fields": {
            "bullet": [{"prefab": f"Bullet{i}"} for i in range(len(GUNS))],
            "cars": [{"Gun": {"prefab": f"Gun{i}"}} for i in range(len(GUNS))],
        }}],
    }}


def write_json(path, data):
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def write_catalogue(path):
    """The catalogue document, one gun key per line and each table on one line."""
    lines = ["{", '  "Items": [']
    for k, g in enumerate(GUNS):
        entry = catalogue_entry(g)
        lines.append("    {")
        keys = list(entry)
        for j, key in enumerate(keys):
            comma = "," if j + 1 < len(keys) else ""
            lines.append(f'      "{key}": {json.dumps(entry[key])}{comma}')
        lines.append("    }" + ("," if k + 1 < len(GUNS) else ""))
    lines += ["  ]", "}"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="write data/ under this folder instead of the repository's (default: %(default)s)")
    root = parser.parse_args().root
    prefabs = os.path.join(root, "data/prefabs")
    for i, g in enumerate(GUNS):
        write_json(os.path.join(prefabs, f"Bullet{i}.json"), bullet_prefab(i, g))
        write_json(os.path.join(prefabs, f"Gun{i}.json"), gun_prefab(i, g))
    write_json(os.path.join(prefabs, "HR_PlayerCars.json"), asset_prefab())
    write_catalogue(os.path.join(root, "data/liveops/game/creature.json"))


if __name__ == "__main__":
    main()
