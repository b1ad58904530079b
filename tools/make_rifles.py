#!/usr/bin/env python3
"""Makes the five rifles, data/meshes/rifle0.glb .. rifle4.glb, from profiles: barrels, muzzle brakes, a
suppressor, scope tubes, turrets and lenses are turned on a lathe; stocks, receivers, bolt handles, magazines,
grips and bipod legs are bevelled slabs cut from side views and cross-sections.

    rifle0  Scout        a classic bolt-action: walnut stock with a handguard, blued steel, iron sights and a
                         small scope
    rifle1  Ranger       a wooden hunting rifle: a sporter's Monte Carlo stock, a slim tapered barrel, a hunting scope
    rifle2  Marksman     a polymer tactical rifle: black chassis, skeleton stock, rail, a suppressor
    rifle3  Longbow      a bullpup: the action behind the grip in a tan polymer shell, a tall scope on a rail
    rifle4  Quiverstone  a heavy anti-materiel rifle: parkerised steel, a two-chamber muzzle brake, a bipod, a
                         large scope

Each file is a root node "Rifle" (the rest of the rifle) with the child nodes "Bolt", "Scope", "Magazine" and
"Grip", which the game draws as parts of their own ("rifle0#Bolt"): the bolt moves when it is worked, the shop
shows five sizes of the scope, the magazine and the grip. `PARTS` tells the scene tools where each node sits.
Modelled in metres in glTF's frame (Y up, Z along the barrel, +X to the rifle's left): the grip is at z = 0, the
bore 3.5 cm above it, the line of sight about 10 cm above it.

Run it after changing a rifle (plain python3; `--root` as the other art tools), then tools/make_guns.py and
tools/make_shop_scene.py, which place the parts; the output is committed.
"""
import argparse
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gltf_writer import Material, Mesh, Node, rounded, write_glb_nodes  # noqa: E402

BORE = 0.035  # height of the bore above the grip

# ---- materials ------------------------------------------------------------------------------------------------


def _tex(name):
    return "textures/" + name + ".png"


MAT = {
    "walnut": Material("walnut", _tex("stock_wood"), (0.78, 0.6, 0.5, 1), 0.6, roughness=0.55),
    "birch": Material("birch", _tex("stock_wood"), (1.0, 0.95, 0.85, 1), 0.5, roughness=0.5),
    "polymer_black": Material("polymer_black", _tex("rubber"), (0.9, 0.9, 0.95, 1), 0.3, roughness=0.85),
    "polymer_tan": Material("polymer_tan", _tex("stock_tan"), (1, 1, 1, 1), 0.4, roughness=0.8),
    "polymer_olive": Material("polymer_olive", _tex("paint_olive"), (0.85, 0.9, 0.8, 1), 0.5, roughness=0.85),
    # Blued steel: deep blue-black with a sheen; parkerised steel: a dull grey-green phosphate.
    "blued": Material("blued", _tex("gunmetal"), (0.5, 0.58, 0.78, 1), 0.3, roughness=0.35, metallic=1.0),
    "parkerised": Material("parkerised", _tex("gunmetal"), (0.9, 0.94, 0.86, 1), 0.3, roughness=0.85,
                           metallic=1.0),
    "anodised": Material("anodised", _tex("gunmetal"), (0.42, 0.42, 0.46, 1), 0.3, roughness=0.45, metallic=1.0),
    "bright": Material("bright", _tex("gunmetal"), (1.0, 1.0, 1.0, 1), 0.3, roughness=0.3, metallic=1.0),
    "rubber": Material("rubber", _tex("rubber"), (1, 1, 1, 1), 0.2),
    # Coated glass: a deep blue that mirrors the sky and catches the sun, and glints at night.
    "lens": Material("lens", None, (0.12, 0.2, 0.42, 1), emissive=(0.35, 0.45, 0.8), roughness=0.02),
}

# ---- parts turned on the lathe ----------------------------------------------------------------------------


def barrel(mesh, m, z0, z1, r0, r1, segments=20, bore=0.0045, crown=True):
    """A barrel from the receiver (z0, radius r0) to the muzzle (z1, radius r1), tapering, with a crowned,
    hollow muzzle."""
    profile = [(0, z0), (r0, z0), (r0, z0 + 0.02)]
    for k in range(1, 5):
        f = k / 4
        profile.append((r0 + (r1 - r0) * f, z0 + 0.02 + (z1 - z0 - 0.025) * f))
    if crown:
        profile += [(r1 * 0.9, z1), (bore, z1), (bore, z1 - 0.03)]
    else:
        profile += [(r1, z1), (0, z1)]
    mesh.lathe(m, profile, (0, BORE), segments)


def scope(mesh, m, length, tube, objective, ocular=None, turret_height=0.018, segments=28):
    """A scope in its own frame, centred on its tube: ocular bell at the back, the tube, the objective bell at
    the front and its lens, the elevation turret on top, the windage turret to the right, the parallax knob to
    the left; lenses at both ends."""
    ocular = ocular or tube * 1.45
    half = length / 2
    ob_len = 0.06 + objective * 1.2
    profile = [(0, -half), (ocular * 0.86, -half), (ocular, -half + 0.006), (ocular, -half + 0.05),
               (tube * 1.12, -half + 0.075), (tube, -half + 0.085), (tube, half - ob_len - 0.01),
               (tube * 1.05, half - ob_len), (objective, half - 0.02), (objective, half - 0.004),
               (objective * 0.9, half), (objective * 0.86, half)]
    mesh.lathe(m, profile, (0, 0), segments)
    # The lenses: shallow domes inside each bell's rim, the front one bulging forward, the back one back.
    quarter = [math.pi / 2 * k / 4 for k in range(5)]
    front = [(objective * 0.86 * math.cos(q), half - 0.006 + 0.004 * math.sin(q)) for q in quarter]
    back = [(ocular * 0.86 * math.cos(q), -half + 0.006 - 0.004 * math.sin(q)) for q in quarter][::-1]
    mesh.lathe(MAT["lens"], front, (0, 0), segments)
    mesh.lathe(MAT["lens"], back, (0, 0), segments)
    # The turrets: elevation on top, windage to the right, parallax to the left.
    mid = -0.01
    turret = [(0, 0), (tube * 0.75, 0), (tube * 0.75, tube + 0.002), (tube * 0.95, tube + 0.004),
              (tube * 0.95, tube + turret_height), (tube * 0.85, tube + turret_height + 0.003),
              (0, tube + turret_height + 0.003)]
    mesh.lathe(m, turret, (0, mid), 16, axis="y")
    right = [(r, -z) for r, z in turret][::-1]  # along -X, the rifle's right: walked outward from its cap
    mesh.lathe(m, right, (0, mid), 16, axis="x")
    mesh.lathe(m, turret, (0, mid), 16, axis="x")


def brake(mesh, m, z0, length, radius, chambers=2):
    """A muzzle brake: a thick sleeve with a ring of baffles, the gaps between them cut as grooves."""
    profile = [(radius * 0.6, z0), (radius, z0 + 0.004)]
    step = length / (chambers * 2 + 1)
    z = z0 + 0.004
    for k in range(chambers):
        z += step
        profile += [(radius, z), (radius * 0.62, z + 0.002), (radius * 0.62, z + step - 0.002), (radius, z + step)]
        z += step
    profile += [(radius, z0 + length - 0.004), (radius * 0.8, z0 + length), (0.006, z0 + length),
                (0.006, z0 + length - 0.02)]
    mesh.lathe(m, profile, (0, BORE), 20)


def suppressor(mesh, m, z0, length, radius):
    profile = [(0.008, z0), (radius * 0.7, z0), (radius, z0 + 0.012)]
    for k in range(1, 6):
        profile.append((radius * (1.0 if k % 2 else 0.985), z0 + 0.012 + (length - 0.03) * k / 5))
    profile += [(radius * 0.9, z0 + length), (0.006, z0 + length), (0.006, z0 + length - 0.01)]
    mesh.lathe(m, profile, (0, BORE), 24)


def ring(mesh, m, z, tube, axis_y, base_y):
    """A scope ring around the tube (its axis at `axis_y`) and its base down to the receiver or rail."""
    mesh.lathe(m, [(tube * 1.02, z - 0.008), (tube * 1.2, z - 0.008), (tube * 1.2, z + 0.008),
                   (tube * 1.02, z + 0.008)], (0, axis_y), 20)
    top = axis_y - tube * 0.8
    base = rounded([(-tube * 0.6, base_y, 0), (tube * 0.6, base_y, 0), (tube * 0.5, top, 0), (-tube * 0.5, top, 0)])
    mesh.extrude(m, base, 0.007, 0.0015, along="z", center=z)


# ---- parts cut from outlines ------------------------------------------------------------------------------


def slab(mesh, m, points, half_width, bevel=0.003, steps=3):
    """A side-view outline of (z, y, corner radius) points, thick 2 × `half_width` (or its function of z)."""
    mesh.extrude(m, rounded(points, steps), half_width, bevel, along="x")


def section(mesh, m, points, z0, z1, bevel=0.002, steps=2):
    """A cross-section of (x, y, corner radius) points, pushed along Z from z0 to z1."""
    mesh.extrude(m, rounded(points, steps), (z1 - z0) / 2, bevel, along="z", center=(z0 + z1) / 2)


def round_receiver(mesh, m, z0, z1, radius):
    """A round action (a bolt-action's receiver): a tube around the bore with a flat-bottomed tang."""
    mesh.lathe(m, [(0, z0), (radius * 0.8, z0), (radius, z0 + 0.006), (radius, z1 - 0.004), (radius * 0.9, z1),
                   (0, z1)], (0, BORE), 20)


def bolt(body_r, length, handle_len, knob_r, m, knob_m=None, drop=0.0):
    """The bolt in its own frame (its origin on the bore at the rear of the action): the body, the shroud at
    its back, the handle out to the right (-X) and its knob."""
    mesh = Mesh()
    mesh.lathe(m, [(0, -0.01), (body_r * 1.25, -0.01), (body_r * 1.3, 0.0), (body_r, 0.004), (body_r, length),
                   (body_r * 0.7, length + 0.003), (0, length + 0.003)], (0, 0), 16)
    mesh.lathe(m, [(0, 0.0), (0.0045, 0.0), (0.0045, -handle_len), (0, -handle_len)], (-drop, 0.012), 10,
               axis="x")
    k = knob_r
    knob = [(0, -handle_len - k * 0.2)] + [(k * math.sin(math.pi * i / 8), -handle_len - k + k * math.cos(
        math.pi * i / 8) - k * 0.2) for i in range(1, 8)] + [(0, -handle_len - 2 * k - k * 0.2)]
    mesh.lathe(knob_m or m, knob, (-drop, 0.012), 14, axis="x")
    return mesh


def magazine(m, z_len, depth, width, rake=0.0, floor_m=None):
    """A box magazine in its own frame: its top at y = 0 under the action, `rake` metres of forward lean at
    the bottom, a lip at the floor plate."""
    mesh = Mesh()
    h = width / 2
    slab(mesh, m, [(-z_len / 2, 0, 0), (z_len / 2, 0, 0), (z_len / 2 + rake, -depth, 0.004),
                   (-z_len / 2 + rake, -depth, 0.004)], h, 0.002)
    slab(mesh, floor_m or m, [(-z_len / 2 + rake - 0.004, -depth + 0.004, 0.002),
                              (z_len / 2 + rake + 0.004, -depth + 0.004, 0.002),
                              (z_len / 2 + rake + 0.004, -depth - 0.006, 0.003),
                              (-z_len / 2 + rake - 0.004, -depth - 0.006, 0.003)], h + 0.002, 0.002)
    return mesh


def pistol_grip(m, height, rake, width=0.016, thumb_rest=True):
    """A pistol grip in its own frame: its top at y = 0 behind the trigger, leaning back by `rake` metres over
    its height, finger grooves at the front."""
    mesh = Mesh()
    pts = [(-0.035, 0.0, 0.004), (0.012, 0.0, 0.0)]
    for k in range(1, 4):  # finger grooves down the front
        f = k / 4
        pts.append((0.012 - rake * f + (0.004 if k % 2 else -0.002), -height * f, 0.006))
    pts += [(0.010 - rake, -height, 0.008), (-0.035 - rake, -height, 0.01)]
    if thumb_rest:
        pts.append((-0.04 - rake * 0.5, -height * 0.5, 0.01))
    slab(mesh, m, pts, width, 0.003)
    return mesh


def trigger_guard(mesh, m, z, depth=0.03):
    slab(mesh, m, [(z - 0.045, 0.0, 0.0), (z + 0.03, 0.0, 0.0), (z + 0.03, -0.004, 0.0), (z + 0.005, -depth, 0.01),
                   (z - 0.04, -depth, 0.008), (z - 0.04, -depth + 0.005, 0.0), (z + 0.0, -depth + 0.005, 0.006),
                   (z + 0.02, -0.004, 0.0), (z - 0.045, -0.004, 0.0)], 0.004, 0.0015, steps=2)
    slab(mesh, m, [(z - 0.006, 0.0, 0.0), (z + 0.002, 0.0, 0.0), (z - 0.004, -0.02, 0.003), (z - 0.01, -0.02, 0.0)],
         0.0025, 0.001, steps=1)


def rail(mesh, m, z0, z1, y):
    """A Picatinny rail on top of the action: a dovetail cross-section with its slots as raised teeth."""
    section(mesh, m, [(-0.011, y, 0), (0.011, y, 0), (0.011, y + 0.004, 0), (0.0105, y + 0.006, 0),
                      (-0.0105, y + 0.006, 0), (-0.011, y + 0.004, 0)], z0, z1, 0.001, 1)
    z = z0 + 0.006
    while z + 0.006 < z1:  # the teeth square-cut: too small for a bevel to show
        section(mesh, m, [(-0.0105, y + 0.006, 0), (0.0105, y + 0.006, 0), (0.0105, y + 0.0095, 0),
                          (-0.0105, y + 0.0095, 0)], z, z + 0.0052, 0.0, 1)
        z += 0.01


# ---- the five rifles --------------------------------------------------------------------------------------------


def scout():
    """A classic bolt-action service rifle, sporterised: walnut stock with a handguard to the barrel band, blued
    steel, a front post and a rear notch, and a small scope on low rings."""
    w, s = MAT["walnut"], MAT["blued"]
    body = Mesh()
    taper = lambda z, y: 0.021 if z < -0.12 else 0.021 - (z + 0.12) * 0.012  # noqa: E731
    slab(body, w, [(-0.45, 0.03, 0.01), (-0.45, -0.095, 0.012), (-0.36, -0.085, 0.03), (-0.1, -0.03, 0.02),
                   (-0.045, -0.035, 0.0), (0.07, -0.01, 0.0), (0.2, -0.01, 0.01), (0.38, 0.005, 0.01),
                   (0.4, 0.03, 0.005), (0.06, 0.03, 0.0), (-0.12, 0.022, 0.02), (-0.3, 0.028, 0.02)], taper, 0.004)
    slab(body, w, [(0.08, 0.036, 0), (0.32, 0.036, 0), (0.33, 0.052, 0.008), (0.09, 0.052, 0.008)],
         0.015, 0.004)  # the handguard over the barrel
    slab(body, MAT["rubber"], [(-0.462, 0.032, 0.004), (-0.448, 0.032, 0), (-0.448, -0.097, 0), (-0.462, -0.097, 0.006)],
         0.022, 0.002)
    round_receiver(body, s, -0.1, 0.08, 0.015)
    barrel(body, s, 0.08, 0.62, 0.012, 0.0085)
    body.lathe(s, [(0.0, 0.34), (0.02, 0.34), (0.02, 0.352), (0.0, 0.352)], (0, BORE), 20)  # barrel band
    trigger_guard(body, s, -0.025)
    # Iron sights: a hooded front post near the muzzle and a notched rear leaf ahead of the receiver.
    slab(body, s, [(0.585, BORE + 0.008, 0), (0.605, BORE + 0.008, 0), (0.6, BORE + 0.03, 0.002),
                   (0.592, BORE + 0.03, 0.002)], 0.0025, 0.0008, steps=1)
    section(body, s, [(-0.008, BORE + 0.012, 0), (0.008, BORE + 0.012, 0), (0.008, BORE + 0.028, 0.002),
                      (0.002, BORE + 0.028, 0), (0.002, BORE + 0.021, 0), (-0.002, BORE + 0.021, 0),
                      (-0.002, BORE + 0.028, 0), (-0.008, BORE + 0.028, 0.002)], 0.11, 0.118, 0.0008, 1)
    for z in (-0.05, 0.05):
        ring(body, s, z, 0.0125, 0.1, BORE + 0.012)
    grip = Mesh()  # the wrist's checkered panel
    slab(grip, MAT["walnut"], [(-0.09, -0.005, 0.008), (-0.035, -0.01, 0.008), (-0.04, -0.045, 0.008),
                               (-0.1, -0.04, 0.008)], 0.0225, 0.003)
    return dict(body=body, grip=grip,
                bolt=bolt(0.0085, 0.1, 0.05, 0.009, s, MAT["bright"], 0.012),
                scope=scope_mesh(0.26, 0.0125, 0.018, turret=0.012),
                magazine=magazine(s, 0.07, 0.012, 0.03, floor_m=s))


def scope_mesh(length, tube, objective, turret=0.018, m=None):
    mesh = Mesh()
    scope(mesh, m or MAT["anodised"], length, tube, objective, turret_height=turret)
    return mesh


def ranger():
    """A wooden hunting rifle: a pale Monte Carlo stock with a raised comb, a schnabel fore-end and a black
    grip cap; a slim barrel that tapers to the muzzle; a hunting scope."""
    w, s = MAT["birch"], MAT["blued"]
    body = Mesh()
    taper = lambda z, y: 0.022 if z < -0.1 else max(0.014, 0.022 - (z + 0.1) * 0.02)  # noqa: E731
    slab(body, w, [(-0.44, 0.045, 0.008), (-0.44, -0.1, 0.012), (-0.34, -0.09, 0.04), (-0.1, -0.03, 0.02),
                   (-0.05, -0.04, 0.0), (0.08, -0.012, 0.0), (0.24, -0.004, 0.012), (0.28, 0.01, 0.0),
                   (0.275, 0.03, 0.004), (0.06, 0.03, 0.0), (-0.1, 0.02, 0.012), (-0.2, 0.045, 0.01),
                   (-0.3, 0.05, 0.01)], taper, 0.005)
    slab(body, MAT["polymer_black"], [(0.274, 0.03, 0), (0.29, 0.03, 0.004), (0.29, 0.006, 0.004), (0.278, 0.006, 0)],
         0.014, 0.002)  # the fore-end tip
    slab(body, MAT["rubber"], [(-0.455, 0.047, 0.004), (-0.438, 0.047, 0), (-0.438, -0.102, 0),
                               (-0.455, -0.102, 0.006)], 0.023, 0.002)
    round_receiver(body, s, -0.09, 0.09, 0.0155)
    barrel(body, s, 0.09, 0.6, 0.0125, 0.0075, 22)
    trigger_guard(body, s, -0.02)
    for z in (-0.055, 0.06):
        ring(body, s, z, 0.0127, 0.102, BORE + 0.012)
    grip = Mesh()
    slab(grip, w, [(-0.1, -0.03, 0.01), (-0.045, -0.04, 0.0), (-0.05, -0.08, 0.01), (-0.075, -0.085, 0.0),
                   (-0.115, -0.05, 0.01)], 0.018, 0.004)
    slab(grip, MAT["polymer_black"], [(-0.05, -0.078, 0.0), (-0.075, -0.083, 0.0), (-0.077, -0.09, 0.0),
                                      (-0.052, -0.085, 0.0)], 0.016, 0.001, steps=1)
    return dict(body=body, grip=grip,
                bolt=bolt(0.009, 0.11, 0.055, 0.01, s, s, 0.014),
                scope=scope_mesh(0.32, 0.0127, 0.024),
                magazine=magazine(s, 0.075, 0.022, 0.028, floor_m=s))


def marksman():
    """A polymer tactical rifle: a black chassis with a skeleton stock and an adjustable cheek rest, a pistol
    grip, a rail, a free-floating handguard, a parkerised barrel and a long suppressor."""
    pb, pk, an = MAT["polymer_black"], MAT["parkerised"], MAT["anodised"]
    body = Mesh()
    # The skeleton stock: an upper arm to the cheek rest, a lower arm to the toe, joined at the butt plate.
    slab(body, pb, [(-0.44, 0.05, 0.006), (-0.44, -0.1, 0.01), (-0.4, -0.1, 0.01), (-0.22, -0.04, 0.0),
                    (-0.12, -0.02, 0.004), (-0.08, 0.025, 0.004), (-0.24, 0.03, 0.0), (-0.41, 0.03, 0.0),
                    (-0.41, 0.05, 0.0)], 0.018, 0.003)
    slab(body, pb, [(-0.38, 0.05, 0.004), (-0.2, 0.05, 0.004), (-0.2, 0.065, 0.006), (-0.38, 0.065, 0.006)],
         0.016, 0.003)  # the cheek rest on its posts
    slab(body, an, [(-0.33, 0.03, 0), (-0.325, 0.03, 0), (-0.325, 0.05, 0), (-0.33, 0.05, 0)], 0.004, 0.001, 1)
    slab(body, an, [(-0.25, 0.03, 0), (-0.245, 0.03, 0), (-0.245, 0.05, 0), (-0.25, 0.05, 0)], 0.004, 0.001, 1)
    slab(body, MAT["rubber"], [(-0.455, 0.052, 0.004), (-0.438, 0.052, 0), (-0.438, -0.102, 0),
                               (-0.455, -0.102, 0.006)], 0.02, 0.002)
    # The chassis under the action and the handguard around the barrel, as cross-sections.
    section(body, an, [(-0.017, -0.02, 0.004), (0.017, -0.02, 0.004), (0.017, 0.022, 0.002),
                       (-0.017, 0.022, 0.002)], -0.11, 0.09, 0.002)
    section(body, pb, [(-0.02, 0.0, 0.006), (0.02, 0.0, 0.006), (0.022, 0.035, 0.004), (0.018, 0.058, 0.004),
                       (-0.018, 0.058, 0.004), (-0.022, 0.035, 0.004)], 0.09, 0.38, 0.003)
    round_receiver(body, pk, -0.1, 0.09, 0.016)
    rail(body, an, -0.11, 0.36, 0.05)
    barrel(body, pk, 0.09, 0.52, 0.013, 0.011, 20, crown=False)
    suppressor(body, pk, 0.52, 0.16, 0.019)
    trigger_guard(body, an, -0.02, 0.035)
    for z in (-0.06, 0.06):
        ring(body, an, z, 0.015, 0.108, 0.059)
    return dict(body=body, grip=pistol_grip(pb, 0.1, 0.03, 0.015),
                bolt=bolt(0.009, 0.11, 0.05, 0.011, pk, pb, 0.0),
                scope=scope_mesh(0.34, 0.015, 0.026, 0.02),
                magazine=magazine(an, 0.08, 0.06, 0.03, 0.006))


def longbow():
    """A bullpup: the action sits in the stock behind the grip, so the rifle is short for its barrel; a tan
    polymer shell with a cheek piece, the magazine behind the grip, a tall scope on a long rail, a short brake."""
    pt, pk, an = MAT["polymer_tan"], MAT["parkerised"], MAT["anodised"]
    body = Mesh()
    slab(body, pt, [(-0.36, 0.05, 0.01), (-0.36, -0.09, 0.012), (-0.3, -0.09, 0.01), (-0.24, -0.05, 0.0),
                    (-0.05, -0.045, 0.004), (-0.03, -0.02, 0.004), (0.15, -0.02, 0.008), (0.24, 0.005, 0.01),
                    (0.24, 0.05, 0.008), (0.0, 0.058, 0.01), (-0.15, 0.055, 0.01), (-0.3, 0.065, 0.012)],
         lambda z, y: 0.026 if z < -0.05 else 0.022, 0.005)
    slab(body, MAT["rubber"], [(-0.375, 0.052, 0.004), (-0.358, 0.052, 0), (-0.358, -0.092, 0),
                               (-0.375, -0.092, 0.006)], 0.026, 0.002)
    rail(body, an, -0.2, 0.2, 0.058)
    barrel(body, pk, 0.24, 0.55, 0.0135, 0.012, 20, crown=False)
    brake(body, pk, 0.55, 0.05, 0.017, 2)
    trigger_guard(body, pt, 0.02, 0.04)
    for z in (-0.07, 0.05):
        ring(body, an, z, 0.015, 0.125, 0.067)
    return dict(body=body, grip=pistol_grip(pt, 0.095, 0.02, 0.016),
                bolt=bolt(0.009, 0.1, 0.045, 0.01, pk, MAT["polymer_black"], 0.0),
                scope=scope_mesh(0.32, 0.015, 0.028, 0.02),
                magazine=magazine(MAT["polymer_black"], 0.08, 0.065, 0.032, -0.008))


def quiverstone():
    """A heavy anti-materiel rifle: a long parkerised receiver with a monopod under the butt, a thick barrel
    ending in a two-chamber muzzle brake, a bipod on the fore-end, a big box magazine and a large scope."""
    pk, pb, an = MAT["parkerised"], MAT["polymer_black"], MAT["anodised"]
    body = Mesh()
    # The butt: a steel frame with a rubber pad and a polymer cheek piece.
    slab(body, pk, [(-0.5, 0.055, 0.008), (-0.5, -0.11, 0.01), (-0.44, -0.11, 0.008), (-0.22, -0.035, 0.0),
                    (-0.12, -0.03, 0.0), (-0.12, 0.03, 0.0), (-0.44, 0.035, 0.0), (-0.44, 0.055, 0.0)], 0.02,
         0.004)
    slab(body, pb, [(-0.44, 0.035, 0.004), (-0.24, 0.035, 0.0), (-0.24, 0.075, 0.008), (-0.43, 0.075, 0.008)],
         0.018, 0.004)
    slab(body, MAT["rubber"], [(-0.52, 0.06, 0.005), (-0.498, 0.06, 0), (-0.498, -0.115, 0), (-0.52, -0.115, 0.008)],
         0.026, 0.003)
    # The monopod under the butt.
    slab(body, an, [(-0.42, -0.09, 0), (-0.4, -0.085, 0), (-0.4, -0.17, 0.003), (-0.42, -0.17, 0.003)], 0.007,
         0.0015, 1)
    body.lathe(MAT["rubber"], [(0, -0.182), (0.012, -0.182), (0.012, -0.17), (0, -0.17)], (0, -0.41), 14, axis="y")
    # The receiver: a tall squared section with a flat top rail, then the barrel's heavy sleeve and fore-end.
    section(body, pk, [(-0.024, -0.03, 0.006), (0.024, -0.03, 0.006), (0.024, 0.05, 0.004),
                       (-0.024, 0.05, 0.004)], -0.13, 0.16, 0.003)
    section(body, pk, [(-0.02, -0.03, 0.008), (0.02, -0.03, 0.008), (0.02, 0.04, 0.004),
                       (-0.02, 0.04, 0.004)], 0.16, 0.36, 0.003)
    rail(body, an, -0.13, 0.34, 0.05)
    barrel(body, pk, 0.36, 0.66, 0.018, 0.016, 22, crown=False)
    brake(body, pk, 0.66, 0.12, 0.03, 2)
    trigger_guard(body, pk, -0.02, 0.04)
    # The bipod: a clamp on the fore-end and two legs splayed down and forward, with feet.
    section(body, an, [(-0.022, -0.04, 0.004), (0.022, -0.04, 0.004), (0.022, -0.025, 0), (-0.022, -0.025, 0)],
            0.31, 0.34, 0.0015)
    for side in (-1, 1):
        leg = Mesh()
        slab(leg, an, [(0.0, 0.0, 0.0), (0.014, 0.0, 0.0), (0.05, -0.21, 0.004), (0.036, -0.21, 0.004)], 0.006,
             0.0015, 1)
        for q in range(len(leg.parts[an.name].pos)):
            x, y, z = leg.parts[an.name].pos[q]
            # Splay the leg outward as it goes down.
            leg.parts[an.name].pos[q] = (x + side * (0.024 - y * 0.3), y - 0.035, z + 0.318)
        part = body.part(an)
        base = len(part.pos)
        part.pos += leg.parts[an.name].pos
        nrm = leg.parts[an.name].nrm
        part.nrm += [_unit((nx, ny + 0.3 * side * nx, nz)) for nx, ny, nz in nrm]  # the shear's normals
        part.uv += leg.parts[an.name].uv
        part.idx += [base + i for i in leg.parts[an.name].idx]
        foot_x = side * (0.024 + 0.21 * 0.3)
        foot_y = -0.21 - 0.035
        body.lathe(MAT["rubber"], [(0, foot_y - 0.012), (0.011, foot_y - 0.012), (0.012, foot_y - 0.004),
                                   (0.007, foot_y + 0.004), (0, foot_y + 0.004)], (foot_x, 0.361), 12, axis="y")
    for z in (-0.08, 0.1):
        ring(body, an, z, 0.017, 0.13, 0.059)
    return dict(body=body, grip=pistol_grip(pb, 0.105, 0.03, 0.017),
                bolt=bolt(0.012, 0.15, 0.06, 0.013, pk, pb, 0.0),
                scope=scope_mesh(0.42, 0.017, 0.034, 0.024),
                magazine=magazine(pk, 0.11, 0.07, 0.04, 0.0, pb))


# Per rifle: how it is built, and where its parts sit in the rifle's frame (glTF's). `bolt_travel` is how far
# back the bolt is drawn to eject the case, `muzzle` where the bore ends.
RIFLES = [
    dict(build=scout, bolt=(0, BORE, -0.1), scope=(0, 0.1, 0.0), magazine=(0, -0.01, 0.0), grip=(0, 0, 0),
         bolt_travel=0.085, muzzle=0.62),
    dict(build=ranger, bolt=(0, BORE, -0.09), scope=(0, 0.102, 0.0), magazine=(0, -0.012, 0.01), grip=(0, 0, 0),
         bolt_travel=0.09, muzzle=0.6),
    dict(build=marksman, bolt=(0, BORE, -0.1), scope=(0, 0.108, 0.0), magazine=(0, -0.02, 0.03),
         grip=(0, -0.02, -0.04), bolt_travel=0.1, muzzle=0.68),
    dict(build=longbow, bolt=(0, BORE, -0.3), scope=(0, 0.125, -0.01), magazine=(0, -0.045, -0.13),
         grip=(0, -0.02, 0.0), bolt_travel=0.09, muzzle=0.6),
    dict(build=quiverstone, bolt=(0, BORE, -0.13), scope=(0, 0.13, 0.01), magazine=(0, -0.03, 0.05),
         grip=(0, -0.03, -0.05), bolt_travel=0.13, muzzle=0.78),
]

PART_NAMES = ("Bolt", "Scope", "Magazine", "Grip")


def parts(i):
    """Where each part of rifle i sits in the rifle (in glTF's frame), the bolt's travel and the muzzle."""
    r = RIFLES[i]
    return {"Bolt": r["bolt"], "Scope": r["scope"], "Magazine": r["magazine"], "Grip": r["grip"],
            "bolt_travel": r["bolt_travel"], "muzzle": r["muzzle"]}


def _unit(v):
    length = math.sqrt(v[0] ** 2 + v[1] ** 2 + v[2] ** 2) or 1.0
    return (v[0] / length, v[1] / length, v[2] / length)


def engine_position(p):
    """A point of the rifle's glTF frame in the game's: glTF's +X is the game's -X."""
    return [round(-p[0], 4) + 0.0, round(p[1], 4), round(p[2], 4)]


def nodes(i):
    r = RIFLES[i]
    built = r["build"]()
    return [Node("Rifle", built["body"], children=list(PART_NAMES)),
            Node("Bolt", built["bolt"], r["bolt"]), Node("Scope", built["scope"], r["scope"]),
            Node("Magazine", built["magazine"], r["magazine"]), Node("Grip", built["grip"], r["grip"])]


def triangles(node_list):
    return sum(len(p.idx) // 3 for n in node_list for p in n.mesh.parts.values())


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="write data/meshes/ under this folder instead of the repository's (default: %(default)s)")
    root = parser.parse_args().root
    out = os.path.join(root, "data", "meshes")
    os.makedirs(out, exist_ok=True)
    for i in range(len(RIFLES)):
        node_list = nodes(i)
        path = os.path.join(out, f"rifle{i}.glb")
        write_glb_nodes(path, node_list)
        print(f"wrote {path}: {triangles(node_list)} triangles")


if __name__ == "__main__":
    main()
