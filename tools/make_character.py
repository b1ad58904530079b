#!/usr/bin/env python3
"""Writes the skinned characters of data/meshes/characters/: one low-poly human skeleton of 20 joints with the
clips Idle, Walk, Run and Death, dressed in three outfits, as glTF 2.0 binary files:

  target.glb          an armed man: combat vest, cap, red armband and cap band, a rifle in his right hand
  civilian_coat.glb   a civilian in a long coat and a wide-brimmed hat, hands empty
  civilian_dress.glb  a civilian in a flared dress with long hair and a handbag

Targets and civilians differ in outline (rifle, cap, vest against a hat and coat tails or a skirt and hair), not
only in colour, so a player can tell them apart through the scope. Every part is a small prism bound rigidly
to one joint. The output is deterministic (no random numbers, keys sorted); run it from anywhere after
changing the shapes or clips below and commit the files.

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


class Mesh:
    """Flat-shaded triangles with a colour and one joint per vertex."""

    def __init__(self):
        self.pos, self.nrm, self.col, self.jnt, self.idx = [], [], [], [], []

    def quad(self, a, b, c, d, color, joint):
        """A face a-b-c-d, counter-clockwise seen from outside (glTF's front faces)."""
        a, b, c, d = (np.array(p, dtype=np.float64) for p in (a, b, c, d))
        n = np.cross(b - a, c - a)
        length = np.linalg.norm(n)
        if length < 1e-12:
            n = np.cross(c - a, d - a)
            length = np.linalg.norm(n)
        n = n / length
        base = len(self.pos)
        for p in (a, b, c, d):
            self.pos.append(p)
            self.nrm.append(n)
            self.col.append(color)
            self.jnt.append(INDEX[joint])
        self.idx += [base, base + 1, base + 2, base, base + 2, base + 3]

    def prism(self, joint, center, bottom, top, color, sides=6, angle0=None):
        """An upright prism around `center` (x, z) between the rings `bottom` and `top`, each (y, rx, rz)."""
        y0, rx0, rz0 = bottom
        y1, rx1, rz1 = top
        cx, cz = center
        a0 = math.pi / sides if angle0 is None else angle0
        ring0, ring1 = [], []
        for k in range(sides):
            a = a0 + 2 * math.pi * k / sides
            ring0.append((cx + rx0 * math.sin(a), y0, cz + rz0 * math.cos(a)))
            ring1.append((cx + rx1 * math.sin(a), y1, cz + rz1 * math.cos(a)))
        for k in range(sides):
            j = (k + 1) % sides
            # Bottom k, bottom j, top j, top k runs counter-clockwise seen from outside.
            self.quad(ring0[k], ring0[j], ring1[j], ring1[k], color, joint)
        # Caps as fans of quads (pairs of triangles) around the centre.
        c0, c1 = (cx, y0, cz), (cx, y1, cz)
        for k in range(sides):
            j = (k + 1) % sides
            self.tri(c1, ring1[k], ring1[j], color, joint)
            self.tri(c0, ring0[j], ring0[k], color, joint)

    def tri(self, a, b, c, color, joint):
        a, b, c = (np.array(p, dtype=np.float64) for p in (a, b, c))
        n = np.cross(b - a, c - a)
        n = n / np.linalg.norm(n)
        base = len(self.pos)
        for p in (a, b, c):
            self.pos.append(p)
            self.nrm.append(n)
            self.col.append(color)
            self.jnt.append(INDEX[joint])
        self.idx += [base, base + 1, base + 2]

    def tilted_box(self, joint, center, degrees, along, length, thickness, depth, color, offset=0.0):
        """A box whose long side runs through `center` in the XY plane at `degrees` from +X: from `along` −
        length/2 to `along` + length/2 along that line, shifted by `offset` across it."""
        a = math.radians(degrees)
        u = np.array([math.cos(a), math.sin(a), 0.0])
        v = np.array([-math.sin(a), math.cos(a), 0.0])
        c = np.array(center, dtype=np.float64) + u * along + v * offset
        half = [u * length / 2, v * thickness / 2, np.array([0, 0, depth / 2])]
        corner = lambda i, j, k: c + half[0] * i + half[1] * j + half[2] * k
        p = [corner(-1, -1, -1), corner(1, -1, -1), corner(1, 1, -1), corner(-1, 1, -1),
             corner(-1, -1, 1), corner(1, -1, 1), corner(1, 1, 1), corner(-1, 1, 1)]
        for a_, b, c_, d in ((4, 5, 6, 7), (1, 0, 3, 2), (0, 4, 7, 3), (5, 1, 2, 6), (7, 6, 2, 3), (0, 1, 5, 4)):
            self.quad(p[a_], p[b], p[c_], p[d], color, joint)

    def box(self, joint, lo, hi, color):
        x0, y0, z0 = lo
        x1, y1, z1 = hi
        p = [(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0),
             (x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)]
        for a, b, c, d in ((4, 5, 6, 7), (1, 0, 3, 2), (0, 4, 7, 3), (5, 1, 2, 6), (7, 6, 2, 3), (0, 1, 5, 4)):
            self.quad(p[a], p[b], p[c], p[d], color, joint)


def limb(mesh, joint, top_joint_pos, y0, y1, r0, r1, color, sides=6):
    x, _, z = top_joint_pos
    mesh.prism(joint, (x, z), (y0, r0, r0), (y1, r1, r1), color, sides)


def body(mesh, skin, shirt, sleeves, trousers, shoes, long_sleeves=True):
    """The shared human: head, neck, torso, pelvis, arms, legs and feet."""
    mesh.prism("Head", (0, 0.01), (1.57, 0.085, 0.095), (1.79, 0.08, 0.09), skin, 8)
    mesh.box("Head", (-0.02, 1.64, 0.09), (0.02, 1.69, 0.12), skin)  # nose: shows which way he faces
    mesh.prism("Neck", (0, 0), (1.45, 0.045, 0.045), (1.58, 0.045, 0.045), skin, 6)
    mesh.prism("Chest", (0, 0), (1.17, 0.17, 0.11), (1.48, 0.20, 0.12), shirt, 8)
    mesh.prism("Spine", (0, 0), (0.99, 0.16, 0.10), (1.18, 0.17, 0.11), shirt, 8)
    mesh.prism("Hips", (0, 0), (0.84, 0.17, 0.11), (1.00, 0.16, 0.10), trousers, 8)
    for side, sx in (("L", 1), ("R", -1)):
        ua = WORLD["UpperArm" + side]
        la = WORLD["LowerArm" + side]
        hd = WORLD["Hand" + side]
        limb(mesh, "UpperArm" + side, ua, la[1], ua[1] + 0.03, 0.045, 0.055, sleeves)
        limb(mesh, "LowerArm" + side, la, hd[1], la[1], 0.038, 0.045, sleeves if long_sleeves else skin)
        mesh.box("Hand" + side, (hd[0] - 0.03, hd[1] - 0.10, -0.035), (hd[0] + 0.03, hd[1], 0.035), skin)
        ul = WORLD["UpperLeg" + side]
        ll = WORLD["LowerLeg" + side]
        ft = WORLD["Foot" + side]
        limb(mesh, "UpperLeg" + side, ul, ll[1], ul[1] + 0.04, 0.06, 0.075, trousers)
        limb(mesh, "LowerLeg" + side, ll, ft[1], ll[1], 0.045, 0.06, trousers)
        mesh.box("Foot" + side, (ft[0] - 0.045, 0.0, -0.06), (ft[0] + 0.045, ft[1] + 0.02, 0.15), shoes)


def target():
    m = Mesh()
    skin = hexcolor("#C8966E")
    olive, dark = hexcolor("#4F5A32"), hexcolor("#2E3320")
    red = hexcolor("#C01818")
    body(m, skin, olive, olive, hexcolor("#3D4428"), hexcolor("#1E1A16"))
    # A bulky vest with pouches over the chest.
    m.prism("Chest", (0, 0), (1.15, 0.20, 0.14), (1.44, 0.22, 0.145), dark, 8)
    for x in (-0.1, 0.0, 0.1):
        m.box("Spine", (x - 0.04, 1.02, 0.10), (x + 0.04, 1.12, 0.16), dark)
    # Cap with a peak, red band; red armband on the left arm.
    m.prism("Head", (0, 0.01), (1.74, 0.092, 0.10), (1.83, 0.085, 0.095), olive, 8)
    m.prism("Head", (0, 0.01), (1.735, 0.095, 0.103), (1.76, 0.095, 0.103), red, 8)
    m.box("Head", (-0.08, 1.74, 0.08), (0.08, 1.755, 0.19), olive)
    ua = WORLD["UpperArmL"]
    m.prism("UpperArmL", (ua[0], 0), (1.28, 0.062, 0.062), (1.34, 0.062, 0.062), red, 6)
    # A rifle held across the chest, muzzle up to the left: stock, body, barrel, magazine. It shows from the
    # front and from the side.
    steel, wood = hexcolor("#1A1A1A"), hexcolor("#5A3A1E")
    across = lambda u, w, h, d, color: m.tilted_box("Chest", (0, 1.22, 0.17), 40, u, w, h, d, color)
    across(-0.38, 0.24, 0.07, 0.05, wood)
    across(-0.10, 0.34, 0.08, 0.07, steel)
    across(0.30, 0.48, 0.025, 0.03, steel)
    m.tilted_box("Chest", (0, 1.22, 0.17), 40, -0.02, 0.05, 0.2, 0.04, steel, offset=-0.1)
    return m


def civilian_coat():
    m = Mesh()
    skin = hexcolor("#E0B894")
    coat = hexcolor("#7A6048")
    body(m, skin, coat, coat, hexcolor("#8A8A80"), hexcolor("#3A2A20"))
    # Coat tails to the knees, wider than the legs, and a collar.
    m.prism("Hips", (0, 0), (0.50, 0.24, 0.16), (1.00, 0.19, 0.12), coat, 8)
    m.prism("Chest", (0, 0), (1.42, 0.12, 0.10), (1.52, 0.14, 0.11), coat, 8)
    # A wide-brimmed hat.
    hat = hexcolor("#2B2B30")
    m.prism("Head", (0, 0.01), (1.755, 0.20, 0.20), (1.775, 0.20, 0.20), hat, 10)
    m.prism("Head", (0, 0.01), (1.775, 0.09, 0.10), (1.88, 0.08, 0.09), hat, 8)
    return m


def civilian_dress():
    m = Mesh()
    skin = hexcolor("#D9A67E")
    dress = hexcolor("#3A78C8")
    body(m, skin, dress, skin, skin, hexcolor("#6A2040"), long_sleeves=False)
    # A flared skirt to below the knees and long hair down the back.
    m.prism("Hips", (0, 0), (0.42, 0.30, 0.26), (1.00, 0.17, 0.11), dress, 10)
    hair = hexcolor("#3A2414")
    m.prism("Head", (0, -0.01), (1.72, 0.095, 0.10), (1.81, 0.09, 0.10), hair, 8)
    m.box("Head", (-0.09, 1.40, -0.11), (0.09, 1.74, -0.05), hair)
    # A handbag in the left hand.
    hx, hy, _ = WORLD["HandL"]
    m.box("HandL", (hx - 0.03, hy - 0.28, -0.09), (hx + 0.03, hy - 0.10, 0.09), hexcolor("#C8A040"))
    return m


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

    def add(self, array, component, kind, target=None, minmax=False):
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
        if minmax:
            acc["min"] = [float(v) for v in np.atleast_1d(array.min(axis=0))]
            acc["max"] = [float(v) for v in np.atleast_1d(array.max(axis=0))]
        self.accessors.append(acc)
        return len(self.accessors) - 1


FLOAT, USHORT, UINT = 5126, 5123, 5125


def build(mesh, name):
    w = Writer()
    pos = np.array(mesh.pos, dtype=np.float32)
    attributes = {
        "POSITION": w.add(pos, FLOAT, "VEC3", 34962, minmax=True),
        "NORMAL": w.add(np.array(mesh.nrm, dtype=np.float32), FLOAT, "VEC3", 34962),
        "COLOR_0": w.add(np.array(mesh.col, dtype=np.float32), FLOAT, "VEC4", 34962),
        "JOINTS_0": w.add(np.array([[j, 0, 0, 0] for j in mesh.jnt], dtype=np.uint16), USHORT, "VEC4", 34962),
        "WEIGHTS_0": w.add(np.array([[1, 0, 0, 0]] * len(mesh.jnt), dtype=np.float32), FLOAT, "VEC4", 34962),
    }
    indices = w.add(np.array(mesh.idx, dtype=np.uint32), UINT, "SCALAR", 34963)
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
    nodes.append({"name": name, "mesh": 0, "skin": 0})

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
        "scenes": [{"nodes": [INDEX["Root"], len(nodes) - 1]}],
        "nodes": nodes,
        "meshes": [{"name": name, "primitives": [{"attributes": attributes, "indices": indices}]}],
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


OUTFITS = [("target", target), ("civilian_coat", civilian_coat), ("civilian_dress", civilian_dress)]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="write data/ under this folder instead of the repository's (default: %(default)s)")
    root = parser.parse_args().root
    folder = os.path.join(root, "data", "meshes", "characters")
    os.makedirs(folder, exist_ok=True)
    for name, make in OUTFITS:
        mesh = make()
        with open(os.path.join(folder, name + ".glb"), "wb") as f:
            f.write(build(mesh, name))
        print(f"{name}.glb: {len(mesh.idx) // 3} triangles, {len(JOINTS)} joints, {len(CLIPS)} clips")


if __name__ == "__main__":
    main()
