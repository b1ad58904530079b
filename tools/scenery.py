"""The looks of the mission scene: the five settings the thirty levels are played in, each level's scenery
(terrain, roads, buildings, walls, vehicles, plants and the player's perch), the marker over targets and the light of the day and night skies.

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
                    water=True),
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

ORDER = ["desert_town", "harbour", "snowy_village", "city_rooftops", "forest"]


def setting_of(level):
    """Six levels per setting, in ORDER."""
    return ORDER[min((level - 1) // 6, len(ORDER) - 1)]


def _prop(name, mesh, x, z, yaw=0.0, y=0.0, scale=None):
    t = {"position": [round(x, 2), round(y, 2), round(z, 2)], "rotation": [0, round(yaw, 1), 0]}
    if scale:
        t["scale"] = scale
    return {"name": name, "transform": t, "components": [{"type": "MeshRenderer", "fields": {"mesh": mesh}}]}


def _people(children):
    """Where the level's characters stand, from whatever children the level holds."""
    spots = []
    for c in children:
        p = c.get("transform", {}).get("position")
        if p:
            spots.append((p[0], p[2]))
    return spots


def level_scenery(level, children, start):
    """The scenery object of a level: placed so that no prop stands between the player and the people of the
    level, and tall props only beyond them or off to the sides."""
    setting = SETTINGS[setting_of(level)]
    rng = random.Random(1000 + level)
    people = _people(children)
    far = max((math.hypot(x, z) for x, z in people), default=80.0)
    sx, sz = start[0], start[2]
    kids = [_prop("Terrain", "terrain_" + setting_of(level), 0, 0),
            _prop("Perch", setting["perch"], sx, sz)]
    if setting.get("water"):
        kids.append(_prop("Water", "water", 0, far + 140))
        kids.append(_prop("Pier", "pier", rng.uniform(-40, 40), far + 50, 0))

    def clear(x, z, radius):
        if math.hypot(x - sx, z - sz) < 14 + radius:
            return False
        return all(math.hypot(x - px, z - pz) > radius + 4 for px, pz in people)

    def in_sight(x, z):
        """Inside the wedge the player looks through to reach the people (with a margin)."""
        ang = math.degrees(math.atan2(x - sx, z - sz))
        return abs(ang) < 34 and math.hypot(x - sx, z - sz) < far + 12

    def place(meshes, count, radius, tall, near, spread, vary=False):
        n = 0
        for _ in range(count * 20):
            if n >= count:
                break
            ang = math.radians(rng.uniform(-spread, spread))
            dist = rng.uniform(near, far + 140)
            x, z = sx + dist * math.sin(ang), sz + dist * math.cos(ang)
            if not clear(x, z, radius) or (tall and in_sight(x, z)):
                continue
            mesh = rng.choice(meshes)
            # Buildings face the player's side, give or take.
            yaw = 180 + rng.uniform(-25, 25) if tall else rng.uniform(0, 360)
            size = round(rng.uniform(0.8, 1.5), 2) if vary else None
            kids.append(_prop(mesh.capitalize(), mesh, x, z, yaw, scale=[size] * 3 if size else None))
            n += 1

    place(setting["buildings"], 16, 9, True, 30, 75)
    place(setting["trees"], setting.get("tree_count", 22), 3, True, 20, 85, vary=True)
    place(setting["clutter"], 14, 3, False, 20, 60)
    return {"name": "Scenery", "children": kids}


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
    """A chevron over the head of a target: targets differ from civilians by more than their colour."""
    prefab["object"]["children"].append(
        {"name": "Marker", "transform": {"position": [0, 2.2, 0]},
         "components": [{"type": "MeshRenderer", "fields": {"mesh": "target_marker"}}]})
