#!/usr/bin/env python3
"""Writes the mission scene data/scenes/MyScene.json and the character and gun templates of data/prefabs/.

The mission scene holds all 30 levels: each level's container of targets and civilians (inactive until played),
the player's start, a short help text and the number of target kills that completes it. Run it from the
repository root after changing the level table below; the output is committed.
"""
import argparse
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenery  # noqa: E402  the looks: settings, per-level scenery, rifles, skies (tools/scenery.py)

LEVELS = 30

# Five rifles: distinct damage, magazine, spare ammunition and zoom.
GUNS = [
    dict(damage=40, magazine=5, spare=15, zoom=[60, 30], interval=0.8, speed=700),
    dict(damage=50, magazine=6, spare=18, zoom=[60, 30, 20], interval=0.7, speed=750),
    dict(damage=60, magazine=7, spare=21, zoom=[60, 25, 15], interval=0.6, speed=800),
    dict(damage=75, magazine=8, spare=24, zoom=[60, 20, 12], interval=0.55, speed=850),
    dict(damage=90, magazine=10, spare=30, zoom=[60, 18, 10, 6], interval=0.5, speed=900),
]

PLACES = ["the harbour", "the old mill", "the rail yard", "the embassy", "the mountain pass", "the market"]
NAMES = ["Viktor Rask", "Dmitri Kovac", "Lena Ortiz", "Samir Haddad", "Ivo Brandt", "Marko Petrov"]


def ref(id_, component=None, path=None):
    r = {"ref": id_}
    if path:
        r["path"] = path
    if component:
        r["component"] = component
    return r


def body_part(name, pos, suffix, mult, collider, joint):
    """A hit box pinned to a joint of the skinned body: it moves with the bone when the body is animated."""
    return {
        "name": name,
        "transform": {"position": pos},
        "components": [collider, {"type": "Hit_Body", "fields": {"Suffix": suffix, "DamageMult": mult}},
                       {"type": "FollowJoint", "fields": {"joint": joint}}],
    }


def character(name, tag, hp, score, mesh, animation):
    """A standing character 1.8 m tall: a skinned body (tools/make_character.py), what animates it, and
    body-part colliders with their hit receivers on its bones."""
    box = lambda size: {"type": "BoxCollider", "fields": {"size": size}}
    return {
        "object": {
            "name": name,
            "tag": tag,
            "components": [
                {"type": "DamageManager", "fields": {"hp": hp, "GiveScore": score, "DeadBodyLifeTime": 20}},
                animation,
            ],
            "children": [
                body_part("Head", [0, 1.68, 0], 1, 3, {"type": "SphereCollider", "fields": {"radius": 0.13}}, "Head"),
                body_part("Body", [0, 1.23, 0], 0, 1, box([0.34, 0.5, 0.26]), "Chest"),
                body_part("ArmL", [-0.23, 1.16, 0], 2, 0.5, box([0.11, 0.56, 0.12]), "UpperArmL"),
                body_part("ArmR", [0.23, 1.16, 0], 2, 0.5, box([0.11, 0.56, 0.12]), "UpperArmR"),
                body_part("Hips", [0, 0.91, 0], 4, 1, box([0.36, 0.16, 0.24]), "Hips"),
                body_part("LegL", [-0.1, 0.44, 0], 3, 0.6, box([0.15, 0.84, 0.15]), "UpperLegL"),
                body_part("LegR", [0.1, 0.44, 0], 3, 0.6, box([0.15, 0.84, 0.15]), "UpperLegR"),
                {"name": "Look", "components": [{"type": "SkinnedMeshRenderer", "fields": {"mesh": mesh}}]},
            ],
        }
    }


# Targets play their clips by name (the game's own clip names are aliases of the model's); civilians run the
# human controller of data/animation/Human.json.
TARGET_ANIMATION = {"type": "Animation", "fields": {"clip": "IdlePose", "clips": [
    {"name": "IdlePose", "source": "Idle"}, {"name": "RunPose", "source": "Run"},
    {"name": "WalkPose", "source": "Walk"}, {"name": "DeathPose", "source": "Death", "loop": False}]}}
CIVILIAN_ANIMATION = {"type": "Animator", "fields": {"controller": "Human"}}
CIVILIAN_OUTFITS = ["characters/civilian_coat", "characters/civilian_dress"]


def gun_templates():
    objects = []
    for i, g in enumerate(GUNS):
        objects.append({
            "name": f"Bullet{i}", "id": f"bullet{i}",
            "components": [
                {"type": "Bullet", "fields": {"Damage": g["damage"], "HitForce": 60 + 10 * i}},
                {"type": "MeshRenderer", "fields": {"mesh": "sphere", "color": "#E0C060"}},
            ],
            "transform": {"scale": [0.03, 0.03, 0.03]},
        })
        objects.append({
            "name": f"Gun{i}", "id": f"gun{i}",
            "components": [
                {"type": "Gun", "fields": {
                    "bullet": ref(f"bullet{i}"),
                    "muzzle": ref(f"gun{i}", "Transform", "Muzzle"),
                    "fireInterval": g["interval"], "magazineCapacity": g["magazine"],
                    "ammoInMagazine": g["magazine"], "spareAmmo": g["spare"], "reloadTime": 1.5,
                    "zoomLevels": g["zoom"], "muzzleSpeed": g["speed"]}},
                {"type": "MeshRenderer", "fields": {"mesh": "box", "color": "#303030"}},
                {"type": "AudioSource", "fields": {"playOnAwake": False}},
            ],
            "transform": {"position": [0.2, -0.15, 0.4], "scale": [0.06, 0.08, 0.9]},
            "children": [{"name": "Muzzle", "transform": {"position": [0, 0, 0.6]}}],
        })
        scenery.dress_gun(objects[-1], i)
    return {"name": "Templates", "active": False, "children": objects}


def level(n):
    """Level n: targets further away and more of them as n grows, civilians among them from level 3."""
    targets = 1 + (n + 1) // 3 if n > 1 else 2
    targets = min(targets, 8)
    civilians = 1 + n // 4
    base = 45 + 6 * n
    kids = []
    for k in range(targets):
        angle = (k - (targets - 1) / 2) * 7.0
        dist = base + 9 * k
        x = dist * math.sin(math.radians(angle))
        z = dist * math.cos(math.radians(angle))
        kids.append({"name": f"Target{k + 1}", "prefab": "Target",
                     "transform": {"position": [round(x, 2), 0, round(z, 2)], "rotation": [0, 180 + angle, 0]}})
    for c in range(civilians):
        angle = (c + 0.5) * 11.0 * (1 if c % 2 == 0 else -1)
        dist = base + 4 + 7 * c
        x = dist * math.sin(math.radians(angle))
        z = dist * math.cos(math.radians(angle))
        civilian = {"name": f"Civilian{c + 1}", "prefab": "Civilian",
                    "transform": {"position": [round(x, 2), 0, round(z, 2)], "rotation": [0, 90, 0]}}
        outfit = CIVILIAN_OUTFITS[(n + c) % len(CIVILIAN_OUTFITS)]
        if outfit != CIVILIAN_OUTFITS[0]:
            civilian["overrides"] = [{"object": "Look", "component": "SkinnedMeshRenderer", "fields": {"mesh": outfit}}]
        kids.append(civilian)
    return targets, {"name": f"Level{n}", "id": f"level{n}", "active": False, "children": kids}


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


def panel(name, id_, color, children, active=False, size=(1280, 720)):
    return {"name": name, "id": id_, "active": active, "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": list(size)}},
        {"type": "Image", "fields": {"color": color}}], "children": children}


def scene():
    levels, level_objects, starts, helps, envs = [], [], [], [], []
    stories, names, places = [], [], []
    for n in range(1, LEVELS + 1):
        count, obj = level(n)
        level_objects.append(obj)
        starts.append({"name": f"Start{n}", "id": f"start{n}",
                       "transform": {"position": [0, 2, -float(n % 3)], "rotation": [0, 0, 0]}})
        obj["children"].append(scenery.level_scenery(n, obj["children"], starts[-1]["transform"]["position"]))
        helps.append(text(f"Help{n}", f"help{n}", f"Take out {count} target{'s' if count > 1 else ''}. "
                          "Do not hit civilians.", [0, 300], [700, 40], 20, active=False))
        envs.append({"name": f"Environment{n}", "id": f"env{n}", "transform": {"position": [0, 0, 0]}})
        levels.append({"LevelsObject": ref(f"level{n}"), "Playerpos": ref(f"start{n}", "Transform"),
                       "LevelShortHelp": ref(f"help{n}"), "TotalEnemyForKilled": count})
        name = NAMES[n % len(NAMES)]
        place = PLACES[(n * 7) % len(PLACES)]
        stories.append(f"Mission {n}. {name} meets his contacts at {place} today. Intelligence puts "
                       f"{count} armed men there. Find them through the scope and end the meeting.")
        names.append(name)
        places.append(place.capitalize())

    mission = {
        "name": "Mission", "id": "mission",
        "components": [
            {"type": "GamePlay", "id": "gameplay", "fields": {
                "level": levels,
                "player": ref("player"),
                "gunlist": [ref(f"gun{i}") for i in range(len(GUNS))],
                "selectedgun": ref("gun0"),
                "parent": ref("holder"),
                "environment": [ref(f"env{n}", "Transform") for n in range(1, LEVELS + 1)],
                "SkyboxDay": {"name": "day", "top": "#3A6FD8", "horizon": "#BFD8F2", "ambient": 0.45},
                "skyboxNight": {"name": "night", "top": "#05070F", "horizon": "#1B2238", "ambient": 0.12},
                "dirc": ref("sun", "Light"),
                "PauseDialouge": ref("pause"),
                "ObjectivePannel": ref("objective"),
                "LevelEndPannel": ref("levelend"),
                "internetconnectionerror": ref("nonetwork"),
                "AmmoEnded": ref("ammoended"),
            }},
            {"type": "EventManager"},
            {"type": "ScoreManager"},
            {"type": "MissionHud"},
            {"type": "HitSounds"},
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
        {"name": "Ground", "transform": {"position": [0, -0.5, 150]}, "components": [
            {"type": "BoxCollider", "fields": {"size": [600, 1, 600]}},
            {"type": "MeshRenderer", "fields": {"mesh": "box", "color": "#5E7F45"}}],
         "children": []},
        {"name": "Nest", "transform": {"position": [0, 0.9, -1]}, "components": [
            {"type": "MeshRenderer", "fields": {"mesh": "box", "color": "#7A6A55"}}]},
    ]
    scenery.dress_world(world)
    scenery.dress_skies(mission["components"][0]["fields"])
    canvas = {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"referenceResolution": [1280, 720]}}],
              "children": [
                  button("PauseButton", "II", [590, 310], [80, 80], "mission", "GamePlay", "PauseButtonClick"),
                  button("HelpButton", "?", [490, 310], [80, 80], "mission", "GamePlay", "helpshow"),
                  panel("Briefing", "briefing", "#000000CC", [
                      text("Story", "story", "", [0, 120], [900, 200], 22),
                      text("Name", "targetname", "Target: ", [0, -20], [900, 40], 24),
                      text("Location", "location", "Location: ", [0, -70], [900, 40], 24),
                      button("OK", "OK", [0, -220], [200, 70], "briefing", "MissionTextTyping", "ok"),
                  ], active=True),
                  panel("Pause", "pause", "#000000AA", [
                      text("Title", None, "Paused", [0, 200], [400, 60], 40),
                      button("Resume", "Resume", [0, 60], [260, 70], "mission", "GamePlay", "Resume"),
                      button("Restart", "Restart", [0, -30], [260, 70], "mission", "GamePlay", "Restart"),
                      button("MainMenu", "Main menu", [0, -120], [260, 70], "mission", "GamePlay", "mainmenu"),
                      button("Guns", "Gun shop", [0, -210], [260, 70], "mission", "GamePlay", "gotogunselection"),
                  ]),
                  panel("Objective", "objective", "#000000AA", [
                      text("Text", None, "Find every target through the scope. Civilians must not be hurt.",
                           [0, 40], [800, 80], 24),
                      button("Close", "Close", [0, -80], [200, 60], "mission", "GamePlay", "helpOff"),
                  ], size=(900, 300)),
                  panel("LevelEnd", "levelend", "#000000AA", [text("Text", None, "Course complete", [0, 0], [600, 60], 36)],
                        size=(700, 200)),
                  panel("AmmoEnded", "ammoended", "#550000CC", [
                      text("Text", None, "Out of ammunition", [0, 40], [600, 60], 32),
                      button("Restart", "Restart", [0, -50], [240, 60], "mission", "GamePlay", "Restart"),
                  ], size=(700, 240)),
                  panel("NoNetwork", "nonetwork", "#000000DD", [
                      text("Text", None, "No internet connection", [0, 0], [700, 60], 32)], size=(800, 200)),
              ] + helps}
    # The briefing's behaviour sits on its panel, with the three texts and one entry per level.
    brief = canvas["children"][2]
    brief["components"].append({"type": "MissionTextTyping", "fields": {
        "txt": ref("story", "Text"), "_name": ref("targetname", "Text"), "_location": ref("location", "Text"),
        "story": stories, "name": names, "location": places}})
    return {"format": 1, "objects": [mission, player, bulletcam] + world + [gun_templates()] + level_objects
            + starts + envs + [canvas]}


def result_scene():
    """The result scene: the complete and failed panels, their texts, the three buttons and the loading panel."""
    def label(name, id_, content, pos, font=26):
        return text(name, id_, content, pos, [600, 44], font)

    # Reward, level score and balance are written by both outcomes: they sit beside the two panels, in a group
    # that the result screen shows with either panel (with neither, no stale "0" or "$0" is on screen).
    complete = panel("LevelComplete", "complete", "#10301ACC", [
        label("Title", None, "Mission complete", [0, 250], 44),
        label("DistanceLabel", None, "Best distance", [-150, 150]), label("Distance", "distance", "0", [150, 150]),
        label("DiamondsLabel", None, "Diamonds", [-150, 100]), label("Diamonds", "diamonds", "0", [150, 100]),
    ])
    failed = panel("LevelFailed", "failed", "#301010CC", [
        label("Title", None, "Mission failed", [0, 250], 44),
        label("Why", "why", "", [0, 180], 30),
        label("TotalLabel", None, "Total score", [-150, 100]), label("Total", "total", "0", [150, 100]),
    ])
    summary = {"name": "Summary", "id": "summary", "active": False, "children": [
        label("RewardLabel", None, "Reward", [-150, 0]), label("Reward", "reward", "", [150, 0]),
        label("LevelScoreLabel", None, "Level score", [-150, -50]), label("LevelScore", "levelscore", "", [150, -50]),
        label("BalanceLabel", None, "Balance", [-150, -100]), label("Balance", "balance", "", [150, -100]),
    ]}
    buttons = [
        button("MainMenu", "Main menu", [-320, -280], [260, 70], "result", "GameOver", "mainmenu"),
        button("Restart", "Play again", [0, -280], [260, 70], "result", "GameOver", "Restart"),
        button("Next", "Next level", [320, -280], [260, 70], "result", "GameOver", "NextLevel", id_="next"),
    ]
    loading = panel("Loading", "loading", "#000000", [text("Text", None, "Loading...", [0, 0], [400, 60], 36)])
    result = {"name": "Result", "id": "result", "components": [{"type": "GameOver", "fields": {
        "LevelcompleteDialouge": ref("complete"), "LevelfailedDialouge": ref("failed"),
        "levelfailedtxt": ref("why", "Text"), "LevelscoreText": ref("levelscore", "Text"),
        "LevelRewardText": ref("reward", "Text"), "DistanceText": ref("distance", "Text"),
        "TotalscoreText": ref("total", "Text"), "TotalBalance": ref("balance", "Text"),
        "diamondrewardText": ref("diamonds", "Text"), "nextbutton": ref("next"), "Loading": ref("loading"),
        "summary": ref("summary"),
        "diamondreward": 5}}]}
    canvas = {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"referenceResolution": [1280, 720]}}],
              "children": [complete, failed, summary] + buttons + [loading]}
    return {"format": 1, "objects": [result, canvas]}


def write(path, data):
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="write data/ under this folder instead of the repository's (default: %(default)s)")
    root = parser.parse_args().root
    target = character("Target", "Enemy", 100, 10, "characters/target", TARGET_ANIMATION)
    scenery.mark_target(target)
    write(os.path.join(root, "data/prefabs/Target.json"), target)
    write(os.path.join(root, "data/prefabs/Civilian.json"),
          character("Civilian", "civilian", 100, 10, CIVILIAN_OUTFITS[0], CIVILIAN_ANIMATION))
    write(os.path.join(root, "data/scenes/MyScene.json"), scene())
    write(os.path.join(root, "data/scenes/GameOver.json"), result_scene())


if __name__ == "__main__":
    main()
