#!/usr/bin/env python3
"""Writes the mission scene data/scenes/MyScene.json and the character templates of data/prefabs/ (the guns' are
tools/make_guns.py's).

The mission scene holds all 30 levels: each level's container of targets, civilians, routes, escapes, mines and
props (inactive until played), the player's start, a short help text and the number of target kills that
completes it. Run it from the repository root after changing the plans below; the output is committed, and the
scene's navigation mesh is baked from it afterwards (docs/mission.md).

Sections: characters (the templates), gun templates, the shared map (`environment`), the levels (`PLANS` and
the feature functions), the screens.
"""
import argparse
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenery  # noqa: E402  the looks: settings, per-level scenery, target marker, skies (tools/scenery.py)
from make_character import VARIANTS, variant_name  # noqa: E402  the people's looks (tools/make_character.py)

LEVELS = 30

# The briefing of each level: the target's name, "he" or "she", where, and the story. {need} (or {Need} at the
# start of a sentence) is the number of target kills the level needs, {gunmen} the gunmen of a ring course,
# written as words. Places follow the level's setting (tools/scenery.py: six levels each in a desert town, a
# harbour, a snowy village, city rooftops and a forest). The sky follows the player's clock, so no story names
# a time of day.
BRIEFINGS = [
    ("Yusuf Darrow", "he", "Qasr Tamir, the caravan road",
     "Yusuf Darrow buys rifles in Qasr Tamir and walks the caravan road with one bodyguard, stopping at every "
     "corner to look around. {Need} shots, {need} targets: Darrow and the man who guards him. A water carrier "
     "comes and goes by the well; keep your aim off that path."),
    ("Amira Sayed", "she", "Qasr Tamir, the spice market",
     "Amira Sayed pays the bandits who raid the desert road, and she is in the spice market with her lieutenant. "
     "Neither keeps still: they drift between the stalls without a pattern. {Need} targets. One shopper is "
     "still about."),
    ("Tomas Vell", "he", "Qasr Tamir, the windmill terrace",
     "Tomas Vell's couriers carry his letters along the windmill terrace, pausing only a few seconds at each "
     "turn. Take out all {need} of them before the letters leave town. Two townsfolk walk the terrace as well."),
    ("Rhea Castell", "she", "Qasr Tamir, the old barracks",
     "Rhea Castell holds the old barracks and sends out a fresh gunman whenever one falls. {Need} must go down "
     "before she runs out of them. They only show themselves once you are in position."),
    ("Idris Kane", "he", "Qasr Tamir, the north gate",
     "Idris Kane keeps a lookout wandering the square and a runner waiting by the north gate. The runner stands "
     "still for a while, then makes for the escape, and sprints the moment you fire. {Need} targets: the runner "
     "and the lookout."),
    ("Selma Ruiz", "she", "Qasr Tamir, the date groves",
     "Selma Ruiz is smuggling {need} fighters out through the date groves, one at a time. Each walks a route "
     "through the trees and bolts for the far road once shooting starts. None may reach it."),
    ("Anton Greaves", "he", "Port Halvard, the fish quay",
     "Anton Greaves has sent {need} couriers down the fish quay, walking straight for the boats beyond the "
     "windmills. They do not stop and they do not turn back. All must fall before they reach the water."),
    ("Nadia Brook", "she", "Port Halvard, the container yard",
     "Nadia Brook's crew has mined the container yard and roams between the charges: four of them on the ground. "
     "{Need} confirmed kills end it. A crew member who steps on a mine is gone, but that counts as no kill."),
    ("Corin Mast", "he", "Port Halvard, the rope walk",
     "Corin Mast has a runner ready to vault the hurdles of the rope walk to the slipway, and two guards "
     "patrolling behind. {Need} targets: the runner and both guards. Three dockers are at work nearby."),
    ("Ruben Kask", "he", "Port Halvard, above the harbour",
     "Our courier drone must fly twelve rings above the harbour, and Ruben Kask has posted {gunmen} gunmen under "
     "its course. The drone holds still when they open fire; take each one out and it flies on. His lookout by "
     "the sheds runs for the escape once you shoot, so stop that one too."),
    ("Lotte Harmsen", "she", "Port Halvard, the customs shed",
     "Lotte Harmsen's {need} guards walk the customs shed with two prisoners in tow. Drop both guards. The "
     "prisoners will try to slip away once shooting starts, and none of them may reach the boats."),
    ("Piet Olsen", "he", "Port Halvard, the sea wall",
     "Piet Olsen's {need} guards walk the sea wall without a break, one of them backwards to watch the road. "
     "Take out all of them. Three fishermen mend their nets below the wall."),
    ("Greta Lind", "she", "Kaltbrunn, the frozen square",
     "Greta Lind meets two of her fighters in the frozen square of Kaltbrunn, among four villagers. At the first "
     "shot she runs for the pick-up truck at the edge of the village. {Need} targets: Lind and both fighters."),
    ("Oskar Brandt", "he", "Kaltbrunn, the sawmill lane",
     "Oskar Brandt sends his men down the sawmill lane in pairs, {need} in all, mixed in with villagers on their "
     "way to the mill. Each one runs for the far gate once shooting starts. Mind the passers-by."),
    ("Vera Koss", "she", "Kaltbrunn, the ice fields",
     "Vera Koss keeps a camp on the ice fields and sends out new sentries as fast as you drop them. {Need} kills "
     "end it. She has laid two mines, and a sentry lost to a mine is no kill."),
    ("Henrik Aas", "he", "Kaltbrunn, the ski jump",
     "Henrik Aas has two runners ready to vault the fences below the ski jump, and a third man walking straight "
     "for the escape. {Need} targets, all heading the same way."),
    ("Ilse Maren", "she", "Kaltbrunn, the church walls",
     "Ilse Maren's patrol of three circles the church while two of her guards walk the church walls. {Need} "
     "targets in all, and five villagers walk among them."),
    ("Jonas Frey", "he", "Kaltbrunn, the lower bridge",
     "Jonas Frey and three of his men wait calmly by the lower bridge for a truck. At the first shot all {need} "
     "run for the pick-up point. None may get there."),
    ("Clara Voss", "she", "Marbury, the rail terminus",
     "Clara Voss and her deputy are moving three prisoners through the rail terminus. {Need} targets: Voss and the "
     "deputy. When the shooting starts everyone runs, and no prisoner may get away."),
    ("Dario Pell", "he", "Marbury, below the tower blocks",
     "Dario Pell has {gunmen} gunmen in the streets below the tower blocks, waiting for our courier drone to fly "
     "its twelve rings. Any of them with the drone in range stops it cold and shoots. Clear all of them and the "
     "drone gets through."),
    ("Mira Sokol", "she", "Marbury, the car park",
     "Mira Sokol's five gunmen roam the car park among shoppers, and a mine lies between the cars. {Need} kills "
     "are enough to break up her crew."),
    ("Felix Arden", "he", "Marbury, the market arcade",
     "Felix Arden feeds {need} men through the market arcade, two at a time, each one making for the exit once "
     "the shooting starts. The arcade is full of shoppers."),
    ("Sanne Ruud", "she", "Marbury, the depot yard",
     "Sanne Ruud holds the depot yard and calls up more guns as soon as you are in place. {Need} kills end it. "
     "Two prisoners are kept in the yard; do not let them be driven off."),
    ("Viktor Hale", "he", "Marbury, the overpass",
     "Viktor Hale's three couriers walk the overpass straight for the escape, while two of his guards pace beside "
     "them. {Need} targets, and the couriers never stop."),
    ("Katya Renn", "she", "Elder Hollow, the logging camp",
     "Katya Renn's four sentries patrol the logging camp, and two of her messengers wait for a pick-up truck. The "
     "messengers break for the truck at the first shot, but they start far from it. {Need} targets among six "
     "woodcutters."),
    ("Bram Tolle", "he", "Elder Hollow, the forest track",
     "Bram Tolle has {need} runners ready to vault the fallen logs on the forest track. Hikers pass along the "
     "track all the while; only the runners are yours."),
    ("Hanna Strid", "she", "Elder Hollow, the hunting lodge",
     "Hanna Strid moves {need} fighters past the hunting lodge, two at a time, each one bolting for the far "
     "gate when the shooting starts. Six people from the village are out on the same paths."),
    ("Lukas Benn", "he", "Elder Hollow, the river ford",
     "Lukas Benn and two of his men guard a prisoner at the river ford. At the first shot they all run for the "
     "pick-up truck. {Need} targets, and the prisoner may not reach the truck either."),
    ("Ada Quist", "she", "Elder Hollow, the quarry",
     "Ada Quist's people hold the quarry: five roam its floor between two mines and two guards walk the rim. "
     "{Need} kills end it, and eight quarry workers are still about."),
    ("Emil Sarr", "he", "Elder Hollow, the dam",
     "Emil Sarr is at the dam with all he has left: three patrols, two couriers walking for the escape and two "
     "fighters who will flee. {Need} targets, eight workers, one last job."),
]

NUMBER_WORDS = ["no", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven",
                "twelve"]


def briefing(n, need):
    """Level n's target name, location and story, its counts written in."""
    name, _, place, story = BRIEFINGS[n - 1]
    rings = PLANS[n - 1].get("rings")
    words = {"need": NUMBER_WORDS[need], "Need": NUMBER_WORDS[need].capitalize(),
             "gunmen": NUMBER_WORDS[rings[0]] if rings else ""}
    return name, place, story.format(**words)


def ref(id_, component=None, path=None):
    r = {"ref": id_}
    if path:
        r["path"] = path
    if component:
        r["component"] = component
    return r


# ---------------------------------------------------------------------------------------------------------
# Characters: the templates of data/prefabs/. Every character is 1.8 m tall with body-part colliders and their
# hit receivers below a root that carries its mover: a character controller (wandering targets) or a capsule
# (everyone else, for the trigger volumes). The root sits on the "Ignore Raycast" layer so that bullets and
# ground probes pass its capsule and strike the body parts.

IGNORE_RAYCAST = 2
OBSTACLE_LAYER = 8  # hurdles that the runners' probes see
CONTROLLER = "Human"  # data/animation/Human.json: Idle, Walk, Run on "Iswalk", "IsRun" and "hardleDetect"


def body_part(name, pos, suffix, mult, collider, joint):
    """A hit box pinned to a joint of the skinned body: it moves with the bone when the body is animated."""
    return {
        "name": name,
        "transform": {"position": pos},
        "components": [collider, {"type": "Hit_Body", "fields": {"Suffix": suffix, "DamageMult": mult}},
                       {"type": "FollowJoint", "fields": {"joint": joint}}],
    }


def body(mesh, skirt=False):
    """The body-part colliders on the bones of a skinned body (tools/make_character.py): one per bone that
    bends on its own, each fitted to the drawn part it covers, so that every box stays on it through every clip
    (the left limbs stand at -X in the game's frame). Civilians' coat tails and skirts hang from the hips to
    the knees: their hips box covers them."""
    box = lambda size: {"type": "BoxCollider", "fields": {"size": size}}
    hips = (body_part("Hips", [0, 0.74, 0], 4, 1.5, box([0.52, 0.54, 0.42]), "Hips") if skirt
            else body_part("Hips", [0, 0.91, 0], 4, 1.5, box([0.36, 0.16, 0.24]), "Hips"))
    parts = [
        body_part("Head", [0, 1.66, 0], 1, 3, {"type": "SphereCollider", "fields": {"radius": 0.14}}, "Head"),
        # Chest and neck: a rifle bullet there is lethal (the weakest rifle's 40 times 2.5 is a character's 100).
        body_part("Body", [0, 1.28, 0], 0, 2.5, box([0.4, 0.6, 0.26]), "Chest"),
        hips,
    ]
    for side, x in (("L", -1), ("R", 1)):
        parts += [
            body_part("Arm" + side, [0.2 * x, 1.29, 0], 2, 0.5, box([0.12, 0.36, 0.12]), "UpperArm" + side),
            body_part("Forearm" + side, [0.2 * x, 0.98, 0], 2, 0.5, box([0.1, 0.4, 0.1]), "LowerArm" + side),
            body_part("Leg" + side, [0.1 * x, 0.70, 0], 3, 0.6, box([0.16, 0.50, 0.16]), "UpperLeg" + side),
            body_part("Shin" + side, [0.1 * x, 0.255, 0], 3, 0.6, box([0.13, 0.49, 0.14]), "LowerLeg" + side),
        ]
    return parts + [{"name": "Look", "components": [{"type": "SkinnedMeshRenderer", "fields": {"mesh": mesh}}]}]


TARGET_LOOK = "characters/target"
CIVILIAN_OUTFITS = ["characters/civilian_coat", "characters/civilian_dress"]
PREFAB_LOOKS = {}  # prefab name → its outfit, filled by prefabs()


def dressed(lv, prefab, overrides):
    """The overrides of a character placed in level `lv`, with one of its outfit's looks (skin, clothing
    colours, hat, bag) on its body and on the body it leaves: the looks of an outfit take turns within a
    level from a start of the level's own, so people of one kind in a level differ."""
    overrides = list(overrides)
    base = PREFAB_LOOKS.get(prefab)
    for o in list(overrides):
        if o.get("object") == "Look" and o.get("component") == "SkinnedMeshRenderer":
            base = o["fields"]["mesh"]
            overrides.remove(o)
    if base is None:
        return overrides
    turn = lv.outfit_turns.get(base, (lv.n * 5 + len(base)) % VARIANTS)
    lv.outfit_turns[base] = turn + 1
    mesh = variant_name(base, turn % VARIANTS)
    return overrides + [{"object": path, "component": "SkinnedMeshRenderer", "fields": {"mesh": mesh}}
                        for path in ("Look", "DeadBody/Look")]


# A killed character's body stays where it fell until the mission ends (no mission lasts an hour).
BODY_STAYS = 3600


def dead_body(mesh):
    """The body a killed character leaves: its look playing the death clip, switched off inside the character
    until the death copies it out. It has no tag, no collider and no behaviour of the living: no one counts,
    aims at or escapes with it, and bullets pass it."""
    return {"name": "DeadBody", "id": "corpse", "active": False, "components": [
        {"type": "Animation", "fields": {"clips": [{"name": "Death", "source": "Death", "loop": False}],
                                          "clip": "Death"}}],
        "children": [{"name": "Look", "components": [{"type": "SkinnedMeshRenderer", "fields": {"mesh": mesh}}]}]}


def character(name, tag, mesh, movers, hp=100, score=10, children=()):
    """A character: its hit points, its movers (components of the root), its body, and the body it leaves."""
    PREFAB_LOOKS[name] = mesh
    return {"object": {
        "name": name, "id": "self", "tag": tag, "layer": IGNORE_RAYCAST,
        "components": [{"type": "DamageManager", "fields": {"hp": hp, "GiveScore": score, "deadbody": [ref("corpse")],
                                                             "DeadBodyLifeTime": BODY_STAYS}},
                       # characters move: the navigation mesh is baked without them
                       {"type": "NavMeshModifier", "fields": {"ignoreFromBuild": True}},
                       # the body parts stand as one in the physics world's pair search
                       {"type": "ColliderGroup"}]
        + movers + [{"type": "WoundReaction"}, {"type": "Footsteps"}],
        "children": body(mesh, skirt=tag != "Enemy") + list(children) + [dead_body(mesh)],
    }}


CAPSULE = {"type": "CapsuleCollider", "fields": {"radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]}}
ANIMATOR = {"type": "Animator", "id": "animator", "fields": {"controller": CONTROLLER}}


def agent(speed=3.5):
    return {"type": "NavMeshAgent", "enabled": False,
            "fields": {"speed": speed, "acceleration": 12, "angularSpeed": 360, "radius": 0.35, "height": 1.8}}


def fleeing(anim_speed=2.0):
    """A calm patrol until the first shot, then a flight through the navigation mesh to the run target."""
    return [
        ANIMATOR,
        {"type": "PatrolBehavior", "id": "patrol", "fields": {"animator": ref("animator")}},
        agent(),
        {"type": "NavController", "id": "nav", "enabled": False},
        {"type": "CivilianController", "fields": {
            "animator": ref("animator"), "AnimSpeed": anim_speed, "agent": ref("self", "NavMeshAgent"),
            "navController": ref("nav"), "patrolBehavior": ref("patrol")}},
    ]


def prefabs():
    """Every character template by prefab name."""
    wander = [
        {"type": "CharacterController", "fields": {"radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]}},
        {"type": "Animation", "fields": {"clips": [{"name": "Run", "source": "Run"}, {"name": "Idle", "source": "Idle"},
                                                    {"name": "Walk", "source": "Walk"},
                                                    {"name": "Death", "source": "Death", "loop": False}],
                                          "clip": "Idle"}},
        {"type": "Enemy", "fields": {"Speed": 3, "PatolDistance": 20}},
    ]
    patrol = [CAPSULE, ANIMATOR, {"type": "PatrolBehavior", "fields": {"animator": ref("animator")}}]
    runner = [CAPSULE, ANIMATOR, {"type": "idletorun", "fields": {"speed": 5, "walkspeed": 1.2}}]
    probe = {"type": "AnimController", "fields": {
        "animator": ref("animator"), "seePoint": ref("eye", "Transform"), "mask": 1 << OBSTACLE_LAYER}}
    eye = {"name": "SeePoint", "id": "eye", "transform": {"position": [0, 0.4, 0.3]}}
    mover = [CAPSULE, ANIMATOR, {"type": "movertoward", "fields": {"speed": 1.5}}]
    guard = [CAPSULE, {"type": "Rigidbody", "fields": {"isKinematic": True, "useGravity": False, "mass": 70}},
             {"type": "WalkHandle", "fields": {"isFarword": True}}]
    reported = lambda: [{"type": "BroadcastOnDestroy", "fields": {"operation": "ObjDestroyed", "argument": ""}}]
    return {
        "Target": character("Target", "Enemy", TARGET_LOOK, wander),
        "PatrolTarget": character("PatrolTarget", "Enemy", TARGET_LOOK, patrol),
        "FleeingTarget": character("FleeingTarget", "Enemy", TARGET_LOOK, [CAPSULE] + fleeing()),
        "Runner": character("Runner", "Enemy", TARGET_LOOK, runner),
        "HurdleRunner": character("HurdleRunner", "Enemy", TARGET_LOOK, runner + [probe], children=[eye]),
        "Mover": character("Mover", "Enemy", TARGET_LOOK, mover),
        "Guard": character("Guard", "Enemy", TARGET_LOOK, guard),
        "Walker": character("Walker", "Enemy", TARGET_LOOK, [CAPSULE] + fleeing() + reported()),
        "Civilian": character("Civilian", "civilian", CIVILIAN_OUTFITS[0], [CAPSULE] + fleeing()),
        "CivilianWalker": character("CivilianWalker", "civilian", CIVILIAN_OUTFITS[0], [CAPSULE] + fleeing() + reported()),
        "Prisoner": character("Prisoner", "prisoner", CIVILIAN_OUTFITS[1], [CAPSULE] + fleeing(2.2)),
        "Crater": {"object": {"name": "Crater", "components": [
            {"type": "MeshRenderer", "fields": {"mesh": "box", "color": "#202020"}}],
            "transform": {"scale": [2.5, 0.05, 2.5]}}},
    }


def gun_templates():
    """The five gun templates: the prefabs Gun0..Gun4 written by tools/make_guns.py. Their templates live for the
    whole run and are the ones the shop upgrades, so a mission copies the gun as the shop left it."""
    return [{"prefab": f"Gun{i}"} for i in range(5)]


# ---------------------------------------------------------------------------------------------------------
# The map shared by every level. The targets' wander square lies around the world origin (their destinations
# are drawn there); the player's nest moves back along -z as the levels grow harder. Buildings stand beside
# and behind the square so that the line of fire from the nests stays open; the refuges where civilians flee
# and the escape points lie behind it.

REFUGES = {"West": [-72, 0, 18], "East": [74, 0, 22], "North": [-20, 0, 95]}
ESCAPES = {"NorthEast": [48, 0, 70], "NorthWest": [-52, 0, 64], "FarNorth": [8, 0, 105]}
BUILDINGS = [  # name, position of the base centre, size
    ("Barn", [-48, 0, 22], [12, 7, 10]), ("Depot", [50, 0, 30], [14, 6, 9]), ("Hall", [0, 0, 60], [22, 9, 8]),
    ("Shed", [-30, 0, 45], [6, 4, 6]), ("Store", [28, 0, 48], [8, 5, 6]), ("Tower", [62, 0, -10], [5, 14, 5]),
    ("Mill", [-64, 0, -8], [6, 8, 6]), ("Gate", [-18, 0, 80], [10, 6, 4]),
]


def environment():
    """The ground and the buildings every level shares, with the refuges and the escape points."""
    solid = lambda name, pos, size, color: {
        "name": name, "transform": {"position": [pos[0], pos[1] + size[1] / 2, pos[2]]},
        "components": [{"type": "BoxCollider", "fields": {"size": size}},
                       {"type": "MeshRenderer", "fields": {"mesh": "box", "color": color}}],
        "children": []}
    # What the ground is made of changes with the level played (the mission sets its surface's kind).
    ground = {"name": "Ground", "id": "ground", "transform": {"position": [0, -0.5, 40]}, "components": [
        {"type": "BoxCollider", "fields": {"size": [700, 1, 700]}},
        {"type": "MeshRenderer", "fields": {"mesh": "box", "color": "#5E7F45"}},
        {"type": "Surface", "fields": {"kind": "earth"}}], "children": []}
    town = {"name": "Town", "children": [solid(n, p, s, "#8A7D6B") for n, p, s in BUILDINGS]}
    refuges = {"name": "Refuges", "children": [
        {"name": k, "id": f"refuge{k}", "transform": {"position": v}} for k, v in REFUGES.items()]}
    escapes = {"name": "EscapePoints", "children": [
        {"name": k, "id": f"escape{k}", "transform": {"position": v}} for k, v in ESCAPES.items()]}
    return [ground, town, refuges, escapes]


# ---------------------------------------------------------------------------------------------------------
# Levels. Each level is a plan (what moves in it and how hard) turned into objects by the feature functions
# below; difficulty grows with the level number: the nest moves back, targets get faster, civilians more
# numerous and closer to the targets, escapes nearer.

PLANS = [
    dict(patrol=2, patrol_wait=(8, 12), patrol_speed=1.0, civ=1, civ_wait=(10, 14)),             # 1
    dict(wander=2, wander_speed=1.5, wander_area=8, civ=1),                                       # 2
    dict(patrol=2, patrol_wait=(3, 5), patrol_speed=1.2, civ=2, spin=1),                          # 3
    dict(spawner=(3, 2, 3.0, True), civ=2, need=3),                                               # 4
    dict(runner=1, wander=1, wander_speed=1.6, civ=2),                                            # 5
    dict(generator=(3, 1), civ=2),                                                                # 6
    dict(mover=3, mover_speed=1.2, spin=2, civ=2),                                                # 7
    dict(wander=4, wander_speed=2.0, wander_area=14, mines=1, civ=2, need=3),                     # 8
    dict(runner=1, hurdles=True, patrol=2, civ=3),                                                # 9
    dict(rings=(3, 4.0, 20), flee=1, civ=2, need=0),                                              # 10
    dict(prisoner=2, patrol=2, patrol_speed=1.4, civ=3),                                          # 11
    dict(guard=4, backward=1, civ=3),                                                             # 12
    dict(wander=2, wander_speed=2.4, flee=1, drop=True, civ=4, near=True),                        # 13
    dict(generator=(4, 2), civgen=(4, 2), civ=2),                                                 # 14
    dict(spawner=(4, 3, 3.0, False), mines=2, civ=4, need=4),                                     # 15
    dict(runner=2, hurdles=True, mover=1, mover_speed=1.6, civ=4),                                # 16
    dict(patrol=3, patrol_speed=1.8, guard=2, backward=2, civ=5, near=True),                      # 17
    dict(flee=4, drop=True, civ=5),                                                               # 18
    dict(prisoner=3, flee=2, civ=4),                                                              # 19
    dict(rings=(4, 3.0, 16), spin=3, civ=5, need=0),                                              # 20
    dict(wander=5, wander_speed=3.0, wander_area=16, mines=1, civ=5, near=True, need=4),           # 21
    dict(generator=(4, 2), civ=5),                                                      # 22
    dict(spawner=(5, 3, 2.5, True), prisoner=2, civ=6, need=5),                                   # 23
    dict(mover=3, mover_speed=2.0, guard=2, spin=2, civ=6),                                       # 24
    dict(patrol=4, patrol_speed=2.2, flee=2, drop=True, flee_to="FarNorth", flee_speed=2.8, civ=6, near=True),  # 25
    dict(runner=3, runner_speed=3.0, hurdles=True, civgen=(5, 2), civ=4),                                           # 26
    dict(generator=(5, 2), civ=6, near=True),                                                     # 27
    dict(flee=3, prisoner=1, drop=True, flee_to="FarNorth", flee_speed=2.5, civ=6, near=True),    # 28
    dict(wander=5, wander_speed=3.5, wander_area=18, guard=2, mines=2, civ=8, near=True, need=6),  # 29
    dict(patrol=3, patrol_speed=2.0, mover=2, mover_speed=1.6, flee=2, flee_to="FarNorth", flee_speed=3.0,
         civ=8, near=True, spin=2),  # 30
]


def nest_of(n):
    """The player's start for level n: further back and a little to the side as n grows, facing the square."""
    d = 42 + 4.6 * (n - 1)
    x = [0, -10, 12][n % 3] * min(1, n / 10)
    h = 2 + (n % 4)
    yaw = math.degrees(math.atan2(-x, d))
    return [round(x, 2), h, round(-d, 2)], [0, round(yaw, 2), 0]


class Level:
    """The objects of one level under its container, with ids made unique in the scene by the level number."""

    def __init__(self, n, plan):
        self.n, self.plan = n, plan
        self.kids, self.templates, self.killable = [], [], 0
        self.counts = {}
        self.outfit_turns = {}  # outfit → how many of its people the level has dressed (see dressed())
        self.difficulty = (n - 1) / 29  # 0 on level 1, 1 on level 30

    def id(self, name):
        return f"l{self.n}_{name}"

    def name(self, kind):
        self.counts[kind] = self.counts.get(kind, 0) + 1
        return f"{kind}{self.counts[kind]}"

    def point(self, name, pos):
        self.kids.append({"name": name, "id": self.id(name), "transform": {"position": rounded(pos)}})
        return ref(self.id(name), "Transform")

    def route(self, label, points):
        return [self.point(f"{label}P{i}", p) for i, p in enumerate(points)]

    def add(self, obj):
        self.kids.append(obj)
        return obj

    def instance(self, kind, prefab, pos, yaw=0, overrides=(), killable=True, tag=None):
        obj = {"name": self.name(kind), "prefab": prefab,
               "transform": {"position": rounded(pos), "rotation": [0, round(yaw, 1), 0]}}
        overrides = dressed(self, prefab, overrides)
        if overrides:
            obj["overrides"] = list(overrides)
        if tag:
            obj["tag"] = tag
        if killable:
            self.killable += 1
        return self.add(obj)

    def template(self, name, prefab, overrides):
        self.templates.append({"name": name, "id": self.id(name), "prefab": prefab,
                               "overrides": dressed(self, prefab, overrides)})
        return ref(self.id(name))


def rounded(p):
    return [round(v, 2) for v in p]


def around(center, radius, k, count, phase=0.0):
    a = 2 * math.pi * k / max(count, 1) + phase
    return [center[0] + radius * math.cos(a), 0, center[2] + radius * math.sin(a)]


def loop(center, radius, points=4, phase=0.0):
    return [around(center, radius, i, points, phase) for i in range(points)]


def patrol_override(walk_points, speed, wait, extra=None):
    fields = {"walkPoints": walk_points, "patrolWalkSpeed": speed,
              "delayAtPatrolPointMin": wait[0], "delayAtPatrolPointMax": wait[1]}
    out = [{"component": "PatrolBehavior", "fields": fields}]
    if extra:
        out += extra
    return out


def escape_volume(lv, where, tag="target", drop=False):
    """Returns the id of the volume (the escape's own, or the pick-up point's)."""
    key = lv.id("escape" + where)
    if any(k.get("id") == key for k in lv.kids):
        return key
    """An escape: a trigger volume that fails the mission when a target or prisoner enters it. With `drop` it
    is a pick-up point: a "drop" volume whose first child, the getaway truck with the escape volume, appears
    when a fleeing character steps in."""
    pos = ESCAPES[where]
    volume = {"type": "BoxCollider", "fields": {"size": [7, 3, 7], "center": [0, 1.5, 0], "isTrigger": True}}
    mark = {"name": "Marker", "transform": {"position": [0, 0.02, 0], "scale": [7, 0.04, 7]},
            "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": "#C8B030"}}]}
    if not drop:
        lv.add({"name": "Escape" + where, "id": key, "tag": tag, "transform": {"position": pos},
                "components": [volume, {"type": "levelfailed"}], "children": [mark]})
        return key
    truck = {"name": "Truck", "active": False, "components": [volume, {"type": "levelfailed"}], "children": [
        {"name": "Body", "transform": {"position": [0, 1.2, 0], "scale": [2.4, 2.2, 5]},
         "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": "#404848"}}]}]}
    volume = {"type": "BoxCollider", "fields": {"size": [5, 3, 5], "center": [0, 1.5, 0], "isTrigger": True}}
    lv.add({"name": "Pickup" + where, "id": key, "tag": "drop", "transform": {"position": pos},
            "components": [volume], "children": [truck, mark]})
    return key


def feature_patrol(lv):
    p = lv.plan
    count, speed = p.get("patrol", 0), p.get("patrol_speed", 1.0)
    wait = p.get("patrol_wait", (2, 5))
    for k in range(count):
        center = [-14 + 28 * k / max(count - 1, 1), 0, 4 + 6 * (k % 2)]
        route = lv.route(f"Route{k + 1}", [center] + loop(center, 5 + 2 * lv.difficulty, 3, k)[1:])
        lv.instance("Target", "PatrolTarget", center, 180, patrol_override(route, speed, wait))


def feature_wander(lv):
    p = lv.plan
    speed, area = p.get("wander_speed", 2.0), p.get("wander_area", 10)
    for k in range(p.get("wander", 0)):
        pos = around([0, 0, 2], area * 0.6, k, p["wander"], 0.4)
        lv.instance("Wanderer", "Target", pos, 180, [{"component": "Enemy", "fields": {
            "Speed": speed, "PatolDistance": area, "AiDelayMin": 2, "AiDelayMax": 6}}])


def feature_spawner(lv):
    if "spawner" not in lv.plan:
        return
    need, cap, every, enter = lv.plan["spawner"]
    tmpl = lv.template("SpawnTemplate", "Target", [{"component": "Enemy", "fields": {
        "Speed": 1.6 + 1.2 * lv.difficulty, "PatolDistance": 12, "AiDelayMin": 2, "AiDelayMax": 6}}])
    nest, _ = nest_of(lv.n)
    # The activation radius is the spawner's scale x: wide enough to reach the nest when the player must be
    # near; otherwise always on with a small box.
    width = math.dist(nest, [0, 5, 10]) + 10 if enter else 12
    lv.add({"name": "Spawner", "transform": {"position": [0, 5, 10], "scale": [round(width, 1), 1, 6]},
            "components": [{"type": "EnemySpawner", "fields": {
                "Objectman": [tmpl], "TimeSpawn": every, "MaxObject": cap, "PlayerEnter": enter}}]})
    lv.killable += need


def walker_generator(lv, label, prefab, total, at_once, run_to):
    obj_id = lv.id(label)
    tmpl = lv.template(f"{label}Template", prefab, [
        {"component": "BroadcastOnDestroy", "fields": {"argument": obj_id}}])
    roots = []
    for s, gate in enumerate([[-22, 0, 12], [20, 0, 16]]):
        routes = [{"points": lv.route(f"{label}S{s}R{r}", loop([gate[0] * 0.5, 0, gate[2] - 4 * r], 6 + 3 * r, 4, s))}
                  for r in range(2)]
        roots.append({"walkPoints": routes, "targetPos": ref(run_to, "Transform"),
                      "generatePoint": lv.point(f"{label}Gate{s}", gate)})
    lv.add({"name": label, "components": [{"type": "GeneratePoints", "fields": {
        "generateObjects": [tmpl], "objId": obj_id, "maxObsAtATime": at_once, "TotalObjectGen": total,
        "objectRoot": roots, "walkSpeed": 1.0 + 0.6 * lv.difficulty, "runSpeed": 2.2 + 0.5 * lv.difficulty,
        "walkAnimationList": ["Walk"], "runAnimationList": ["Run"]}}]})


def feature_generators(lv):
    if "generator" in lv.plan:
        total, at_once = lv.plan["generator"]
        walker_generator(lv, "Walkers", "Walker", total, at_once, escape_volume(lv, "FarNorth", tag="Untagged"))
        lv.killable += total
    if "civgen" in lv.plan:
        total, at_once = lv.plan["civgen"]
        walker_generator(lv, "Passers", "CivilianWalker", total, at_once, "refugeWest")


def feature_flee(lv):
    """Targets and prisoners that walk calmly until the first shot, then run for the escape."""
    p = lv.plan
    count, prisoners = p.get("flee", 0), p.get("prisoner", 0)
    if not count and not prisoners:
        return
    escape = escape_volume(lv, p.get("flee_to", "NorthEast"), tag="Untagged", drop=p.get("drop", False))
    run_to = {"component": "NavController", "fields": {"target": ref(escape, "Transform")}}
    speed = {"component": "NavMeshAgent", "fields": {"speed": p.get("flee_speed", 2.8 + 1.0 * lv.difficulty)}}
    for k in range(count + prisoners):
        center = [-8 + 7 * k, 0, 14 - 3 * (k % 2)]
        route = lv.route(f"Flee{k + 1}", loop(center, 3, 3, k))
        prisoner = k >= count
        lv.instance("Prisoner" if prisoner else "Fugitive", "Prisoner" if prisoner else "FleeingTarget", center, 180,
                    patrol_override(route, 0.9, (2, 4), [run_to, speed]), killable=not prisoner)
    return escape


def feature_runners(lv):
    """Scripted runners and movers head for the level's "target": its escape volume."""
    p = lv.plan
    runners, movers = p.get("runner", 0), p.get("mover", 0)
    if not runners and not movers:
        return
    escape_volume(lv, "NorthWest", tag="target")
    goal = ESCAPES["NorthWest"]
    hurdles = p.get("hurdles", False)
    for k in range(runners):
        start = [-4 - 9 * k, 0, 8 + 5 * k]
        lv.instance("Runner", "HurdleRunner" if hurdles else "Runner", start, 0, [{"component": "idletorun", "fields": {
            "speed": p.get("runner_speed", 3.2 + 1.4 * lv.difficulty), "walkspeed": 1.0 + 0.5 * lv.difficulty}}])
        if hurdles:
            for h in range(3):
                t = 0.3 + 0.2 * h
                at = [start[0] + (goal[0] - start[0]) * t, 0.4, start[2] + (goal[2] - start[2]) * t]
                lv.add({"name": lv.name("Hurdle"), "layer": OBSTACLE_LAYER, "transform": {
                    "position": rounded(at), "rotation": [0, round(math.degrees(math.atan2(goal[0] - start[0], goal[2] - start[2])), 1), 0]},
                    "components": [{"type": "BoxCollider", "fields": {"size": [3, 0.8, 0.3]}},
                                   {"type": "MeshRenderer", "fields": {"mesh": "box", "color": "#B0B0B0"}}]})
    for k in range(movers):
        start = [6 + 8 * k, 0, -6 + 4 * k]
        lv.instance("Mover", "Mover", start, 0, [{"component": "movertoward", "fields": {
            "speed": p.get("mover_speed", 1.5)}}])


def feature_guards(lv):
    """Guards walking a rampart line for ever; some back along it."""
    count, backward = lv.plan.get("guard", 0), lv.plan.get("backward", 0)
    for k in range(count):
        z = 18 + 4 * k
        route = lv.route(f"Rampart{k + 1}", [[-24, 0, z], [0, 0, z + 2], [24, 0, z]])
        lv.instance("Guard", "Guard", [-24 + 16 * k, 0, z], 90, [{"component": "WalkHandle", "fields": {
            "patrolPoints": route, "patrolWalkSpeed": 1.4 + 1.0 * lv.difficulty, "isFarword": k >= backward,
            "delayAtPatrolPointMin": 1, "delayAtPatrolPointMax": 3}}])


def feature_civilians(lv):
    """Civilians stroll near the action and flee to a refuge through the navigation mesh after the first shot;
    on harder levels (`near`) they walk among the targets."""
    count = lv.plan.get("civ", 0)
    wait = lv.plan.get("civ_wait", (2, 6))
    near = lv.plan.get("near", False)
    refuges = list(REFUGES)
    for k in range(count):
        if near:
            center = [-10 + 20 * ((k * 0.37) % 1), 0, 4 + 10 * ((k * 0.61) % 1)]
        else:
            side = -1 if k % 2 == 0 else 1
            center = [side * (22 + 3 * k), 0, 8 + 4 * (k // 2)]
        route = lv.route(f"Walk{k + 1}", [center] + loop(center, 2.5 + (k % 3), 3, 0.7 * k)[1:])
        refuge = "refuge" + refuges[k % len(refuges)]
        outfit = CIVILIAN_OUTFITS[(lv.n + k) % len(CIVILIAN_OUTFITS)]
        lv.instance("Civilian", "Civilian", center, 90 * k, patrol_override(route, 0.8 + 0.2 * (k % 3), wait, [
            {"component": "NavController", "fields": {"target": ref(refuge, "Transform")}},
            {"object": "Look", "component": "SkinnedMeshRenderer", "fields": {"mesh": outfit}}]), killable=False)


def feature_mines(lv):
    for k in range(lv.plan.get("mines", 0)):
        pos = around([0, 0, 2], 5 + 2 * k, k, lv.plan["mines"], 1.1)
        lv.add({"name": lv.name("Mine"), "transform": {"position": rounded([pos[0], 0.1, pos[2]])}, "components": [
            {"type": "BoxCollider", "fields": {"size": [1.6, 0.4, 1.6], "isTrigger": True}},
            {"type": "MineController", "fields": {"explosion": {"prefab": "Crater"}}},
            {"type": "MeshRenderer", "fields": {"mesh": "box", "color": "#303018"}}]})


def feature_spinners(lv):
    """Windmills whose blades spin about their own z axis."""
    for k in range(lv.plan.get("spin", 0)):
        x = [-40, 40, -56][k % 3]
        z = [40, 52, 36][k % 3]
        lv.add({"name": lv.name("Windmill"), "transform": {"position": [x, 0, z]}, "children": [
            {"name": "Mast", "transform": {"position": [0, 6, 0], "scale": [0.8, 12, 0.8]},
             "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": "#D8D8D0"}}]},
            {"name": "Blades", "transform": {"position": [0, 12, -0.7]}, "components": [
                {"type": "rotate", "fields": {"speed": 1.5 + k}}], "children": [
                {"name": "Blade", "transform": {"rotation": [0, 0, 120 * b], "position": [0, 0, 0]}, "children": [
                    {"name": "Vane", "transform": {"position": [0, 3, 0], "scale": [0.6, 6, 0.1]},
                     "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": "#F0F0E8"}}]}]}
                for b in range(3)]}]})


def feature_rings(lv):
    """A courier drone flies a course of twelve rings; the twelfth completes the mission. Gunmen stand under the
    course and fire on the drone while it is within their range; it holds still under fire, so only the
    player's shots let it through, and enough hits bring it down."""
    if not lv.plan.get("rings"):
        return
    gunmen, interval, speed = lv.plan["rings"]
    center, radius, height = [0, 0, 40], 38, 14
    points = []
    for i in range(12):
        a = 2 * math.pi * i / 12
        points.append([center[0] + radius * math.sin(a), height, center[2] - radius * math.cos(a)])
    route = lv.route("Course", points)
    for i in range(12):
        a, b = points[i - 1], points[i]
        mid = [(a[0] + b[0]) / 2, height, (a[2] + b[2]) / 2]
        yaw = math.degrees(math.atan2(b[0] - a[0], b[2] - a[2]))
        bars = [([0, 2.6, 0], [5.6, 0.4, 0.4]), ([0, -2.6, 0], [5.6, 0.4, 0.4]),
                ([2.6, 0, 0], [0.4, 5.6, 0.4]), ([-2.6, 0, 0], [0.4, 5.6, 0.4])]
        lv.add({"name": f"Ring{i + 1}", "tag": "ring", "transform": {"position": rounded(mid), "rotation": [0, round(yaw, 1), 0]},
                "components": [{"type": "BoxCollider", "fields": {"size": [5, 5, 1.5], "isTrigger": True}}],
                "children": [{"name": f"Bar{j}", "transform": {"position": p, "scale": s}, "components": [
                    {"type": "MeshRenderer", "fields": {"mesh": "box", "color": "#E04040"}}]} for j, (p, s) in enumerate(bars)]})
    drone = lv.id("drone")
    arms = [{"name": f"Arm{j}", "transform": {"position": [0, 0, 0], "rotation": [0, 45 + 90 * j, 0], "scale": [0.2, 0.15, 2.4]},
             "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": "#303840"}}]} for j in range(2)]
    rotors = [{"name": f"Rotor{j}", "transform": {"position": [0.85 * sx, 0.15, 0.85 * sz], "scale": [0.9, 0.05, 0.9]},
               "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": "#C8D0D8"}}]}
              for j, (sx, sz) in enumerate([(1, 1), (1, -1), (-1, 1), (-1, -1)])]
    body = {"name": "Body", "transform": {"scale": [0.9, 0.4, 0.9]},
            "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": "#F0A020"}}]}
    lv.add({"name": "Drone", "id": drone, "transform": {"position": rounded(points[-1])}, "components": [
        {"type": "SphereCollider", "fields": {"radius": 0.8, "isTrigger": True}},
        {"type": "WalkHandle", "fields": {"patrolPoints": route, "patrolWalkSpeed": speed, "isFarword": True,
                                          "delayAtPatrolPointMin": 0, "delayAtPatrolPointMax": 0}},
        {"type": "trigger"},
        {"type": "CourierDrone"}],
        "children": [body] + arms + rotors})
    # Gunmen outside the circle, spread round it so that no two have the drone in range at once; each stands
    # watch on a short beat.
    for k in range(gunmen):
        a = math.radians(35 + 360 * k / gunmen)
        spot = [center[0] + (radius + 6) * math.sin(a), 0, center[2] - (radius + 6) * math.cos(a)]
        beat = lv.route(f"Watch{k + 1}", [spot, [spot[0] + 2 * math.cos(a), 0, spot[2] + 2 * math.sin(a)]])
        lv.instance("Gunman", "PatrolTarget", spot, 0, patrol_override(beat, 0.8, (3, 6)), tag=None) \
            .setdefault("components", []).append(
                {"type": "DroneGunner", "fields": {"drone": ref(drone, "CourierDrone"), "range": 20,
                                                   "interval": interval, "damage": 4}})


FEATURES = [feature_patrol, feature_wander, feature_spawner, feature_generators, feature_flee, feature_runners,
            feature_guards, feature_civilians, feature_mines, feature_spinners, feature_rings]


def level(n):
    """Level n's container and the number of target kills that completes it."""
    lv = Level(n, PLANS[n - 1])
    for feature in FEATURES:
        feature(lv)
    need = lv.plan.get("need", lv.killable)
    if "spawner" not in lv.plan:
        # Each mine can take one target away without a kill: the level stays winnable whatever they take.
        need = min(need, lv.killable - lv.plan.get("mines", 0))
    if lv.templates:
        lv.kids.append({"name": "Templates", "active": False, "children": lv.templates})
    lv.kids.append(ambience(n))
    return need, {"name": f"Level{n}", "id": f"level{n}", "active": False, "components": [wind(lv)],
                  "children": lv.kids}


def wind(lv):
    """The level's wind: a breeze on the first levels, a strong gusty wind on the last; a plan's "wind"
    (speed, bearing it blows toward, gust) sets its own."""
    speed, bearing, gust = lv.plan.get("wind", (round(1.0 + 6.0 * lv.difficulty, 1), (lv.n * 73) % 360,
                                                 round(0.5 + 1.5 * lv.difficulty, 1)))
    return {"type": "Wind", "fields": {"speed": speed, "direction": bearing, "gust": gust, "veer": 12,
                                       "gustSeconds": 9}}


# The loop heard under a level by day, by its setting (tools/scenery.py); every setting sounds of night by night.
AMBIENCE = {"desert_town": "amb_wind", "harbour": "amb_harbour", "snowy_village": "amb_wind",
            "city_rooftops": "amb_town", "forest": "amb_forest"}


def ambience(n):
    return {"name": "Ambience", "components": [
        {"type": "AudioSource", "fields": {"loop": True, "playOnAwake": False, "volume": 0.35}},
        {"type": "Ambience", "fields": {"day": AMBIENCE[scenery.setting_of(n)], "night": "amb_night"}}]}


def objective(n):
    """The level's short help: what to do."""
    p = PLANS[n - 1]
    need, _ = level(n)
    parts = [f"Take out {need} target{'s' if need > 1 else ''}."] if need > 0 else []
    if p.get("rings"):
        parts.append("Cover the courier drone through its twelve rings: shoot the gunmen who fire on it.")
    if p.get("runner") or p.get("mover") or p.get("flee") or p.get("generator"):
        parts.append("Stop anyone who runs before they reach the escape.")
    if p.get("prisoner"):
        parts.append("No prisoner may get away.")
    parts.append("Do not hit civilians.")
    return " ".join(parts)


def text(name, id_, content, pos, size, font=22, active=True):
    obj = {"name": name, "components": [
        {"type": "RectTransform", "fields": {"anchoredPosition": pos, "sizeDelta": size}},
        {"type": "Text", "fields": {"text": content, "fontSize": font, "color": "#FFFFFF"}}]}
    if id_:
        obj["id"] = id_
    if not active:
        obj["active"] = False
    return obj


def button(name, label, pos, size, target, component, operation, argument=None, id_=None):
    binding = {"target": ref(target, component), "operation": operation}
    if argument is not None:
        binding["argument"] = argument
    obj = {"name": name, "components": [
        {"type": "RectTransform", "fields": {"anchoredPosition": pos, "sizeDelta": size}},
        {"type": "Image", "fields": {"color": "#335577"}},
        {"type": "Button", "fields": {"onClick": [binding]}}],
        "children": [text("Label", None, label, [0, 0], size)]}
    if id_:
        obj["id"] = id_
    return obj


def panel(name, id_, color, children, active=False, size=None, modal=False, cancel=None):
    """A panel; without a size it stretches over the whole window. A modal one is a dialog: drawn on top, the
    only thing that takes input while open; `cancel` names the child button that Escape clicks."""
    shape = ({"anchoredPosition": [0, 0], "sizeDelta": list(size)} if size
             else {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]})
    obj = {"name": name, "id": id_, "active": active, "components": [
        {"type": "RectTransform", "fields": shape},
        {"type": "Image", "fields": {"color": color}}], "children": children}
    if modal:
        # A panel over the whole window dims by itself; a smaller dialog dims what is around it.
        fields = {"backdrop": "#00000000" if not size else "#0000008C"}
        if cancel:
            fields["cancel"] = {"ref": id_, "path": cancel, "component": "Button"}
        obj["components"].append({"type": "ModalPanel", "fields": fields})
    return obj


def controls_help(obj):
    """A text that lists the controls of the keyboard, the mouse and any gamepad plugged in."""
    obj["components"].append({"type": "ControlsHelp"})
    return obj


def corner(obj):
    """Anchors a widget to the window's top right corner."""
    obj["components"][0]["fields"].update({"anchorMin": [1, 1], "anchorMax": [1, 1]})
    return obj


def top_edge(obj):
    """Anchors a widget to the middle of the window's top edge."""
    obj["components"][0]["fields"].update({"anchorMin": [0.5, 1], "anchorMax": [0.5, 1]})
    return obj


def scene():
    levels, level_objects, starts, helps, envs = [], [], [], [], []
    stories, names, places = [], [], []
    for n in range(1, LEVELS + 1):
        count, obj = level(n)
        level_objects.append(obj)
        where, facing = nest_of(n)
        obj["children"].extend(scenery.level_scenery(n, obj["children"], where,
                                                     list(REFUGES.values()) + list(ESCAPES.values())))
        starts.append({"name": f"Start{n}", "id": f"start{n}", "transform": {"position": where, "rotation": facing}})
        # The objective, at the top between the targets-left plate and the pause and help buttons; beside the
        # lens while the scope is up, which would cover it.
        help_ = top_edge(text(f"Help{n}", f"help{n}", objective(n), [0, -45], [640, 60], 20, active=False))
        help_["components"][1]["fields"]["clearOfScope"] = True
        helps.append(help_)
        envs.append({"name": f"Environment{n}", "id": f"env{n}", "transform": {"position": [0, 0, 0]}})
        levels.append({"LevelsObject": ref(f"level{n}"), "Playerpos": ref(f"start{n}", "Transform"),
                       "LevelShortHelp": ref(f"help{n}"), "TotalEnemyForKilled": count,
                       "ground": scenery.ground_surface(n)})
        name, place, story = briefing(n, count)
        stories.append(story)
        names.append(name)
        places.append(place)

    mission = {
        "name": "Mission", "id": "mission",
        "components": [
            {"type": "GamePlay", "id": "gameplay", "fields": {
                "level": levels,
                "player": ref("player"),
                "gunlist": gun_templates(),
                "selectedgun": gun_templates()[0],
                "parent": ref("holder"),
                "environment": [ref(f"env{n}", "Transform") for n in range(1, LEVELS + 1)],
                "SkyboxDay": {"name": "day", "top": "#3A6FD8", "horizon": "#BFD8F2", "ambient": 0.45},
                "skyboxNight": {"name": "night", "top": "#05070F", "horizon": "#1B2238", "ambient": 0.12},
                "dirc": ref("sun", "Light"),
                "groundSurface": ref("ground", "Surface"),
                "PauseDialouge": ref("pause"),
                "ObjectivePannel": ref("objective"),
                "LevelEndPannel": ref("levelend"),
                "internetconnectionerror": ref("nonetwork"),
                "AmmoEnded": ref("ammoended"),
            }},
            {"type": "EventManager"},
            {"type": "ScoreManager"},
            {"type": "MissionHud"},
            {"type": "SoundCaptions"},
            {"type": "AudioSource", "fields": {"playOnAwake": False, "volume": 0.8}},
        ],
    }
    player = {
        "name": "Player", "id": "player", "tag": "Player",
        "components": [{"type": "FireControl", "fields": {
            "aimPivot": ref("pivot", "Transform"), "camera": ref("scope", "Camera")}}],
        "children": [{"name": "Pivot", "id": "pivot", "transform": {"position": [0, 1.6, 0]}, "children": [
            {"name": "Scope", "id": "scope", "components": [{"type": "Camera", "fields": {"fieldOfView": 60}}]},
            {"name": "WeaponHolder", "id": "holder"},
        ]}],
    }
    bulletcam = {"name": "BulletCam", "components": [
        {"type": "BulletCamera", "fields": {"view": ref("scope", "Transform")}}]}
    world = [
        {"name": "Sun", "id": "sun", "transform": {"rotation": [50, -30, 0]},
         "components": [{"type": "Light", "fields": {"intensity": 1.0}}]},
    ] + environment()
    scenery.dress_world(world)
    scenery.dress_skies(mission["components"][0]["fields"])
    canvas = {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"referenceResolution": [1280, 720]}}],
              "children": [
                  corner(button("PauseButton", "II", [-55, -55], [80, 80], "mission", "GamePlay",
                                "PauseButtonClick")),
                  corner(button("HelpButton", "?", [-150, -55], [80, 80], "mission", "GamePlay", "helpshow")),
                  panel("Briefing", "briefing", "#000000CC", [
                      text("Story", "story", "", [0, 120], [900, 200], 22),
                      text("Name", "targetname", "Target: ", [0, -20], [900, 40], 24),
                      text("Location", "location", "Location: ", [0, -70], [900, 40], 24),
                      button("OK", "OK", [0, -220], [200, 70], "briefing", "MissionTextTyping", "ok"),
                  ], active=True, modal=True, cancel="OK"),
                  panel("Pause", "pause", "#000000AA", [
                      text("Title", None, "Paused", [0, 200], [400, 60], 40),
                      button("Resume", "Resume", [0, 60], [260, 70], "mission", "GamePlay", "Resume"),
                      button("Restart", "Restart", [0, -30], [260, 70], "mission", "GamePlay", "Restart"),
                      button("MainMenu", "Main menu", [0, -120], [260, 70], "mission", "GamePlay", "mainmenu"),
                      button("Guns", "Gun shop", [0, -210], [260, 70], "mission", "GamePlay", "gotogunselection"),
                      button("Settings", "Settings", [0, -300], [260, 70], "settings", "GameSettings", "show"),
                  ], modal=True, cancel="Resume"),
                  # The settings panel (tools/make_menu_scenes.py), opened from the pause panel, above it.
                  {"name": "SettingsPanel", "id": "settings", "prefab": "SettingsPanel"},
                  # The help: what to do, and the controls of the devices plugged in (written by ControlsHelp).
                  panel("Objective", "objective", "#000000AA", [
                      text("Text", None, "Find every target through the scope. Civilians must not be hurt.",
                           [0, 185], [900, 60], 24),
                      controls_help(text("Controls", None, "", [0, 20], [940, 240], 20)),
                      button("Close", "Close", [0, -190], [200, 60], "mission", "GamePlay", "helpOff"),
                  ], size=(1000, 520), modal=True, cancel="Close"),
                  panel("LevelEnd", "levelend", "#000000AA", [text("Text", None, "Course complete", [0, 0], [600, 60], 36)],
                        size=(700, 200), modal=True),
                  panel("AmmoEnded", "ammoended", "#550000CC", [
                      text("Text", None, "Out of ammunition", [0, 40], [600, 60], 32),
                      button("Restart", "Restart", [0, -50], [240, 60], "mission", "GamePlay", "Restart"),
                  ], size=(700, 240), modal=True),
                  panel("NoNetwork", "nonetwork", "#000000DD", [
                      text("Text", None, "No internet connection", [0, 0], [700, 60], 32)], size=(800, 200), modal=True),
              ] + helps}
    # The briefing's behaviour sits on its panel, with the three texts and one entry per level.
    brief = canvas["children"][2]
    brief["components"].append({"type": "MissionTextTyping", "fields": {
        "txt": ref("story", "Text"), "_name": ref("targetname", "Text"), "_location": ref("location", "Text"),
        "story": stories, "name": names, "location": places}})
    return {"format": 1, "objects": [mission, player, bulletcam] + world + level_objects
            + starts + envs + [canvas]}


def result_scene():
    """The result scene: the complete and failed panels, their texts, the three buttons and the loading panel."""
    def label(name, id_, content, pos, font=26):
        return text(name, id_, content, pos, [600, 44], font)

    # Reward, level score and balance are written by both outcomes: they sit beside the two panels, in a group
    # that the result screen shows with either panel (with neither, no stale "0" or "$0" is on screen).
    def row(key, id_, caption, y):
        return [label(key + "Label", None, caption, [-150, y]), label(key, id_, "", [150, y])]

    complete = panel("LevelComplete", "complete", "#10301ACC", [
        label("Title", None, "Mission complete", [0, 260], 44)]
        + row("Distance", "distance", "Best distance", 190) + row("Diamonds", "diamonds", "Diamonds", 150))
    failed = panel("LevelFailed", "failed", "#301010CC", [
        label("Title", None, "Mission failed", [0, 260], 44), label("Why", "why", "", [0, 200], 30)]
        + row("Total", "total", "Total score", 150))
    # The mission's record and the money: shown with either panel.
    summary = {"name": "Summary", "id": "summary", "active": False, "children":
               row("Reward", "reward", "Reward", 110) + row("Shots", "shots", "Shots", 70)
               + row("HitRate", "hitrate", "Hit rate", 30) + row("Time", "time", "Time", -10)
               + row("LevelScore", "levelscore", "Level score", -50) + row("Balance", "balance", "Balance", -90)}
    buttons = [
        button("MainMenu", "Main menu", [-320, -280], [260, 70], "result", "GameOver", "mainmenu"),
        button("Restart", "Play again", [0, -280], [260, 70], "result", "GameOver", "Restart"),
        button("Next", "Next level", [320, -280], [260, 70], "result", "GameOver", "NextLevel", id_="next"),
        # The kill cam of the mission just played: the last kill (or the last shot) from a free camera.
        button("WatchAgain", "Watch again", [0, -190], [260, 60], "watch", "WatchAgain", "watch", id_="watchagain"),
    ]
    loading = panel("Loading", "loading", "#000000", [text("Text", None, "Loading...", [0, 0], [400, 60], 36)])
    result = {"name": "Result", "id": "result", "components": [{"type": "GameOver", "fields": {
        "LevelcompleteDialouge": ref("complete"), "LevelfailedDialouge": ref("failed"),
        "levelfailedtxt": ref("why", "Text"), "LevelscoreText": ref("levelscore", "Text"),
        "LevelRewardText": ref("reward", "Text"), "DistanceText": ref("distance", "Text"),
        "TotalscoreText": ref("total", "Text"), "TotalBalance": ref("balance", "Text"),
        "diamondrewardText": ref("diamonds", "Text"), "nextbutton": ref("next"), "Loading": ref("loading"),
        "ShotsText": ref("shots", "Text"), "HitRateText": ref("hitrate", "Text"), "TimeText": ref("time", "Text"),
        "summary": ref("summary"),
        "diamondreward": 5}}]}
    watch = {"name": "KillCamLauncher", "id": "watch", "components": [
        {"type": "WatchAgain", "fields": {"button": ref("watchagain")}}]}
    canvas = {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"referenceResolution": [1280, 720]}}],
              "children": [complete, failed, summary] + buttons + [loading]}
    return {"format": 1, "objects": [result, watch, canvas]}


def write(path, data):
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="write data/ under this folder instead of the repository's (default: %(default)s)")
    root = parser.parse_args().root
    for name, prefab in prefabs().items():
        if prefab["object"].get("tag") == "Enemy":
            scenery.mark_target(prefab)
        write(os.path.join(root, f"data/prefabs/{name}.json"), prefab)
    write(os.path.join(root, "data/prefabs/Flag.json"), scenery.flag_prefab())
    write(os.path.join(root, "data/scenes/MyScene.json"), scene())
    write(os.path.join(root, "data/scenes/GameOver.json"), result_scene())


if __name__ == "__main__":
    main()
