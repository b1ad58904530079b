#!/usr/bin/env python3
"""Writes the sources of the downloadable content under data/content/: one folder per bundle.

Three chapter environments (a harbour, an old town, a forest camp), each a bundle holding one asset, the
environment template prefabs/<Name>.json, with the glTF meshes it names (simple shapes made here: a crane, a
roof, a spire, a pine, a tent), and the bundle of scenes for the bundle scene screen (showcase). The CMake
target `content` packs each folder with quiverstone-bundle into data/liveops/dlc/<folder>.bundle.

Deterministic (a fixed seed, no downloads). Run it from anywhere; the output is committed.

Environments are placed at the mission's environment spot (the origin, the player looking along +Z). The
targets stand in a fan in front of the player, so the decoration keeps to the player's surroundings, the far
background and the far sides. Its standing parts (walls, containers, trunks, towers, rocks, tents, the quay)
are solid: they stop bullets and characters, and the chapter's navigation mesh, baked by the `content` target
(quiverstone-bake --placed) into <folder>/nav/, leaves them out. Roofs, crowns, spires, jibs and the covers
of the ground are looks only; the chapter stands on the mission's ground.
"""
import argparse
import base64
import json
import math
import os
import random
import shutil
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenery  # noqa: E402  the game's art (tools/make_art.py) and the colliders of its standing parts

REPOSITORY = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.join(REPOSITORY, "data", "content")


# [SECTION] meshes --------------------------------------------------------------------------------------------

def gltf(triangles, uv=None, picture=None):
    """A glTF 2.0 document of one mesh from (a, b, c) triangles, flat normals, its buffer embedded. With `uv` (a
    function of a corner and its face's normal) and `picture` (a picture of the bundle, "../textures/<name>.png" from the mesh's folder),
    its one material shows that picture."""
    positions, normals, uvs = [], [], []
    for a, b, c in triangles:
        u = [b[i] - a[i] for i in range(3)]
        v = [c[i] - a[i] for i in range(3)]
        n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
        length = math.sqrt(sum(x * x for x in n)) or 1.0
        n = [x / length for x in n]
        for p in (a, b, c):
            positions.append(p)
            normals.append(n)
            if uv:
                uvs.append(uv(p, n))
    count = len(positions)
    pos_bytes = b"".join(struct.pack("<3f", *p) for p in positions)
    nrm_bytes = b"".join(struct.pack("<3f", *n) for n in normals)
    idx_bytes = b"".join(struct.pack("<H", i) for i in range(count))
    idx_bytes += b"\0" * ((4 - len(idx_bytes) % 4) % 4)
    uv_bytes = b"".join(struct.pack("<2f", *t) for t in uvs)
    data = pos_bytes + nrm_bytes + idx_bytes + uv_bytes
    lo = [min(p[i] for p in positions) for i in range(3)]
    hi = [max(p[i] for p in positions) for i in range(3)]
    doc = {
        "asset": {"version": "2.0", "generator": "tools/make_content.py"},
        "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1}, "indices": 2}]}],
        "buffers": [{"byteLength": len(data),
                     "uri": "data:application/octet-stream;base64," + base64.b64encode(data).decode()}],
        "bufferViews": [
            {"buffer": 0, "byteOffset": 0, "byteLength": len(pos_bytes), "target": 34962},
            {"buffer": 0, "byteOffset": len(pos_bytes), "byteLength": len(nrm_bytes), "target": 34962},
            {"buffer": 0, "byteOffset": len(pos_bytes) + len(nrm_bytes), "byteLength": count * 2, "target": 34963}],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": count, "type": "VEC3", "min": lo, "max": hi},
            {"bufferView": 1, "componentType": 5126, "count": count, "type": "VEC3"},
            {"bufferView": 2, "componentType": 5123, "count": count, "type": "SCALAR"}],
    }
    if uv:
        doc["bufferViews"].append({"buffer": 0, "byteOffset": len(data) - len(uv_bytes), "byteLength": len(uv_bytes),
                                   "target": 34962})
        doc["accessors"].append({"bufferView": 3, "componentType": 5126, "count": count, "type": "VEC2"})
        primitive = doc["meshes"][0]["primitives"][0]
        primitive["attributes"]["TEXCOORD_0"] = 3
        primitive["material"] = 0
        doc["materials"] = [{"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}, "metallicFactor": 0.0}}]
        doc["textures"] = [{"source": 0}]
        doc["images"] = [{"uri": picture}]
    return doc


def png(width, height, grey):
    """A PNG of grey levels, `grey(x, y)` from 0 to 255."""
    rows = b"".join(b"\0" + bytes(grey(x, y) for x in range(width)) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def corrugated(x, y):
    """Container steel: light ridges and dark grooves across, a darker rim at top and bottom."""
    level = 205 + int(45 * math.cos(2 * math.pi * x / 6))
    return level - 60 if y < 3 or y > 60 else level


def box_uv(p, n):
    """Texture coordinates of a unit box's corner: each face shows the whole picture."""
    if abs(n[0]) > 0.5:
        return (p[2] + 0.5, 0.5 - p[1])
    if abs(n[2]) > 0.5:
        return (p[0] + 0.5, 0.5 - p[1])
    return (p[0] + 0.5, p[2] + 0.5)


def quad(a, b, c, d):
    return [(a, b, c), (a, c, d)]


def prism(width, height, depth):
    """A roof or tent: a triangular prism along Z, ridge on top, base at y = 0."""
    w, h, d = width / 2, height, depth / 2
    l0, r0, t0 = (-w, 0, -d), (w, 0, -d), (0, h, -d)
    l1, r1, t1 = (-w, 0, d), (w, 0, d), (0, h, d)
    # In glTF's right-handed frame the loader mirrors Z; faces are wound for outward normals there.
    return [(l0, t0, r0), (l1, r1, t1)] + quad(l0, l1, t1, t0) + quad(r0, t0, t1, r1) + quad(l0, r0, r1, l1)


def cone(radius, height, segments=10):
    """A pine's crown or a spire: a cone with its base at y = 0."""
    tris = []
    for i in range(segments):
        a0 = 2 * math.pi * i / segments
        a1 = 2 * math.pi * (i + 1) / segments
        p0 = (radius * math.cos(a0), 0, radius * math.sin(a0))
        p1 = (radius * math.cos(a1), 0, radius * math.sin(a1))
        tris.append((p0, (0, height, 0), p1))
        tris.append((p0, p1, (0, 0, 0)))
    return [tuple(tuple(round(x, 5) for x in p) for p in t) for t in tris]


def box(cx, cy, cz, sx, sy, sz):
    x0, x1, y0, y1, z0, z1 = cx - sx / 2, cx + sx / 2, cy - sy / 2, cy + sy / 2, cz - sz / 2, cz + sz / 2
    return (quad((x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)) +
            quad((x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (x1, y1, z0)) +
            quad((x0, y0, z0), (x0, y1, z0), (x1, y1, z0), (x1, y0, z0)) +
            quad((x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)) +
            quad((x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (x0, y1, z0)) +
            quad((x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)))


def crane():
    """A harbour crane: a tower, a jib reaching forward and a counterweight."""
    return (box(0, 9, 0, 1.2, 18, 1.2) + box(0, 18.5, 5, 1, 1, 16) + box(0, 17.5, -4, 2.5, 2.5, 2.5) +
            box(0, 12, 12.5, 0.15, 12, 0.15))


# [SECTION] objects -------------------------------------------------------------------------------------------

def piece(name, mesh, color, pos, scale=(1, 1, 1), rot=(0, 0, 0)):
    obj = {"name": name, "transform": {"position": [round(v, 2) for v in pos]},
           "components": [{"type": "MeshRenderer", "fields": {"mesh": mesh, "color": color}}]}
    if tuple(scale) != (1, 1, 1):
        obj["transform"]["scale"] = [round(v, 2) for v in scale]
    if tuple(rot) != (0, 0, 0):
        obj["transform"]["rotation"] = [round(v, 1) for v in rot]
    return obj


def solid(obj, collider=None):
    """The object with a collider: by default a box that fills the unit shape its mesh is scaled from."""
    obj["components"].append(collider or {"type": "BoxCollider"})
    return obj


def art(name, mesh, pos, yaw=0.0, scale=1.0):
    """A prop of the game's own art (data/meshes/, tools/make_art.py) with the colliders of its standing parts."""
    obj = piece(name, mesh, None, pos, (scale, scale, scale), (0, yaw, 0))
    del obj["components"][0]["fields"]["color"]
    obj["components"] += [scenery.json_copy(c) for c in scenery.SOLIDS.get(mesh, [])]
    return obj


def group(name, children, pos=(0, 0, 0)):
    return {"name": name, "transform": {"position": list(pos)}, "children": children}


def sides(rng, count, make):
    """Spots away from the targets' fan (within about 30 degrees of straight ahead up to 300 m): beside the
    player, far beside the fan, and behind the farthest targets."""
    spots = []
    for i in range(count):
        zone = i % 3
        if zone == 0:
            angle, dist = rng.choice([-1, 1]) * rng.uniform(40, 75), rng.uniform(30, 120)
        elif zone == 1:
            angle, dist = rng.choice([-1, 1]) * rng.uniform(32, 60), rng.uniform(130, 320)
        else:
            angle, dist = rng.uniform(-40, 40), rng.uniform(330, 420)
        x, z = dist * math.sin(math.radians(angle)), dist * math.cos(math.radians(angle))
        spots.append(make(i, x, z))
    return spots


def harbour(rng):
    objs = [art("Terrain", "terrain_harbour", (0, 0, 0)),
            art("Water", "water", (0, 0.03, 560)),
            piece("Harbour basin", "plane", "#1F4E79", (0, 0.03, 520), (110, 1, 16)),
            solid(piece("Quay", "box", "#8C8C84", (0, 0.4, 432), (900, 0.8, 16))),
            solid(piece("Lighthouse", "capsule", "#E8E4DA", (230, 18, 470), (8, 18, 8)), {"type": "CapsuleCollider"}),
            piece("LighthouseLamp", "sphere", "#FFD45A", (230, 38, 470), (6, 6, 6)),
            # Low enough (a step of 0.35 m) for characters to walk up onto.
            solid(piece("Pier", "box", "#6B4F32", (-60, 0.18, 20), (8, 0.35, 60)))]
    tower = {"type": "BoxCollider", "fields": {"center": [0, 9, 0], "size": [1.2, 18, 1.2]}}
    for i, x in enumerate((-260, -150, 150, 280)):
        objs.append(solid(piece(f"Crane{i + 1}", "harbour-crane", "#D9822B", (x, 0, 440), (2.5, 2.5, 2.5), (0, 180, 0)),
                          tower))
    colors = ["#B03A2E", "#1F618D", "#1E8449", "#B7950B", "#7D3C98"]
    objs += sides(rng, 18, lambda i, x, z: solid(piece(f"Container{i + 1}", "harbour-container", colors[i % len(colors)],
                                                       (x, 2.6, z), (12, 5.2, 5), (0, rng.choice([0, 90]), 0))))
    objs += [solid(piece(f"Bollard{i + 1}", "capsule", "#222222", (x, 1, 424), (1, 1, 1)), {"type": "CapsuleCollider"})
             for i, x in enumerate(range(-300, 301, 40))]
    # The waterfront: warehouses and brick houses along the quay, lamps on it, boats moored beyond it.
    front = ["warehouse", "house_brick", "warehouse", "house_blue"]
    objs += [art(f"Waterfront{i + 1}", front[i % len(front)], (x, 0, 395 - 12 * (i % 2)), 180 + rng.uniform(-6, 6))
             for i, x in enumerate(range(-330, 331, 60)) if abs(x) > 40]
    objs += [art(f"QuayLamp{i + 1}", "lamp_post", (x, 0.8, 428)) for i, x in enumerate(range(-280, 281, 40))]
    objs += [art(f"Boat{i + 1}", "boat", (x, 0, 455 + rng.uniform(0, 30)), rng.uniform(70, 110))
             for i, x in enumerate((-240, -170, -90, 60, 130, 210))]
    objs += sides(rng, 15, lambda i, x, z: art(f"Stack{i + 1}", ["crate", "truck", "car_red", "fence", "lamp_post"][i % 5],
                                               (x, 0, z), rng.uniform(0, 360)))
    return group("Harbour", objs)


def oldtown(rng):
    objs = [art("Terrain", "terrain_city_rooftops", (0, 0, 0)),
            piece("Plaza", "plane", "#B3A893", (0, 0.02, 20), (8, 1, 6)),
            solid(piece("ChurchTower", "box", "#CFC4A8", (-60, 20, 420), (16, 40, 16))),
            piece("ChurchSpire", "oldtown-spire", "#4A4F57", (-60, 40, 420), (2, 2, 2)),
            solid(piece("Fountain", "sphere", "#7FB3D5", (-30, 0.6, 10), (3, 1.2, 3)))]
    houses = ["house_plaster", "house_ochre", "house_brick", "house_white", "house_blue"]

    def house(i, x, z):
        # The old houses face the square, larger far off where they make the town's skyline.
        far = math.hypot(x, z) > 150
        yaw = math.degrees(math.atan2(-x, -z)) + rng.uniform(-10, 10)
        return art(f"House{i + 1}", houses[i % len(houses)], (round(x, 2), 0, round(z, 2)), yaw,
                   round(rng.uniform(1.4, 1.9), 2) if far else 1.0)
    objs += sides(rng, 36, house)
    street = ["car_white", "car_red", "lamp_post", "tree_broad", "wall_stone"]
    objs += sides(rng, 20, lambda i, x, z: art(f"Street{i + 1}", street[i % len(street)], (x, 0, z), rng.uniform(0, 360)))
    return group("OldTown", objs)


def forestcamp(rng):
    objs = [art("Terrain", "terrain_forest", (0, 0, 0)),
            piece("Clearing", "plane", "#6E5B3A", (0, 0.02, 5), (6, 1, 5)),
            solid(piece("Campfire", "sphere", "#E8641B", (-22, 0.4, 22), (1.2, 0.8, 1.2))),
            solid(piece("Log1", "capsule", "#5B3A1E", (-24, 0.3, 20), (0.4, 1.2, 0.4), (0, 0, 90)),
                  {"type": "CapsuleCollider"}),
            solid(piece("Log2", "capsule", "#5B3A1E", (-20, 0.3, 24), (0.4, 1.2, 0.4), (90, 0, 0)),
                  {"type": "CapsuleCollider"})]
    tent = {"type": "BoxCollider", "fields": {"center": [0, 1.2, 0], "size": [4, 2.4, 4]}}
    for i, (x, z) in enumerate(((-32, 20), (-28, 30), (30, 18), (26, 34))):
        objs.append(solid(piece(f"Tent{i + 1}", "forestcamp-tent", "#6F7A3A", (x, 0, z),
                                rot=(0, rng.uniform(-30, 30), 0)), tent))

    def tree(i, x, z):
        # Taller far off, where the forest closes the view.
        size = rng.uniform(1.6, 2.6) if math.hypot(x, z) > 150 else rng.uniform(0.9, 1.5)
        return art(f"Tree{i + 1}", "tree_broad" if i % 4 == 3 else "tree_pine", (round(x, 2), 0, round(z, 2)),
                   rng.uniform(0, 360), round(size, 2))
    objs += sides(rng, 90, tree)
    camp = ["cabin", "fence", "bush", "wall_stone", "truck", "crate"]
    objs += sides(rng, 18, lambda i, x, z: art(f"Camp{i + 1}", camp[i % len(camp)], (x, 0, z), rng.uniform(0, 360)))
    objs += sides(rng, 9, lambda i, x, z: solid(piece(f"Rock{i + 1}", "sphere", "#7B7D7D", (x, 0.6, z),
                                                      (rng.uniform(1.5, 4), 1.4, rng.uniform(1.5, 3)))))
    return group("ForestCamp", objs)


CHAPTERS = [
    ("harbour", "Harbour", harbour, {"harbour-crane": crane(),
                                     "harbour-container": (box(0, 0, 0, 1, 1, 1), box_uv,
                                                           "../textures/harbour-steel.png")}),
    ("oldtown", "OldTown", oldtown, {"oldtown-spire": cone(4.5, 12, 4)}),
    ("forestcamp", "ForestCamp", forestcamp, {"forestcamp-tent": prism(4, 2.4, 4)}),
]


# [SECTION] the bundle scenes ---------------------------------------------------------------------------------

def showcase_scene(title, place, sky, sun, back_scene="BundleScenes"):
    """A showcase of one place: a chapter's whole environment seen from where the player would stand, under a
    sky of its own, with its title and a way back."""
    canvas = {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"referenceResolution": [1280, 720]}}],
              "children": [
                  {"name": "Title", "components": [
                      {"type": "RectTransform", "fields": {"anchoredPosition": [0, 300], "sizeDelta": [800, 60]}},
                      {"type": "Text", "fields": {"text": title, "fontSize": 36, "color": "#FFFFFF"}}]},
                  {"name": "Back", "id": "back", "components": [
                      {"type": "RectTransform", "fields": {"anchoredPosition": [-540, 300], "sizeDelta": [160, 60]}},
                      {"type": "Image", "fields": {"color": "#335577"}},
                      {"type": "Button", "fields": {"onClick": [
                          {"target": {"ref": "loader"}, "operation": "Loadassetbundlessene", "argument": back_scene}]}},
                      {"type": "AssetBundlescene", "id": "loader"}],
                   "children": [{"name": "Label", "components": [
                       {"type": "RectTransform", "fields": {"sizeDelta": [160, 60]}},
                       {"type": "Text", "fields": {"text": "Back", "fontSize": 24, "color": "#FFFFFF"}}]}]}]}
    camera = {"name": "Camera", "transform": {"position": [0, 7, -30], "rotation": [4, 0, 0]},
              "components": [{"type": "Camera", "fields": {"fieldOfView": 55}}]}
    light = {"name": "Sun", "transform": {"rotation": sun["rotation"]},
             "components": [{"type": "Light", "fields": {"intensity": sun["intensity"]}}]}
    ground = piece("Ground", "plane", "#4F6B3A", (0, -0.02, 150), (120, 1, 120))
    look = {"name": "Sky", "components": [{"type": "SceneSky", "fields": {"material": sky}}]}
    return {"format": 1, "objects": [look, camera, light, ground, place, canvas]}


# The showcase scenes: each chapter at a time of day of its own (file name, title, chapter, sky, sun).
SHOWCASES = [
    ("HarbourAtDusk", "Harbour at dusk", "harbour",
     {"name": "dusk", "top": "#2B3A67", "horizon": "#F29E5C", "ambient": 0.3, "lightTint": "#FFB27A", "glow": 0.6,
      "haze": 1.1}, {"rotation": [8, -60, 0], "intensity": 0.9}),
    ("OldTownOnMarketDay", "Old town on market day", "oldtown",
     {"name": "day", "top": "#3A6FD8", "horizon": "#BFD8F2", "ambient": 0.45, "lightTint": "#FFF4E0", "haze": 0.9},
     {"rotation": [50, -30, 0], "intensity": 1.3}),
    ("ForestCampByNight", "Forest camp by night", "forestcamp",
     {"name": "night", "top": "#05070F", "horizon": "#1B2238", "ambient": 0.14, "lightTint": "#8AA4FF", "glow": 1.0,
      "scopeGain": 2.4, "haze": 1.2}, {"rotation": [40, 20, 0], "intensity": 0.5}),
]


def showcase():
    """The bundle scenes: the three chapters as showcases, with the meshes of their own that they name."""
    scenes, meshes = {}, {}
    chapters = {folder: (make, own) for folder, _, make, own in CHAPTERS}
    for file_name, title, folder, sky, sun in SHOWCASES:
        make, own = chapters[folder]
        scenes[f"scenes/{file_name}.json"] = showcase_scene(title, make(random.Random(folder)), sky, sun)
        meshes.update(own)
    return scenes, meshes


# [SECTION] output --------------------------------------------------------------------------------------------

def write_json(path, data, compact=False):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as f:
        if compact:
            json.dump(data, f, separators=(",", ":"))
        else:
            json.dump(data, f, indent=1)
        f.write("\n")


def main():
    global ROOT
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=REPOSITORY,
                        help="write data/content/ under this folder instead of the repository's (default: %(default)s)")
    ROOT = os.path.join(parser.parse_args().root, "data", "content")
    if os.path.isdir(ROOT):
        shutil.rmtree(ROOT)
    for folder, name, make, meshes in CHAPTERS:
        rng = random.Random(folder)
        base = os.path.join(ROOT, folder)
        write_json(os.path.join(base, "prefabs", name + ".json"), {"object": make(rng)})
        for mesh, shape in meshes.items():
            tris, uv, picture = shape if isinstance(shape, tuple) else (shape, None, None)
            write_json(os.path.join(base, "meshes", mesh + ".gltf"), gltf(tris, uv, picture), compact=True)
        write_json(os.path.join(base, "bundle.json"), {"name": folder, "assets": [f"prefabs/{name}.json"]})
    # The showcase shows the harbour's containers too: it carries their picture.
    pictures = {"harbour": {"harbour-steel": png(48, 64, corrugated)}, "showcase": {"harbour-steel": png(48, 64, corrugated)}}
    for folder, made in pictures.items():
        for picture, data in made.items():
            path = os.path.join(ROOT, folder, "textures", picture + ".png")
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    scenes, meshes = showcase()
    base = os.path.join(ROOT, "showcase")
    for path, scene in scenes.items():
        write_json(os.path.join(base, path), scene)
    for mesh, shape in meshes.items():
        tris, uv, picture = shape if isinstance(shape, tuple) else (shape, None, None)
        write_json(os.path.join(base, "meshes", mesh + ".gltf"), gltf(tris, uv, picture), compact=True)
    write_json(os.path.join(base, "bundle.json"), {"name": "showcase", "assets": []})


if __name__ == "__main__":
    main()
