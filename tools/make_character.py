#!/usr/bin/env python3
"""Writes the skinned characters of data/meshes/characters/: one human skeleton of 20 joints with the clips
Idle, Walk, Run and Death, dressed in three outfits, each in six looks, as glTF 2.0 binary files:

  target[_1.._5].glb          an armed man: fatigues, a vest with pouches and a radio, belt, thigh holster,
                              boots, a cap or helmet with a red band, a red armband, a rifle across the chest
  civilian_coat[_1.._5].glb   a civilian in a long coat with collar and buttons, trousers and shoes; a hat or
                              none, a bag or none
  civilian_dress[_1.._5].glb  a civilian in a dress with a flared skirt, long hair or a bun; a sun hat or none,
                              a bag or none

Heads have a nose, brows, eye sockets, ears and a mouth; hands fingers and a thumb. The looks differ in skin
tone, hair, clothing colours, hat and bag (the tables in `looks`). Targets and civilians differ in outline
(rifle, vest, cap or helmet against coat tails or a skirt), not only in colour, so a player can tell them
apart through the scope. Each file holds two levels of detail on the same skin: the full mesh and a far one of
a few hundred triangles, whose mesh node names in `extras.lodDistance` the distance from which it is drawn.
Every part is bound rigidly to one joint. The output is deterministic (no random numbers, keys sorted); run it
from anywhere after changing the shapes or clips below and commit the files.

glTF's frame is right-handed with Y up and the character facing +Z, so its left side is +X (the engine
mirrors X on load).
"""
import argparse
import json
import math
import os
import struct

import numpy as np

# [SECTION] skeleton ---------------------------------------------------------------------------------------

# name, parent, offset from the parent (metres). Rest pose: every rotation is identity, arms hang down.
JOINTS = [
    ("Root", None, (0, 0, 0)),
    ("Hips", "Root", (0, 0.95, 0)),
    ("Spine", "Hips", (0, 0.12, 0)),
    ("Chest", "Spine", (0, 0.20, 0)),
    ("Neck", "Chest", (0, 0.20, 0)),
    ("Head", "Neck", (0, 0.10, 0)),
]
for side, sx in (("L", 1), ("R", -1)):
    JOINTS += [
        ("Shoulder" + side, "Chest", (0.10 * sx, 0.15, 0)),
        ("UpperArm" + side, "Shoulder" + side, (0.10 * sx, 0, 0)),
        ("LowerArm" + side, "UpperArm" + side, (0, -0.28, 0)),
        ("Hand" + side, "LowerArm" + side, (0, -0.25, 0)),
    ]
for side, sx in (("L", 1), ("R", -1)):
    JOINTS += [
        ("UpperLeg" + side, "Hips", (0.10 * sx, -0.05, 0)),
        ("LowerLeg" + side, "UpperLeg" + side, (0, -0.42, 0)),
        ("Foot" + side, "LowerLeg" + side, (0, -0.40, 0)),
    ]
INDEX = {name: i for i, (name, _, _) in enumerate(JOINTS)}


def world_positions():
    out = {}
    for name, parent, off in JOINTS:
        base = out[parent] if parent else np.zeros(3)
        out[name] = base + np.array(off, dtype=np.float64)
    return out


WORLD = world_positions()

# [SECTION] shapes -----------------------------------------------------------------------------------------


def hexcolor(text):
    text = text.lstrip("#")
    return [int(text[i:i + 2], 16) / 255.0 for i in (0, 2, 4)] + [1.0]


def shade(color, f):
    return [min(1.0, c * f) for c in color[:3]] + [1.0]


class Mesh:
    """Triangles with a colour and one joint per vertex: smooth lathes (heads, bodies, limbs) and flat solids
    (boots, hands, gear)."""

    def __init__(self):
        self.pos, self.nrm, self.col, self.jnt, self.idx = [], [], [], [], []

    def _vertex(self, p, n, color, joint):
        self.pos.append(np.asarray(p, dtype=np.float64))
        self.nrm.append(np.asarray(n, dtype=np.float64))
        self.col.append(color)
        self.jnt.append(INDEX[joint])
        return len(self.pos) - 1

    def loft(self, joint, rings, color, smooth=False):
        """A closed solid through `rings` (closed loops of the same number of points, from one end to the
        other), capped at both ends. Every face is turned away from the middle of the rings it joins (a cap
        away from its neighbour), so the solid need only be convex around its axis. Smooth solids share their
        side vertices, whose normals are the sum of their faces'; caps are flat."""
        rings = [np.array(r, dtype=np.float64) for r in rings]
        n = len(rings[0])
        mids = [r.mean(axis=0) for r in rings]
        faces = []  # (four points as (ring, k), the point the face looks away from)
        for r in range(len(rings) - 1):
            inner = (mids[r] + mids[r + 1]) / 2
            for k in range(n):
                j = (k + 1) % n
                faces.append(([(r, k), (r, j), (r + 1, j), (r + 1, k)], inner))
        at = lambda rk: rings[rk[0]][rk[1]]
        oriented = []
        for corners, inner in faces:
            p = [at(c) for c in corners]
            normal = np.cross(p[1] - p[0], p[2] - p[0]) + np.cross(p[2] - p[0], p[3] - p[0])
            if np.dot(normal, sum(p) / 4 - inner) < 0:
                corners = corners[::-1]
            oriented.append(corners)
        if smooth:
            ids, sums = {}, {}
            tris = []
            for corners in oriented:
                for a, b, c in ((corners[0], corners[1], corners[2]), (corners[0], corners[2], corners[3])):
                    normal = np.cross(at(b) - at(a), at(c) - at(a))
                    if np.linalg.norm(normal) < 1e-12:
                        continue
                    tris.append((a, b, c))
                    for v in (a, b, c):
                        sums[v] = sums.get(v, 0) + normal
            for v, s in sorted(sums.items()):
                ids[v] = self._vertex(at(v), s / np.linalg.norm(s), color, joint)
            for a, b, c in tris:
                self.idx += [ids[a], ids[b], ids[c]]
        else:
            for corners in oriented:
                self._polygon([at(c) for c in corners], color, joint)
        for r, away in ((0, mids[1]), (len(rings) - 1, mids[-2])):
            ring = rings[r]
            normal = np.cross(ring[1] - ring[0], ring[2] - ring[0])
            k = 2
            while np.linalg.norm(normal) < 1e-12 and k + 1 < n:
                normal = np.cross(ring[k] - ring[0], ring[k + 1] - ring[0])
                k += 1
            self._polygon(list(ring) if np.dot(normal, mids[r] - away) > 0 else list(ring[::-1]), color, joint)

    def _polygon(self, points, color, joint):
        """A flat face with its points counter-clockwise seen from outside, as a fan from the first."""
        normal = sum(np.cross(points[i] - points[0], points[i + 1] - points[0]) for i in range(1, len(points) - 1))
        normal = normal / np.linalg.norm(normal)
        base = len(self.pos)
        for p in points:
            self._vertex(p, normal, color, joint)
        for i in range(1, len(points) - 1):
            if np.linalg.norm(np.cross(points[i] - points[0], points[i + 1] - points[0])) > 1e-12:
                self.idx += [base, base + i, base + i + 1]

    def tilted_box(self, joint, center, degrees, along, length, thickness, depth, color, offset=0.0):
        """A box whose long side runs through `center` in the XY plane at `degrees` from +X: from `along` −
        length/2 to `along` + length/2 along that line, shifted by `offset` across it."""
        a = math.radians(degrees)
        u = np.array([math.cos(a), math.sin(a), 0.0])
        v = np.array([-math.sin(a), math.cos(a), 0.0])
        c = np.array(center, dtype=np.float64) + u * along + v * offset
        corner = lambda i, j, k: c + u * (length / 2) * i + v * (thickness / 2) * j + np.array([0, 0, depth / 2]) * k
        self.loft(joint, [[corner(-1, j, k) for j, k in ((-1, -1), (1, -1), (1, 1), (-1, 1))],
                          [corner(1, j, k) for j, k in ((-1, -1), (1, -1), (1, 1), (-1, 1))]], color)

    def box(self, joint, lo, hi, color):
        x0, y0, z0 = lo
        x1, y1, z1 = hi
        self.loft(joint, [[(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)],
                          [(x0, y1, z0), (x1, y1, z0), (x1, y1, z1), (x0, y1, z1)]], color)

    def lathe(self, joint, center, rings, color, sides, smooth=True, angle0=None):
        """An upright solid around `center` (x, z) through `rings` (y, rx, rz) or (y, rx, rz, dz: the ring's
        centre moved forward), bottom to top."""
        cx, cz = center
        a0 = math.pi / sides if angle0 is None else angle0
        loops = []
        for ring in rings:
            y, rx, rz = ring[:3]
            dz = ring[3] if len(ring) > 3 else 0.0
            loops.append([(cx + rx * math.sin(a0 + 2 * math.pi * k / sides), y,
                           cz + dz + rz * math.cos(a0 + 2 * math.pi * k / sides)) for k in range(sides)])
        self.loft(joint, loops, color, smooth)

    def bar_x(self, joint, x0, x1, y, z, color):
        """A solid along X from `x0` to `x1` whose cross-sections are the rectangles y = (bottom, top), z = (back,
        front), each given at x0 and at x1: brows, eye sockets and straps that follow a curved surface."""
        ring = lambda x, ys, zs: [(x, ys[0], zs[0]), (x, ys[1], zs[0]), (x, ys[1], zs[1]), (x, ys[0], zs[1])]
        self.loft(joint, [ring(x0, y[0], z[0]), ring(x1, y[1], z[1])], color)

    def bar_z(self, joint, sections, color):
        """A solid along Z through `sections`, each (z, x half-width, x centre, y bottom, y top): boots and feet."""
        self.loft(joint, [[(cx - hx, y0, z), (cx + hx, y0, z), (cx + hx, y1, z), (cx - hx, y1, z)]
                          for z, hx, cx, y0, y1 in sections], color)


# [SECTION] people -----------------------------------------------------------------------------------------
#
# Every vertex is bound to one joint and, wherever it can, lies inside the hit box that the character
# templates (tools/make_mission_scene.py) pin to that joint: head sphere (r 0.14 at y 1.66), chest box
# (0.40 × 0.60 × 0.26 at 1.28), hips box (0.36 × 0.16 × 0.24 at 0.91; the civilians' reaches down over coat
# tails and skirts), upper arms, forearms with the hands, thighs, shins with the boots. What sticks out (hat
# brims, toes, the rifle, bags) is on a joint whose box no other box's covers at rest, so the boxes follow
# the drawn body at every frame. Hands hang from the forearm and boots from the shin (neither bends on its
# own in the clips). glTF's left is +X: `sx` is +1 for the left side.

NEAR, FAR = 0, 1  # the two levels of detail: up close, and beyond LOD_DISTANCE
# Metres at a 60° view (a body some 55 pixels tall in a window 720 high); through a scope the renderer scales it
# by the zoom.
LOD_DISTANCE = 20.0


def head(m, look, d):
    skin, hair = look["skin"], look["hair"]
    sides = 12 if d == NEAR else 6
    m.lathe("Neck", (0, 0), [(1.44, 0.052, 0.052), (1.60, 0.046, 0.048)], skin, sides)
    if d == FAR:
        m.lathe("Head", (0, 0), [(1.585, 0.06, 0.07, 0.015), (1.67, 0.083, 0.097), (1.79, 0.06, 0.07)], skin, 6)
        m.box("Head", (-0.015, 1.64, 0.085), (0.015, 1.69, 0.115), skin)
        return
    m.lathe("Head", (0, 0), [(1.585, 0.050, 0.055, 0.015), (1.60, 0.062, 0.075, 0.02), (1.63, 0.072, 0.088, 0.012),
                             (1.665, 0.080, 0.095, 0.006), (1.70, 0.084, 0.098, 0.0), (1.74, 0.082, 0.094, -0.006),
                             (1.775, 0.066, 0.078, -0.01), (1.80, 0.035, 0.045, -0.012)], skin, sides)
    # Nose: a wedge from the bridge to the tip.
    m.loft("Head", [[(0, 1.697, 0.102), (0.010, 1.697, 0.090), (-0.010, 1.697, 0.090)],
                    [(0, 1.643, 0.124), (0.018, 1.640, 0.092), (-0.018, 1.640, 0.092)]], skin)
    dark, brow = shade(skin, 0.5), shade(skin, 0.92)
    for sx in (1, -1):
        # Brow ridge, eyebrow, the eye socket under it and the ear, following the head's curve.
        m.bar_x("Head", 0.010 * sx, 0.058 * sx, ((1.697, 1.711), (1.699, 1.711)), ((0.089, 0.107), (0.066, 0.082)),
                brow)
        m.bar_x("Head", 0.014 * sx, 0.054 * sx, ((1.709, 1.716), (1.709, 1.714)), ((0.094, 0.106), (0.070, 0.080)),
                hair)
        m.bar_x("Head", 0.014 * sx, 0.052 * sx, ((1.672, 1.697), (1.675, 1.697)), ((0.092, 0.099), (0.074, 0.082)),
                look.get("eyes") or dark)
        m.bar_x("Head", 0.076 * sx, 0.093 * sx, ((1.635, 1.690), (1.640, 1.685)), ((-0.012, 0.022), (-0.010, 0.018)),
                brow)
    # Mouth.
    m.bar_x("Head", -0.022, 0.022, ((1.614, 1.621), (1.614, 1.621)), ((0.090, 0.097), (0.090, 0.097)), shade(skin, 0.6))


def hair_cut(m, look, d, style):
    hair = look["hair"]
    sides = 12 if d == NEAR else 6
    if style == "bald":
        return
    m.lathe("Head", (0, 0), [(1.725, 0.090, 0.104, -0.004), (1.765, 0.086, 0.098, -0.008),
                             (1.795, 0.070, 0.082, -0.012),
                             (1.815, 0.040, 0.050, -0.012)], hair, sides)
    if d == NEAR:
        m.box("Head", (-0.06, 1.61, -0.105), (0.06, 1.73, -0.055), hair)
    if style == "long":
        # Down the back: the upper part on the head, the lower on the back.
        m.box("Head", (-0.085, 1.60, -0.11), (0.085, 1.73, -0.05), hair)
        m.box("Chest", (-0.09, 1.40, -0.125), (0.09, 1.585, -0.07), hair)
    elif style == "bun":
        m.lathe("Head", (0, -0.11), [(1.70, 0.035, 0.03), (1.74, 0.04, 0.035),
                                     (1.78, 0.03, 0.025)], hair, sides // 2 + 2)


def torso(m, color, d, chest=1.0):
    sides = 12 if d == NEAR else 6
    m.lathe("Chest", (0, 0), [(0.985, 0.155, 0.100), (1.05, 0.150, 0.098), (1.15, 0.160, 0.105),
                              (1.27, 0.175, 0.113 * chest), (1.36, 0.185, 0.117), (1.43, 0.180, 0.110),
                              (1.48, 0.140, 0.090), (1.50, 0.070, 0.060)][::1 if d == NEAR else 2], color, sides)
    m.lathe("Hips", (0, 0), [(0.84, 0.150, 0.100), (0.90, 0.162, 0.106), (0.99, 0.156, 0.101)], color, sides)


def arms(m, look, d, sleeve, forearm, cuff=None, gloves=None):
    sides = 8 if d == NEAR else 5
    skin = look["skin"]
    for side, sx in (("L", 1), ("R", -1)):
        x = WORLD["UpperArm" + side][0]
        m.lathe("UpperArm" + side, (x, 0), [(1.14, 0.042, 0.046), (1.22, 0.046, 0.05), (1.35, 0.052, 0.055),
                                            (1.43, 0.055, 0.058), (1.465, 0.042, 0.046)][::1 if d == NEAR else 4],
                sleeve, sides)
        m.lathe("LowerArm" + side, (x, 0), [(0.91, 0.032, 0.036), (1.0, 0.040, 0.042), (1.10, 0.045, 0.048),
                                            (1.16, 0.044, 0.047)][::1 if d == NEAR else 3], forearm, sides)
        if cuff and d == NEAR:
            m.lathe("LowerArm" + side, (x, 0), [(0.915, 0.040, 0.044), (0.95, 0.043, 0.046)], cuff, sides)
        hand(m, side, sx, x, gloves or skin, d)


def hand(m, side, sx, x, color, d):
    """A palm with its fingers curled forward and a thumb, all inside the forearm's hit box."""
    joint = "Hand" + side
    if d == FAR:
        m.box(joint, (x - 0.018, 0.80, -0.03), (x + 0.018, 0.90, 0.04), color)
        return
    level = lambda cx, hx, y, z0, z1: [(cx - hx, y, z0), (cx + hx, y, z0), (cx + hx, y, z1), (cx - hx, y, z1)]
    m.loft(joint, [level(x, 0.015, 0.897, -0.028, 0.032), level(x, 0.019, 0.845, -0.034, 0.040),
                   level(x, 0.017, 0.800, -0.026, 0.042)], color)
    # Thumb, on the inner side, pointing forward and down.
    xi = x - 0.012 * sx
    m.loft(joint, [[(xi - 0.009, 0.875, 0.028), (xi + 0.009, 0.875, 0.028), (xi + 0.009, 0.860, 0.030),
                    (xi - 0.009, 0.860, 0.030)],
                   [(xi - 0.008, 0.848, 0.047), (xi + 0.008, 0.848, 0.047), (xi + 0.008, 0.836, 0.046),
                    (xi - 0.008, 0.836, 0.046)]], color)


def legs(m, look, d, trousers, shin=None):
    sides = 8 if d == NEAR else 5
    for side, sx in (("L", 1), ("R", -1)):
        x = WORLD["UpperLeg" + side][0]
        m.lathe("UpperLeg" + side, (x, 0), [(0.47, 0.048, 0.050), (0.52, 0.050, 0.052), (0.66, 0.060, 0.062),
                                            (0.84, 0.070, 0.072), (0.94, 0.072, 0.075)][::1 if d == NEAR else 4],
                trousers, sides)
        m.lathe("LowerLeg" + side, (x, 0), [(0.12, 0.036, 0.040), (0.25, 0.042, 0.045), (0.40, 0.052, 0.056),
                                            (0.50, 0.050, 0.052)][::1 if d == NEAR else 3], shin or trousers, sides)


def boots(m, look, d, color, high=True):
    """Boots on the shins (the clips do not bend the ankles): a shaft, the foot with a toe cap, a sole and a
    heel."""
    sole = shade(color, 0.55)
    for side, sx in (("L", 1), ("R", -1)):
        x = WORLD["LowerLeg" + side][0]
        joint = "LowerLeg" + side
        if d == FAR:
            m.box(joint, (x - 0.045, 0.0, -0.065), (x + 0.045, 0.11, 0.15), color)
            continue
        if high:
            m.lathe(joint, (x, 0), [(0.09, 0.048, 0.052), (0.24, 0.046, 0.05)], color, 8)
        m.bar_z(joint, [(-0.065, 0.040, x, 0.018, 0.10), (-0.02, 0.046, x, 0.018, 0.12), (0.05, 0.047, x, 0.018, 0.085),
                        (0.11, 0.044, x, 0.018, 0.062), (0.15, 0.034, x, 0.022, 0.045)], color)
        m.bar_z(joint, [(-0.07, 0.046, x, 0.0, 0.02), (0.155, 0.040, x, 0.0, 0.022)], sole)


# Headgear: brims and crowns on the head, outside its sphere, which nothing else covers.
def hat(m, look, d, kind):
    sides = 12 if d == NEAR else 6
    c, band = look["hat"], look.get("band", shade(look["hat"], 0.6))
    if kind == "cap":  # a peaked cap with a band
        m.lathe("Head", (0, 0.005), [(1.735, 0.094, 0.106), (1.79, 0.09, 0.10), (1.83, 0.07, 0.08)], c, sides)
        m.lathe("Head", (0, 0.005), [(1.733, 0.097, 0.109), (1.758, 0.097, 0.109)], band, sides)
        m.loft("Head", [[(-0.075, 1.742, 0.08), (0.075, 1.742, 0.08), (0.07, 1.728, 0.19), (-0.07, 1.728, 0.19)],
                        [(-0.075, 1.752, 0.08), (0.075, 1.752, 0.08), (0.07, 1.738, 0.19), (-0.07, 1.738, 0.19)]], c)
    elif kind == "helmet":
        m.lathe("Head", (0, -0.005), [(1.71, 0.102, 0.116), (1.77, 0.104, 0.118), (1.82, 0.085, 0.098),
                                      (1.85, 0.045, 0.055)], c, sides)
        m.lathe("Head", (0, -0.005), [(1.735, 0.106, 0.120), (1.755, 0.106, 0.120)], band, sides)
    elif kind == "brim":  # a wide-brimmed hat
        m.lathe("Head", (0, 0.005), [(1.752, 0.20, 0.20), (1.768, 0.20, 0.20)], c, sides + 4)
        m.lathe("Head", (0, 0.005), [(1.765, 0.092, 0.102), (1.84, 0.088, 0.098), (1.885, 0.07, 0.08)], c, sides)
        m.lathe("Head", (0, 0.005), [(1.768, 0.094, 0.104), (1.79, 0.093, 0.103)], band, sides)
    elif kind == "flatcap":
        m.lathe("Head", (0, 0.0), [(1.735, 0.094, 0.106), (1.785, 0.098, 0.115, 0.01),
                                   (1.80, 0.08, 0.10, 0.012)], c, sides)
        m.loft("Head", [[(-0.07, 1.74, 0.09), (0.07, 1.74, 0.09), (0.06, 1.735, 0.15), (-0.06, 1.735, 0.15)],
                        [(-0.07, 1.752, 0.09), (0.07, 1.752, 0.09), (0.06, 1.745, 0.15), (-0.06, 1.745, 0.15)]], c)
    elif kind == "beanie":
        m.lathe("Head", (0, -0.005), [(1.715, 0.094, 0.107), (1.78, 0.09, 0.10), (1.83, 0.06, 0.07),
                                      (1.85, 0.025, 0.03)],
                c, sides)
        m.lathe("Head", (0, -0.005), [(1.713, 0.097, 0.110), (1.74, 0.097, 0.110)], band, sides)
    elif kind == "sunhat":
        m.lathe("Head", (0, 0.0), [(1.745, 0.23, 0.23), (1.755, 0.23, 0.23)], c, sides + 4)
        m.lathe("Head", (0, 0.0), [(1.752, 0.094, 0.104), (1.83, 0.08, 0.09), (1.85, 0.05, 0.06)], c, sides)
        m.lathe("Head", (0, 0.0), [(1.755, 0.096, 0.106), (1.775, 0.095, 0.105)], band, sides)


# Bags: on the back and the back of the hip (the chest's box), or on the crook of the arm (the forearm's).
def bag(m, look, d, kind):
    c = look["bag"]
    strap = shade(c, 0.7)
    if kind == "backpack":
        m.box("Chest", (-0.12, 1.08, -0.235), (0.12, 1.42, -0.13), c)
        if d == NEAR:
            m.box("Chest", (-0.10, 1.12, -0.26), (0.10, 1.25, -0.235), shade(c, 0.85))
            for x in (-0.08, 0.08):
                m.bar_x("Chest", x - 0.02, x + 0.02, ((1.40, 1.50), (1.40, 1.50)), ((-0.02, 0.125), (-0.02, 0.125)),
                        strap)
    elif kind == "messenger":
        m.box("Chest", (0.05, 1.05, -0.215), (0.20, 1.19, -0.135), c)
        if d == NEAR:
            m.box("Chest", (0.05, 1.13, -0.222), (0.20, 1.19, -0.215), shade(c, 0.8))
            # The strap from the bag over the right shoulder.
            m.tilted_box("Chest", (0, 1.26, 0.118), -55, 0.0, 0.56, 0.035, 0.012, strap)
    elif kind == "handbag":
        for side, sx in (("L", 1),):
            x = WORLD["LowerArm" + side][0]
            m.box("LowerArm" + side, (x + 0.05 * sx, 1.03, -0.06), (x + 0.09 * sx, 1.10, 0.06), c)
            if d == NEAR:
                m.box("LowerArm" + side, (x, 1.10, -0.01), (x + 0.075 * sx, 1.108, 0.01), strap)


# [SECTION] outfits ----------------------------------------------------------------------------------------


def gunman(look, d):
    """An armed man: fatigues, a vest with pouches and a radio, belt and thigh holster, boots, a cap or helmet
    with a red band, a red armband and a rifle across the chest."""
    m = Mesh()
    cloth, vest, dark = look["top"], look["vest"], shade(look["vest"], 0.7)
    red = hexcolor("#C01818")
    head(m, look, d)
    hair_cut(m, look, d, "short")
    torso(m, cloth, d)
    arms(m, look, d, cloth, cloth, cuff=shade(cloth, 0.8), gloves=look.get("gloves"))
    legs(m, look, d, look["bottom"])
    boots(m, look, d, look["shoes"])
    hat(m, dict(look, band=red), d, look["headgear"])
    sides = 12 if d == NEAR else 6
    m.lathe("Chest", (0, 0), [(1.03, 0.185, 0.127), (1.25, 0.195, 0.134), (1.44, 0.188, 0.128)], vest, sides)
    ua = WORLD["UpperArmL"]
    m.lathe("UpperArmL", (ua[0], 0), [(1.28, 0.059, 0.059), (1.34, 0.059, 0.059)], red, 8 if d == NEAR else 5)
    if d == NEAR:
        for x in (-0.105, -0.035, 0.035, 0.105):
            m.box("Chest", (x - 0.03, 1.05, 0.12), (x + 0.03, 1.15, 0.16), dark)
        m.box("Chest", (0.105, 1.35, 0.10), (0.15, 1.43, 0.15), hexcolor("#202020"))  # radio
        m.box("Chest", (0.135, 1.43, 0.115), (0.143, 1.55, 0.123), hexcolor("#202020"))
        m.lathe("Hips", (0, 0), [(0.93, 0.166, 0.110), (0.975, 0.165, 0.109)], hexcolor("#2A2420"), 12)
        m.box("Hips", (-0.025, 0.935, 0.104), (0.025, 0.97, 0.116), hexcolor("#8A8070"))
        # Holster on the right thigh, the pistol's grip showing.
        x = WORLD["UpperLegR"][0]
        m.box("UpperLegR", (x - 0.095, 0.72, -0.035), (x - 0.065, 0.87, 0.045), hexcolor("#1E1A16"))
        m.box("UpperLegR", (x - 0.09, 0.87, -0.02), (x - 0.07, 0.92, 0.02), hexcolor("#141414"))
    # A rifle held across the chest, muzzle up to the left: stock, body, barrel, magazine.
    steel, wood = hexcolor("#1A1A1A"), look.get("stock", hexcolor("#5A3A1E"))
    across = lambda u, w, h, dd, color: m.tilted_box("Chest", (0, 1.22, 0.175), 40, u, w, h, dd, color)
    across(-0.38, 0.24, 0.07, 0.05, wood)
    across(-0.10, 0.34, 0.08, 0.07, steel)
    across(0.30, 0.48, 0.025, 0.03, steel)
    m.tilted_box("Chest", (0, 1.22, 0.175), 40, -0.02, 0.05, 0.2, 0.04, steel, offset=-0.1)
    if d == NEAR:
        m.tilted_box("Chest", (0, 1.22, 0.175), 40, 0.03, 0.12, 0.04, 0.035, steel, offset=0.06)  # scope
        m.tilted_box("Chest", (0, 1.22, 0.175), 40, 0.12, 0.14, 0.045, 0.05, wood)  # fore-end
    return m


def coat_wearer(look, d):
    """A civilian in a long coat to the knees with a collar and buttons, trousers, shoes; a hat or none, a bag
    or none."""
    m = Mesh()
    coat = look["top"]
    sides = 12 if d == NEAR else 6
    head(m, look, d)
    hair_cut(m, look, d, look.get("cut", "short"))
    torso(m, coat, d)
    m.lathe("Chest", (0, 0), [(0.985, 0.165, 0.110), (1.27, 0.185, 0.123), (1.43, 0.188, 0.118), (1.485, 0.15, 0.10)],
            coat, sides)
    m.lathe("Chest", (0, 0), [(1.44, 0.11, 0.095), (1.53, 0.095, 0.085)], shade(coat, 0.85), sides)  # collar
    arms(m, look, d, coat, coat, cuff=shade(coat, 0.85))
    legs(m, look, d, look["bottom"])
    boots(m, look, d, look["shoes"], high=False)
    m.lathe("Hips", (0, 0), [(0.50, 0.215, 0.150), (0.70, 0.200, 0.140), (0.90, 0.180, 0.124), (0.99, 0.170, 0.117)],
            coat, sides)
    if d == NEAR:
        for y in (1.06, 1.16, 1.26, 1.36):
            m.box("Chest", (-0.012, y, 0.118), (0.012, y + 0.022, 0.130), shade(coat, 0.5))
        m.lathe("Hips", (0, 0), [(0.95, 0.176, 0.121), (0.99, 0.174, 0.120)], shade(coat, 0.7), 12)  # belt
    hat(m, look, d, look["headgear"])
    bag(m, look, d, look["carry"])
    return m


def dress_wearer(look, d):
    """A civilian in a dress with short sleeves and a flared skirt below the knees, a belt, flat shoes; long
    hair or a bun; a sun hat or none, a bag or none."""
    m = Mesh()
    dress, skin = look["top"], look["skin"]
    sides = 12 if d == NEAR else 6
    head(m, look, d)
    hair_cut(m, look, d, look.get("cut", "long"))
    torso(m, dress, d)
    arms(m, look, d, dress, skin)
    legs(m, look, d, skin)
    boots(m, look, d, look["shoes"], high=False)
    m.lathe("Hips", (0, 0), [(0.50, 0.245, 0.19), (0.70, 0.205, 0.15), (0.90, 0.168, 0.112), (0.99, 0.160, 0.106)],
            dress, sides)
    if d == NEAR:
        m.lathe("Hips", (0, 0), [(0.95, 0.166, 0.111), (0.985, 0.162, 0.108)], look["accent"], 12)
        m.lathe("Chest", (0, 0), [(1.44, 0.12, 0.085), (1.47, 0.105, 0.08)], look["accent"], 12)  # neckline
    hat(m, look, d, look["headgear"])
    bag(m, look, d, look["carry"])
    return m


SKINS = ["#E0B894", "#C8966E", "#F1CBA8", "#9A6646", "#B8845C", "#6E4630", "#D9A67E"]
HAIRS = ["#3A2414", "#1A1410", "#6A4A2A", "#8A6A40", "#2A2A2A", "#A0A0A0", "#5A2E18"]
VARIANTS = 6  # looks of each outfit: the first keeps the outfit's own name, the others get _1 .. _5


def looks(outfit):
    """The outfit's looks, chosen from the tables by stepping through each at its own pace so that no two are
    alike."""
    out = []
    for k in range(VARIANTS):
        skin, hair = hexcolor(SKINS[(3 * k + {"target": 1, "civilian_coat": 0, "civilian_dress": 6}[outfit]) % 7]), \
            hexcolor(HAIRS[(2 * k + len(outfit)) % 7])
        if outfit == "target":
            tops = ["#4F5A32", "#6E6446", "#3E4A4A", "#2C2C2A", "#5C5236", "#48523A"]
            vests = ["#2E3320", "#3A3426", "#22262A", "#1A1A18", "#3E3624", "#2A3020"]
            out.append({"skin": skin, "hair": hair, "top": hexcolor(tops[k]), "vest": hexcolor(vests[(k + 2) % 6]),
                        "bottom": shade(hexcolor(tops[(k + 1) % 6]), 0.85),
                        "shoes": hexcolor(["#1E1A16", "#3A2A1A"][k % 2]),
                        "hat": hexcolor(tops[(k + 3) % 6]), "headgear": ["cap", "helmet", "cap"][k % 3],
                        "gloves": hexcolor("#22201C") if k % 2 else None,
                        "eyes": hexcolor("#101010") if k in (2, 5) else None})
        elif outfit == "civilian_coat":
            coats = ["#7A6048", "#34405A", "#5A5A58", "#4A5A3A", "#6A2A2E", "#A08054"]
            trousers = ["#8A8A80", "#3A3A40", "#5A4A3A", "#2A3040", "#7A7068", "#4A4038"]
            out.append({"skin": skin, "hair": hair, "top": hexcolor(coats[k]),
                        "bottom": hexcolor(trousers[(k + 1) % 6]),
                        "shoes": hexcolor(["#3A2A20", "#1A1A1A", "#5A3A22"][k % 3]),
                        "hat": hexcolor(["#2B2B30", "#5A4A3A", "#3A4A5A", "#6A6A60"][k % 4]),
                        "headgear": ["brim", "flatcap", "none", "beanie", "brim", "none"][k],
                        "cut": ["short", "short", "bald", "short", "short", "short"][k],
                        "bag": hexcolor(["#5A3A1E", "#2A2A2A", "#6A5A40"][k % 3]),
                        "carry": ["none", "messenger", "backpack", "none", "messenger", "backpack"][k]})
        else:
            dresses = ["#3A78C8", "#C84A3A", "#3A8A5A", "#8A4A9A", "#D8B040", "#E0E0D8"]
            out.append({"skin": skin, "hair": hair, "top": hexcolor(dresses[k]),
                        "accent": hexcolor(["#F0E8D8", "#2A2A2A", "#F0E8D8", "#D8C060", "#6A3A1E", "#3A78C8"][k]),
                        "shoes": hexcolor(["#6A2040", "#2A2A2A", "#8A5A30", "#1A1A1A", "#C8C0B0", "#5A2A1A"][k]),
                        "hat": hexcolor(["#E8D8A8", "#C8B888", "#F0F0E8"][k % 3]),
                        "headgear": ["none", "sunhat", "none", "none", "sunhat", "none"][k],
                        "cut": ["long", "bun", "long", "bun", "long", "long"][k],
                        "bag": hexcolor(["#C8A040", "#5A2A1A", "#2A2A2A", "#A06030", "#3A3A3A", "#8A2A2A"][k]),
                        "carry": ["handbag", "handbag", "backpack", "messenger", "none", "handbag"][k]})
    return out


OUTFIT_MAKERS = {"target": gunman, "civilian_coat": coat_wearer, "civilian_dress": dress_wearer}


# [SECTION] clips ------------------------------------------------------------------------------------------


def quat(ax=0.0, ay=0.0, az=0.0):
    """Rotation from angles in degrees about X, then Y, then Z (intrinsic X·Y·Z), as x, y, z, w."""
    def axis(v, deg):
        h = math.radians(deg) / 2
        return np.array([v[0] * math.sin(h), v[1] * math.sin(h), v[2] * math.sin(h), math.cos(h)])

    def mul(a, b):
        ax_, ay_, az_, aw = a
        bx, by, bz, bw = b
        return np.array([aw * bx + ax_ * bw + ay_ * bz - az_ * by,
                         aw * by - ax_ * bz + ay_ * bw + az_ * bx,
                         aw * bz + ax_ * by - ay_ * bx + az_ * bw,
                         aw * bw - ax_ * bx - ay_ * by - az_ * bz])
    q = mul(mul(axis((1, 0, 0), ax), axis((0, 1, 0), ay)), axis((0, 0, 1), az))
    return q / np.linalg.norm(q)


def cycle(length, keys, pose):
    """Samples pose(phase in 0..1) → {joint: (ax, ay, az)} at `keys` + 1 evenly spaced times."""
    times = [length * k / keys for k in range(keys + 1)]
    frames = [pose((k % keys) / keys) for k in range(keys + 1)]
    return times, frames


def gait(legs, knees, arms, elbows, lean, bob):
    def pose(p):
        s = math.sin(2 * math.pi * p)
        c = math.cos(2 * math.pi * p)
        knee_l = knees * max(0.0, math.sin(2 * math.pi * p - math.pi / 2)) + 5
        knee_r = knees * max(0.0, math.sin(2 * math.pi * p + math.pi / 2)) + 5
        return {
            "UpperLegL": (-legs * s, 0, 0), "UpperLegR": (legs * s, 0, 0),
            "LowerLegL": (knee_l, 0, 0), "LowerLegR": (knee_r, 0, 0),
            "FootL": (-0.3 * knee_l, 0, 0), "FootR": (-0.3 * knee_r, 0, 0),
            "UpperArmL": (arms * s, 0, -4), "UpperArmR": (-arms * s, 0, 4),
            "LowerArmL": (-elbows, 0, 0), "LowerArmR": (-elbows, 0, 0),
            "Spine": (lean, 4 * s, 0), "Chest": (0, -6 * s, 0),
            "Hips": (0, 5 * s, 0), "Head": (-lean * 0.7, 0, 0),
            "_hips_y": bob * abs(c),
        }
    return pose


def idle(p):
    s = math.sin(2 * math.pi * p)
    return {
        "Chest": (1.5 * s, 0, 0), "Head": (0, 6 * math.sin(2 * math.pi * p + 1), 0),
        "UpperArmL": (2 * s, 0, -5), "UpperArmR": (2 * s, 0, 5),
        "LowerArmL": (-8, 0, 0), "LowerArmR": (-8, 0, 0),
        "_hips_y": 0.005 * s,
    }


def death_frames():
    """Knees give, arms fly out, the body falls backwards and lies still from 1.0 s."""
    times = [0.0, 0.2, 0.4, 0.6, 0.8, 1.0, 1.2]
    frames = []
    for t in times:
        f = min(t / 1.0, 1.0)
        fall = f * f  # accelerates like a fall
        buckle = math.sin(math.pi * min(t / 0.6, 1.0)) * (1 - f) + 0.2 * f
        frames.append({
            "Root": (-88 * fall, 0, 0),
            "UpperLegL": (-35 * buckle, 0, 0), "UpperLegR": (-30 * buckle, 0, 0),
            "LowerLegL": (60 * buckle, 0, 0), "LowerLegR": (50 * buckle, 0, 0),
            "UpperArmL": (-30 * f, 0, -70 * f), "UpperArmR": (-20 * f, 0, 75 * f),
            "LowerArmL": (-20 * f, 0, 0), "LowerArmR": (-30 * f, 0, 0),
            "Head": (25 * f, 15 * f, 0), "Spine": (-10 * f, 0, 0),
            "_hips_y": -0.12 * buckle,
        })
    return times, frames


CLIPS = [
    ("Idle", True, cycle(2.0, 16, idle)),
    ("Walk", True, cycle(1.0, 16, gait(legs=28, knees=35, arms=22, elbows=15, lean=3, bob=0.03))),
    ("Run", True, cycle(0.66, 12, gait(legs=50, knees=85, arms=45, elbows=75, lean=12, bob=0.06))),
    ("Death", False, death_frames()),
]

# [SECTION] glTF binary ------------------------------------------------------------------------------------


class Writer:
    def __init__(self):
        self.bin = bytearray()
        self.views, self.accessors = [], []

    def add(self, array, component, kind, target=None, minmax=False, normalized=False):
        data = array.tobytes()
        while len(self.bin) % 4:
            self.bin.append(0)
        view = {"buffer": 0, "byteOffset": len(self.bin), "byteLength": len(data)}
        if target:
            view["target"] = target
        self.bin += data
        self.views.append(view)
        acc = {"bufferView": len(self.views) - 1, "componentType": component, "count": int(array.shape[0]),
               "type": kind}
        if normalized:
            acc["normalized"] = True
        if minmax:
            acc["min"] = [float(v) for v in np.atleast_1d(array.min(axis=0))]
            acc["max"] = [float(v) for v in np.atleast_1d(array.max(axis=0))]
        self.accessors.append(acc)
        return len(self.accessors) - 1


FLOAT, UBYTE, UINT = 5126, 5121, 5125


def build(levels, name):
    """The file: the skeleton, the clips, and one mesh per level of detail on the same skin; every level but
    the first names in `extras.lodDistance` the distance from which it is drawn instead."""
    w = Writer()
    meshes = []
    for mesh in levels:
        pos = np.array(mesh.pos, dtype=np.float32)
        attributes = {
            "POSITION": w.add(pos, FLOAT, "VEC3", 34962, minmax=True),
            "NORMAL": w.add(np.array(mesh.nrm, dtype=np.float32), FLOAT, "VEC3", 34962),
            # Colours and weights as normalised bytes, joint numbers as bytes: a quarter of the floats' size.
            "COLOR_0": w.add(np.round(np.array(mesh.col) * 255).astype(np.uint8),
                             UBYTE, "VEC4", 34962, normalized=True),
            "JOINTS_0": w.add(np.array([[j, 0, 0, 0] for j in mesh.jnt], dtype=np.uint8), UBYTE, "VEC4", 34962),
            "WEIGHTS_0": w.add(np.array([[255, 0, 0, 0]] * len(mesh.jnt), dtype=np.uint8), UBYTE, "VEC4", 34962,
                                normalized=True),
        }
        indices = w.add(np.array(mesh.idx, dtype=np.uint32), UINT, "SCALAR", 34963)
        meshes.append({"name": name if not meshes else f"{name}_far",
                       "primitives": [{"attributes": attributes, "indices": indices}]})
    ibm = []
    for jname, _, _ in JOINTS:
        x, y, z = WORLD[jname]
        # Column-major translation by −position: the rest pose has no rotation.
        ibm.append([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -x, -y, -z, 1])
    ibm_acc = w.add(np.array(ibm, dtype=np.float32), FLOAT, "MAT4")

    nodes = []
    for jname, parent, off in JOINTS:
        node = {"name": jname}
        if any(off):
            node["translation"] = [float(v) for v in off]
        kids = [INDEX[n] for n, p, _ in JOINTS if p == jname]
        if kids:
            node["children"] = kids
        nodes.append(node)
    for k, mesh in enumerate(meshes):
        node = {"name": mesh["name"], "mesh": k, "skin": 0}
        if k:
            node["extras"] = {"lodDistance": LOD_DISTANCE}
        nodes.append(node)

    animations = []
    for cname, loop, (times, frames) in CLIPS:
        samplers, channels = [], []
        t_acc = w.add(np.array(times, dtype=np.float32), FLOAT, "SCALAR", minmax=True)
        animated = sorted({k for f in frames for k in f if not k.startswith("_")}, key=lambda n: INDEX[n])
        for jname in animated:
            rots = np.array([quat(*f.get(jname, (0, 0, 0))) for f in frames], dtype=np.float32)
            samplers.append({"input": t_acc, "output": w.add(rots, FLOAT, "VEC4"), "interpolation": "LINEAR"})
            channels.append({"sampler": len(samplers) - 1, "target": {"node": INDEX[jname], "path": "rotation"}})
        hips = np.array([[0, 0.95 + f.get("_hips_y", 0), 0] for f in frames], dtype=np.float32)
        samplers.append({"input": t_acc, "output": w.add(hips, FLOAT, "VEC3"), "interpolation": "LINEAR"})
        channels.append({"sampler": len(samplers) - 1, "target": {"node": INDEX["Hips"], "path": "translation"}})
        animations.append({"name": cname, "samplers": samplers, "channels": channels, "extras": {"loop": loop}})

    while len(w.bin) % 4:
        w.bin.append(0)
    doc = {
        "asset": {"version": "2.0", "generator": "tools/make_character.py"},
        "scene": 0,
        "scenes": [{"nodes": [INDEX["Root"]] + list(range(len(JOINTS), len(nodes)))}],
        "nodes": nodes,
        "meshes": meshes,
        "skins": [{"joints": list(range(len(JOINTS))), "inverseBindMatrices": ibm_acc, "skeleton": INDEX["Root"]}],
        "animations": animations,
        "buffers": [{"byteLength": len(w.bin)}],
        "bufferViews": w.views,
        "accessors": w.accessors,
    }
    text = json.dumps(doc, sort_keys=True, separators=(",", ":")).encode()
    while len(text) % 4:
        text += b" "
    out = bytearray()
    out += struct.pack("<4sII", b"glTF", 2, 12 + 8 + len(text) + 8 + len(w.bin))
    out += struct.pack("<I4s", len(text), b"JSON") + text
    out += struct.pack("<I4s", len(w.bin), b"BIN\0") + w.bin
    return bytes(out)


def variant_name(outfit, k):
    return outfit if k == 0 else f"{outfit}_{k}"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="write data/ under this folder instead of the repository's (default: %(default)s)")
    root = parser.parse_args().root
    folder = os.path.join(root, "data", "meshes", "characters")
    os.makedirs(folder, exist_ok=True)
    for outfit, make in OUTFIT_MAKERS.items():
        for k, look in enumerate(looks(outfit)):
            name = variant_name(outfit, k)
            levels = [make(look, NEAR), make(look, FAR)]
            with open(os.path.join(folder, name + ".glb"), "wb") as f:
                f.write(build(levels, name))
            print(f"{name}.glb: " + ", ".join(f"{len(m.idx) // 3}" for m in levels) + f" triangles near and far, "
                  f"{len(JOINTS)} joints, {len(CLIPS)} clips")


if __name__ == "__main__":
    main()
