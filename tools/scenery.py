"""The looks of the mission scene: the five settings the thirty levels are played in, each level's scenery
(terrain, roads, buildings, walls, vehicles, plants and the player's perch) with the colliders of its standing
parts, the marker over targets and the light of the day and night skies.

tools/make_mission_scene.py calls the `dress_*` and `level_scenery` functions below, one call per thing it
dresses; the meshes they name are made by tools/make_art.py. Pure Python (no numpy), seeded per level, so the
scene file comes out the same on every run.
"""
import math
import random

# Each setting: ground and road materials, hill height (m) and roads as (along "x" at z | along "z" at x, at,
# half width); its props and their weights; and the player's perch.
SETTINGS = {
    "desert_town": dict(ground="sand", road="dirt_road", hills=38, roads=[("x", 140, 4), ("z", -70, 4)],
                        buildings=["house_white", "house_ochre", "house_plaster"], trees=["bush"],
                        clutter=["crate", "wall_stone", "truck", "car_white"], perch="perch_rooftop"),
    "harbour": dict(ground="concrete", road="asphalt", hills=12, roads=[("x", 110, 5), ("z", 60, 5)],
                    buildings=["warehouse", "house_brick", "house_blue"], trees=["lamp_post"],
                    clutter=["crate", "crate", "truck", "boat", "car_red", "fence"], perch="perch_tower",
                    quay=120),
    "snowy_village": dict(ground="snow", road="dirt_road", hills=70, roads=[("z", -45, 3.5), ("x", 190, 3.5)],
                          buildings=["cabin", "house_blue", "cabin"], trees=["tree_pine_snow", "tree_pine_snow"],
                          clutter=["fence", "crate", "car_red"], perch="perch_hill", tree_count=50),
    "city_rooftops": dict(ground="asphalt", road="concrete", hills=0, roads=[("x", 120, 7), ("z", 80, 7)],
                          buildings=["tower_block", "house_brick", "tower_block", "house_ochre"],
                          trees=["lamp_post", "tree_broad"], clutter=["car_red", "car_white", "truck", "crate"],
                          perch="perch_rooftop"),
    "forest": dict(ground="grass", road="dirt_road", hills=55, roads=[("z", 55, 3), ("x", 230, 3)],
                   buildings=["cabin", "house_plaster"], trees=["tree_pine", "tree_broad", "tree_pine", "bush"],
                   clutter=["fence", "crate", "wall_stone", "truck"], perch="perch_tower", tree_count=120),
}

# What each setting scatters over its flat ground, drawn instanced (looks only): mesh, copies, colour, scale
# range, draw distance (m). Trees stand behind the player's perch, out of the way of the shot.
SCATTER = {
    "desert_town": [("grass_tuft", 2500, "#B8A26A", (0.8, 1.4), 35), ("rock_small", 500, "#C9B08A", (0.5, 1.6), 110),
                    ("litter", 150, "#FFFFFF", (0.8, 1.2), 60)],
    "harbour": [("litter", 1500, "#FFFFFF", (0.8, 1.3), 60), ("grass_tuft", 900, "#7C8B4A", (0.6, 1.0), 35),
                ("rock_small", 200, "#8E8E88", (0.4, 0.9), 110)],
    "snowy_village": [("grass_tuft", 2000, "#8F8462", (0.7, 1.2), 35), ("rock_small", 600, "#9A9CA0", (0.6, 1.8), 110)],
    "city_rooftops": [("litter", 3000, "#FFFFFF", (0.8, 1.3), 60), ("grass_tuft", 500, "#6F8242", (0.5, 0.9), 35)],
    "forest": [("grass_tuft", 9000, "#5D8A34", (0.8, 1.6), 35), ("rock_small", 500, "#A09F96", (0.5, 1.6), 110)],
}
# How far scattered copies bend in the level's wind (Scatter.sway): grass leans and sways, bushes and trees
# stir; rocks and litter stand still.
SWAY = {"grass_tuft": 1.0, "bush": 0.25, "tree_pine": 0.04, "tree_pine_snow": 0.04}
SCATTER_TREES = {"desert_town": ("bush", 40), "snowy_village": ("tree_pine_snow", 70), "forest": ("tree_pine", 90)}

ORDER = ["desert_town", "harbour", "snowy_village", "city_rooftops", "forest"]


def setting_of(level):
    """Six levels per setting, in ORDER."""
    return ORDER[min((level - 1) // 6, len(ORDER) - 1)]


# The surface kind (kit/shooting/Surface.h) of each ground material that is not earth.
GROUND_SURFACES = {"snow": "snow", "concrete": "stone", "asphalt": "stone"}


def ground_surface(level):
    """What a bullet striking the level's ground hits, for its impact's puff and sound: snow where the ground is
    snow, stone (as the walls are) where it is concrete or asphalt, earth elsewhere."""
    return GROUND_SURFACES.get(SETTINGS[setting_of(level)]["ground"], "earth")


def _box(center, size):
    return {"type": "BoxCollider", "fields": {"center": center, "size": size}}


def _trunk(radius, height):
    return {"type": "CapsuleCollider", "fields": {"center": [0, height / 2, 0], "radius": radius, "height": height}}


def _house(width, depth, floors, flat=False, floor_h=3.0):
    """A house's walls (tools/make_art.py `house`), with the parapet of a flat roof; the pitched roof is looks
    only."""
    height = floors * floor_h + (0.9 if flat else 0)
    return [_box([0, height / 2, 0], [width, height, depth])]


# The standing parts of the props, in the mesh's own frame (before the prop's scale), sized from the shapes
# tools/make_art.py makes: they stop bullets and the level's navigation mesh leaves them out. Roofs, crowns,
# bushes, the terrain (with the harbour's sea) and the pier are looks only.
SOLIDS = {
    "house_plaster": _house(8, 7, 2), "house_white": _house(7, 6, 1, flat=True), "house_blue": _house(9, 8, 2),
    "house_ochre": _house(10, 8, 3, flat=True), "house_brick": _house(9, 8, 3), "cabin": _house(7, 6, 1),
    "warehouse": [_box([0, 4, 0], [24, 8, 14])],
    "tower_block": [_box([0, 12, 0], [16, 24, 14])],
    "wall_stone": [_box([0, 1.18, 0], [6.1, 2.36, 0.6])],
    "fence": [_box([0, 0.6, 0.04], [6.1, 1.2, 0.2])],
    "crate": [_box([0, 0.5, 0], [1.04, 1, 1.04])],
    "car_red": [_box([0, 0.725, 0], [1.8, 1.45, 4.2])], "car_white": [_box([0, 0.725, 0], [1.8, 1.45, 4.2])],
    "truck": [_box([0, 1.55, -0.25], [2.4, 3.1, 7.1])],
    "boat": [_box([0, 1.4, 0], [3.05, 2.8, 9.05])],
    "tree_broad": [_trunk(0.25, 3.2)], "tree_pine": [_trunk(0.22, 2.0)], "tree_pine_snow": [_trunk(0.22, 2.0)],
    "lamp_post": [_trunk(0.1, 5.0)],
    # The perches: what the player stands on and what stands around the player, never where the player is.
    "perch_rooftop": [_box([0, 1.0, -1.5], [6, 2, 6]), _box([0, 2.35, 1.4], [6, 0.7, 0.3]),
                      _box([-3, 2.35, -1.5], [0.3, 0.7, 6]), _box([3, 2.35, -1.5], [0.3, 0.7, 6])],
    "perch_tower": [_box([0, 1.0, -1.0], [3.45, 2.0, 3.45]), _box([0, 2.45, 0.9], [3.8, 0.9, 0.1]),
                    _box([-1.9, 2.45, -1.0], [0.1, 0.9, 3.8]), _box([1.9, 2.45, -1.0], [0.1, 0.9, 3.8])],
    "perch_hill": [_box([0, 1.0, -2], [6, 2, 6]), _box([0, 2.15, 0.5], [3, 0.3, 0.4])],
}


def _height(mesh):
    """The top of a prop's standing parts (0 for looks only)."""
    return max((c["fields"]["center"][1] + (c["fields"]["size"][1] if c["type"] == "BoxCollider"
                                             else c["fields"]["height"]) / 2 for c in SOLIDS.get(mesh, [])),
               default=0.0)


def _reach(mesh):
    """How far a prop's standing parts reach from its centre, across the ground."""
    return max((math.hypot(abs(c["fields"]["center"][0]) + c["fields"]["size"][0] / 2,
                           abs(c["fields"]["center"][2]) + c["fields"]["size"][2] / 2)
                for c in SOLIDS.get(mesh, []) if c["type"] == "BoxCollider"), default=0.0)


def _prop(name, mesh, x, z, yaw=0.0, y=0.0, scale=None):
    t = {"position": [round(x, 2), round(y, 2), round(z, 2)], "rotation": [0, round(yaw, 1), 0]}
    if scale:
        t["scale"] = scale
    return {"name": name, "transform": t, "components": [{"type": "MeshRenderer", "fields": {"mesh": mesh}}]
            + [json_copy(c) for c in SOLIDS.get(mesh, [])]}


def json_copy(c):
    return {"type": c["type"], "fields": dict(c["fields"])}


def _people(children):
    """Where the level's characters stand, from whatever children the level holds."""
    spots = []
    for c in children:
        p = c.get("transform", {}).get("position")
        if p:
            spots.append((p[0], p[2]))
    return spots


def _segment_distance(x, z, a, b):
    ax, az = a
    bx, bz = b
    dx, dz = bx - ax, bz - az
    t = 0.0 if dx == dz == 0 else max(0.0, min(1.0, ((x - ax) * dx + (z - az) * dz) / (dx * dx + dz * dz)))
    return math.hypot(x - ax - t * dx, z - az - t * dz)


def _scatter(level, name, setting, sx, sz):
    """The level's scattered grass, rocks, litter (over the flat ground where people walk, off the roads and
    the sea) and trees (behind the perch)."""
    bands = [[0 if kind == "x" else 1, at, half + (3.5 if name == "city_rooftops" else 0.5)]
             for kind, at, half in setting["roads"]]
    if setting.get("quay"):
        bands.append([0, (setting["quay"] + 400) / 2, (400 - setting["quay"]) / 2 + 1])
    clear = [[sx, sz, 12]]
    out = []
    # The play area (300 x 400 m), and the lane of perches (90 x 200 m) five times as thick: the ground the
    # player sees nearest.
    for area, centre, size, thick in (("", 160, [300, 0, 400], 1), ("Near", -140, [90, 0, 200], 5)):
        for k, (mesh, count, color, (lo, hi), reach) in enumerate(SCATTER[name]):
            out.append({"name": f"Scatter{area}{k + 1}", "transform": {"position": [0, 0, centre]},
                        "components": [{"type": "Scatter", "fields": {
                            "mesh": mesh, "count": round(count * thick * size[0] * size[2] / 120000),
                            "seed": level * 10 + k + (5 if area else 0), "size": size, "minScale": lo, "maxScale": hi,
                            "color": color, "colorSpread": 0.2, "drawDistance": reach,
                            "sway": SWAY.get(mesh, 0),
                            "clearCircles": [[sx, sz, 3]] if area else clear, "clearBands": bands}}]})
    tree = SCATTER_TREES.get(name)
    z0, z1 = -240, sz - 12
    if tree and z1 - z0 > 20:
        out.append({"name": "ScatterTrees", "transform": {"position": [0, 0, round((z0 + z1) / 2, 2)]},
                    "components": [{"type": "Scatter", "fields": {
                        "mesh": tree[0], "count": round(tree[1] * (z1 - z0) / 180), "seed": level * 10 + 9,
                        "size": [88, 0, round(z1 - z0, 2)], "minScale": 0.8, "maxScale": 1.5, "color": "#FFFFFF",
                        "colorSpread": 0.15, "drawDistance": 700, "castShadows": True, "clearCircles": clear,
                        "sway": SWAY.get(tree[0], 0)}}]})
    return out


def level_scenery(level, children, start, goals=()):
    """The scenery object of a level and the player's perch: placed so that no prop stands between the player and the people of the
    level, nor on their ways (between spots of the level near each other: routes, and from every spot to each
    of `goals`, the places people run to), and tall props only beyond them or off to the sides. Its standing
    parts are solid; the level's navigation mesh (`MyScene.Level<n>.navmesh`) is baked with them."""
    setting = SETTINGS[setting_of(level)]
    rng = random.Random(1000 + level)
    people = _people(children)
    sx, sz = start[0], start[2]
    # Distances from the player: the people stand up to `far` away.
    far = max((math.hypot(x - sx, z - sz) for x, z in people), default=80.0)
    ways = [(a, b) for i, a in enumerate(people) for b in people[i + 1:] if math.dist(a, b) < 20]
    ways += [(a, (g[0], g[2])) for a in people for g in goals]
    kids = [_prop("Terrain", "terrain_" + setting_of(level), 0, 0)]
    quay = setting.get("quay")
    if quay:
        # The terrain's quay edge: the sea beyond it is part of the terrain; a pier reaches out from it.
        kids.append(_prop("Pier", "pier", rng.uniform(-40, 40), quay + 18, 0))

    def clear(x, z, radius):
        if math.hypot(x - sx, z - sz) < 14 + radius:
            return False
        if not all(math.hypot(x - px, z - pz) > radius + 4 for px, pz in people):
            return False
        return all(_segment_distance(x, z, a, b) > radius + 2 for a, b in ways)

    def in_sight(x, z):
        """Inside the wedge the player looks through to reach the people (with a margin)."""
        ang = math.degrees(math.atan2(x - sx, z - sz))
        return abs(ang) < 34 and math.hypot(x - sx, z - sz) < far + 12

    counts = {}

    def place(meshes, count, radius, tall, near, spread, vary=False):
        n = 0
        for _ in range(count * 20):
            if n >= count:
                break
            ang = math.radians(rng.uniform(-spread, spread))
            dist = rng.uniform(near, far + 140)
            x, z = sx + dist * math.sin(ang), sz + dist * math.cos(ang)
            mesh = rng.choice(meshes)
            size = round(rng.uniform(0.8, 1.5), 2) if vary else None
            reach = max(radius, _reach(mesh) * (size or 1))
            # Only what a shot clears (crates, fences) may stand in the player's view; nothing stands in the sea.
            if (quay and z > quay - reach) or not clear(x, z, reach) or ((tall or _height(mesh) > 1.3) and in_sight(x, z)):
                continue
            # Buildings face the player's side, give or take.
            yaw = 180 + rng.uniform(-25, 25) if tall else rng.uniform(0, 360)
            counts[mesh] = counts.get(mesh, 0) + 1
            kids.append(_prop(f"{mesh.capitalize()}{counts[mesh]}", mesh, x, z, yaw, scale=[size] * 3 if size else None))
            n += 1

    kids += _scatter(level, setting_of(level), setting, sx, sz)
    flags = level_flags(level, start, far, clear)
    place(setting["buildings"], 16, 9, True, 30, 75)
    place(setting["trees"], setting.get("tree_count", 22), 3, True, 20, 85, vary=True)
    place(setting["clutter"], 14, 3, False, 20, 60)
    scenery = {"name": "Scenery", "components": [{"type": "NavMeshModifier", "fields": {"ownMesh": f"Level{level}"}}],
               "children": kids}
    # The perch stays when a chapter takes the scenery's place; no one walks where it stands.
    perch = _prop("Perch", setting["perch"], sx, sz)
    perch["components"].append({"type": "NavMeshModifier", "fields": {"ignoreFromBuild": True}})
    return [scenery, perch] + flags


# The flags that show the wind, by setting: cloth colours of their stripes (the segments alternate).
FLAG_COLORS = {"desert_town": ("#D8452B", "#F2E6C8"), "harbour": ("#1F4E9C", "#F4F4F0"),
               "snowy_village": ("#C0262D", "#F4F4F0"), "city_rooftops": ("#E07A1F", "#F4F4F0"),
               "forest": ("#E0B020", "#2C5E2E")}
FLAG_SEGMENTS, FLAG_LENGTH, FLAG_HEIGHT, POLE = 5, 2.0, 1.2, 6.5


def flag_prefab():
    """A pole with a flag on top: the fly turns downwind and its chain of segments waves (WindFlag). Looks only:
    no collider, so a shot passes it and no one walks round it."""
    seg_len = FLAG_LENGTH / FLAG_SEGMENTS
    chain = None
    for i in reversed(range(FLAG_SEGMENTS)):
        seg = {"name": "Segment", "transform": {"position": [0, 0, 0 if i == 0 else seg_len]}, "children": [
            {"name": "Cloth", "transform": {"position": [0, -FLAG_HEIGHT / 2, seg_len / 2],
                                            "scale": [0.03, FLAG_HEIGHT, seg_len * 1.02]},
             "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": ("#D8452B", "#F2E6C8")[i % 2]}}]}]}
        if chain:
            seg["children"].append(chain)
        chain = seg
    return {"object": {"name": "Flag", "children": [
        {"name": "Pole", "transform": {"position": [0, POLE / 2, 0], "scale": [0.08, POLE, 0.08]},
         "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": "#BDBDB8"}}]},
        {"name": "Fly", "transform": {"position": [0, POLE - 0.1, 0]},
         "components": [{"type": "WindFlag"}], "children": [chain]}]}}


def _flag(name, x, z, colors):
    """An instance of the Flag prefab (data/prefabs/Flag.json) with its stripes in the setting's colours."""
    overrides = [{"object": "Fly/" + "Segment/" * (i + 1) + "Cloth", "component": "MeshRenderer",
                  "fields": {"color": colors[i % 2]}} for i in range(FLAG_SEGMENTS)]
    return {"name": name, "prefab": "Flag", "transform": {"position": [round(x, 2), 0, round(z, 2)]},
            "overrides": overrides}


def level_flags(level, start, far, clear):
    """Two or three flags where the player reads them: one beside the perch, others out beside the line of fire
    at the middle and the far end of the level, on ground nobody walks."""
    name = setting_of(level)
    sx, sz = start[0], start[2]
    out = []
    wanted = [(19, 38), (0.55 * far, 30), (far + 15, -30)]
    for k, (dist, ang) in enumerate(wanted):
        for step in range(12):
            a = math.radians(ang + (step * 3 if ang > 0 else -step * 3))
            x, z = sx + dist * math.sin(a), sz + dist * math.cos(a)
            if clear(x, z, 1.5):
                out.append(_flag(f"Flag{len(out) + 1}", x, z, FLAG_COLORS[name]))
                break
    return out


def dress_world(world):
    """The shared ground and nest keep their colliders; what is seen of them comes with each level's scenery."""
    for obj in world:
        if obj.get("name") in ("Ground", "Nest"):
            obj["components"] = [c for c in obj["components"] if c.get("type") != "MeshRenderer"]


def dress_skies(fields):
    """Day and night light: the sun's tint, the glow of lit windows and the scope's gain at night."""
    fields["SkyboxDay"].update({"lightTint": "#FFF4E0", "glow": 0.0, "scopeGain": 1.0, "haze": 0.9})
    fields["skyboxNight"].update({"lightTint": "#8AA4FF", "glow": 1.0, "scopeGain": 2.4, "haze": 1.2})


def mark_target(prefab):
    """A chevron over the head of a target: targets differ from civilians by more than their colour. It is drawn
    over the view facing the camera, outlined, and scaled with distance within bounds, so it reads by its shape
    against sky, snow or night alike."""
    prefab["object"]["children"].append(
        {"name": "Marker", "transform": {"position": [0, 2.05, 0]},
         "components": [{"type": "WorldMarker", "fields": {"size": 0.4, "minPixels": 14, "maxPixels": 40}}]})
