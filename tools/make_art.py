#!/usr/bin/env python3
"""Makes the game's art: tiling textures (data/meshes/textures/*.png) and meshes (data/meshes/*.glb).

Everything is drawn from seeded noise and simple solids, so a run always writes the same files. Run it from the
repository root after changing a texture or a shape; the output is committed. Needs numpy and PIL
(python3-numpy, python3-pil).

Sections: textures, materials, props (buildings, walls, fences, crates, vehicles, plants), terrain per
setting, perches, the target marker. The rifles are tools/make_rifles.py's.
"""
import argparse
import math
import os
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gltf_writer import Material, Mesh, write_glb  # noqa: E402
import scenery  # noqa: E402

SIZE = 256
MESHES = TEXTURES = ""  # set by main() from --root

# ---- textures -------------------------------------------------------------------------------------------------


def noise(seed, scale, size=SIZE):
    """Tiling noise in 0..1: white noise low-passed in the frequency domain (so it wraps at the edges)."""
    rng = np.random.default_rng(seed)
    white = rng.standard_normal((size, size))
    f = np.fft.fftfreq(size)
    r = np.sqrt(f[None, :] ** 2 + f[:, None] ** 2)
    out = np.real(np.fft.ifft2(np.fft.fft2(white) * np.exp(-(r * scale) ** 2)))
    out -= out.min()
    return out / max(out.max(), 1e-9)


def octaves(seed, scales=(40, 12, 4), weights=(0.55, 0.3, 0.15)):
    return sum(w * noise(seed + i, s) for i, (s, w) in enumerate(zip(scales, weights)))


def colorize(t, low, high):
    low, high = np.array(low, float), np.array(high, float)
    return t[..., None] * (high - low) + low


# Textures with relief: the strength of their normal map (how steep a rise of the whole 0..1 height range over
# one texel is). Their materials name "<texture>_normal.png" as the normal map.
RELIEF = {"ground": 16, "grass": 10, "sand": 10, "snow": 6, "rock": 12, "brick": 8, "plaster": 10, "plaster_white": 10,
          "wood": 6, "wood_dark": 6, "bark": 10, "concrete": 10, "asphalt": 8, "dirt_road": 12, "roof_tiles": 8,
          "roof_slate": 8, "metal_sheet": 6}


def normal_map(height, strength):
    """A tangent-space normal map of a tiling height field (glTF's convention: red along the picture's x, green
    towards its top, blue out of the surface), from central differences that wrap at the edges."""
    dx = (np.roll(height, -1, axis=1) - np.roll(height, 1, axis=1)) * 0.5
    down = (np.roll(height, -1, axis=0) - np.roll(height, 1, axis=0)) * 0.5  # along the rows, down the picture
    n = np.stack([-strength * dx, strength * down, np.ones_like(height)], axis=-1)
    n /= np.linalg.norm(n, axis=-1, keepdims=True)
    return (n * 0.5 + 0.5) * 255


def save(name, rgb, height=None):
    """Writes a texture and, for those with relief, its normal map from `height` (0..1)."""
    img = Image.fromarray(np.clip(rgb, 0, 255).astype(np.uint8), "RGB")
    img.save(os.path.join(TEXTURES, name + ".png"), optimize=True)
    if (height is None) != (name not in RELIEF):
        raise ValueError(f"{name}: a texture with relief needs its height, and only those")
    if height is not None:
        nrm = Image.fromarray(np.clip(np.rint(normal_map(height, RELIEF[name])), 0, 255).astype(np.uint8), "RGB")
        nrm.save(os.path.join(TEXTURES, name + "_normal.png"), optimize=True)


def bricks(seed, brick=(32, 16), mortar=2, base=(150, 62, 45), mortar_color=(190, 180, 165)):
    y, x = np.mgrid[0:SIZE, 0:SIZE]
    row = y // brick[1]
    xs = (x + (row % 2) * brick[0] // 2) % SIZE
    rng = np.random.default_rng(seed)
    tint = rng.uniform(0.8, 1.15, (SIZE // brick[1] + 1, SIZE // brick[0] + 2))
    t = tint[row, xs // brick[0]]
    grain = octaves(seed, (8, 3), (0.6, 0.4))
    rgb = np.array(base, float)[None, None, :] * (t * (0.8 + 0.35 * grain))[..., None]
    joint = ((y % brick[1]) < mortar) | ((xs % brick[0]) < mortar)
    rgb[joint] = np.array(mortar_color, float) * (0.85 + 0.2 * grain[joint, None])
    # Bricks stand out of their mortar; their faces are a little rough.
    height = np.where(joint, 0.0, 0.8 + 0.2 * grain)
    return rgb, height


def planks(seed, width=32, base=(128, 88, 52)):
    y, x = np.mgrid[0:SIZE, 0:SIZE]
    rng = np.random.default_rng(seed)
    plank = x // width
    tint = rng.uniform(0.8, 1.2, SIZE // width + 1)[plank]
    grain = np.sin((y * 0.12 + 6 * noise(seed, 20)) * 2 * math.pi * 3 + plank * 1.7) * 0.5 + 0.5
    rgb = np.array(base, float)[None, None, :] * (tint * (0.75 + 0.3 * grain))[..., None]
    gap = (x % width) < 2
    rgb[gap] *= 0.45
    # Grooves between planks, and the grain raised a little.
    height = np.where(gap, 0.0, 0.75 + 0.25 * grain)
    return rgb, height


def make_textures():
    os.makedirs(TEXTURES, exist_ok=True)
    def relief(name, t, low, high):  # a texture whose brightness is its height
        save(name, colorize(t, low, high), t)

    relief("ground", octaves(1), (88, 70, 48), (150, 122, 88))
    relief("sand", octaves(2, (30, 8, 2)), (178, 148, 100), (226, 200, 150))
    # Snow and concrete a little below white, so that the sun can still shade them.
    relief("snow", octaves(3, (40, 10, 3)), (150, 160, 178), (205, 212, 226))
    grass = octaves(4, (30, 6, 1.5), (0.4, 0.3, 0.3))
    relief("grass", grass, (48, 78, 30), (110, 150, 60))
    rock = octaves(5, (24, 8, 2))
    cracks = np.abs(noise(50, 10) - 0.5) < 0.015
    rock_rgb = colorize(rock, (85, 82, 78), (165, 160, 150))
    rock_rgb[cracks] *= 0.55
    save("rock", rock_rgb, np.where(cracks, rock - 0.3, rock))
    save("brick", *bricks(6))
    relief("plaster", octaves(7, (20, 5, 1.5), (0.5, 0.3, 0.2)), (196, 180, 150), (236, 224, 198))
    relief("plaster_white", octaves(8, (20, 5, 1.5), (0.5, 0.3, 0.2)), (205, 205, 200), (245, 245, 240))
    save("wood", *planks(9))
    save("wood_dark", *planks(10, 24, (80, 56, 38)))
    metal = octaves(11, (60, 2, 0.8), (0.4, 0.4, 0.2))
    metal_rgb = colorize(metal, (96, 100, 104), (150, 156, 160))
    y, x = np.mgrid[0:SIZE, 0:SIZE]
    metal_rgb[(x % 64 < 2) | (y % 128 < 2)] *= 0.6
    rivets = ((x % 64 - 6) ** 2 + (y % 32 - 16) ** 2) < 5
    metal_rgb[rivets] *= 1.25
    save("metal", metal_rgb)
    ridges = (np.sin(x * 2 * math.pi / 16) * 0.5 + 0.5)
    relief("metal_sheet", 0.6 * ridges + 0.4 * octaves(12), (90, 98, 106), (160, 168, 174))
    weave = ((x // 2 + y // 2) % 2) * 0.25 + 0.75 * octaves(13, (6, 2), (0.5, 0.5))
    save("cloth", colorize(weave, (70, 70, 74), (140, 140, 146)))
    # Camouflage: blobs of four colours from thresholds of smooth noise.
    c = octaves(14, (16, 6), (0.7, 0.3))
    d = octaves(15, (12, 5), (0.7, 0.3))
    camo = np.empty((SIZE, SIZE, 3))
    camo[:] = (84, 96, 58)
    camo[c > 0.5] = (120, 110, 74)
    camo[d > 0.58] = (52, 46, 34)
    camo[(c < 0.35) & (d < 0.45)] = (40, 60, 36)
    save("camouflage", camo * (0.9 + 0.15 * octaves(16, (2, 1), (0.5, 0.5)))[..., None])
    relief("asphalt", octaves(17, (6, 2, 0.7), (0.3, 0.3, 0.4)), (52, 52, 54), (96, 96, 98))
    relief("dirt_road", octaves(18, (14, 4, 1)), (110, 92, 66), (170, 146, 108))
    relief("concrete", octaves(19, (18, 6, 1.2), (0.4, 0.3, 0.3)), (96, 96, 94), (146, 144, 140))
    # Roof tiles: rows of rounded tiles.
    tile_rows = (np.sin(y * 2 * math.pi / 16) * 0.5 + 0.5) * 0.6 + (np.sin(x * 2 * math.pi / 24) ** 2) * 0.4
    relief("roof_tiles", 0.7 * tile_rows + 0.3 * octaves(20), (110, 42, 30), (185, 78, 52))
    relief("roof_slate", 0.5 * tile_rows + 0.5 * octaves(21), (48, 52, 60), (98, 104, 116))
    # Windows: a frame and four panes; the pane brightness is the material's to set.
    win = np.full((SIZE, SIZE, 3), 235.0)
    panes = ((x % 128) > 12) & ((x % 128) < 116) & ((y % 128) > 12) & ((y % 128) < 116)
    win[panes] = colorize(0.3 + 0.7 * (1 - y[panes] / SIZE), (70, 80, 95), (150, 165, 185))
    win[(np.abs(x - 128) < 6) | (np.abs(y - 128) < 6)] = (220, 216, 205)
    save("window", win)
    leaves = octaves(22, (4, 1.5), (0.6, 0.4))
    leaf_rgb = colorize(leaves, (28, 52, 22), (84, 122, 46))
    leaf_rgb[leaves < 0.3] *= 0.5
    save("leaves", leaf_rgb)
    save("needles", colorize(octaves(23, (3, 1), (0.6, 0.4)), (20, 44, 30), (56, 92, 58)))
    bark = np.sin(x * 2 * math.pi / 21 + 4 * noise(24, 12)) * 0.5 + 0.5
    relief("bark", 0.6 * bark + 0.4 * octaves(25), (52, 38, 28), (110, 84, 60))
    save("water", colorize(octaves(26, (20, 6, 2)), (28, 56, 74), (60, 104, 128)))
    save("paint_red", colorize(octaves(27, (50, 6), (0.7, 0.3)), (120, 26, 22), (170, 44, 36)))
    save("paint_olive", colorize(octaves(28, (50, 6), (0.7, 0.3)), (66, 72, 40), (104, 112, 66)))
    save("paint_white", colorize(octaves(29, (50, 6), (0.7, 0.3)), (190, 192, 190), (235, 236, 232)))
    save("rubber", colorize(octaves(30, (4, 1), (0.5, 0.5)), (22, 22, 24), (52, 52, 56)))
    save("gunmetal", colorize(octaves(31, (60, 3), (0.6, 0.4)), (30, 32, 36), (70, 74, 80)))
    save("stock_wood", planks(32, 256, (110, 66, 36))[0])
    save("stock_tan", colorize(octaves(33, (30, 4), (0.6, 0.4)), (150, 126, 86), (196, 170, 122)))
    # A detail map for the ground: fine grain and pebbles, brightness around 0.5 so it modulates evenly.
    detail = 0.5 * noise(34, 1.2) + 0.5 * noise(35, 3)
    peb = noise(36, 2.5) > 0.8
    detail[peb] *= 0.6
    save("detail", colorize(detail, (96, 96, 96), (160, 160, 160)))


# ---- materials ------------------------------------------------------------------------------------------------


def mat(name, texture, tile=2.0, color=(1, 1, 1, 1), emissive=(0, 0, 0)):
    normal = "textures/" + texture + "_normal.png" if texture in RELIEF else None
    return Material(name, "textures/" + texture + ".png", color, tile, emissive, normal)


M = {
    "ground": mat("ground", "ground", 6), "sand": mat("sand", "sand", 6), "snow": mat("snow", "snow", 6),
    "grass": mat("grass", "grass", 5), "rock": mat("rock", "rock", 4), "brick": mat("brick", "brick", 2.5),
    "plaster": mat("plaster", "plaster", 3), "plaster_white": mat("plaster_white", "plaster_white", 3),
    "plaster_blue": mat("plaster_blue", "plaster_white", 3, (0.62, 0.74, 0.88, 1)),
    "plaster_ochre": mat("plaster_ochre", "plaster", 3, (1.0, 0.82, 0.55, 1)),
    "wood": mat("wood", "wood", 2), "wood_dark": mat("wood_dark", "wood_dark", 2),
    "metal": mat("metal", "metal", 3), "metal_sheet": mat("metal_sheet", "metal_sheet", 3),
    "cloth": mat("cloth", "cloth", 1.5), "camouflage": mat("camouflage", "camouflage", 2),
    "asphalt": mat("asphalt", "asphalt", 5), "dirt_road": mat("dirt_road", "dirt_road", 5),
    "concrete": mat("concrete", "concrete", 4), "roof_tiles": mat("roof_tiles", "roof_tiles", 2),
    "roof_slate": mat("roof_slate", "roof_slate", 2), "roof_snow": mat("roof_snow", "snow", 3),
    "window_dark": mat("window_dark", "window", 1.2),
    # Lit windows: warm light that the renderer shows in proportion to the sky's glow (night).
    "window_lit": mat("window_lit", "window", 1.2, emissive=(1.0, 0.78, 0.42)),
    "leaves": mat("leaves", "leaves", 2), "needles": mat("needles", "needles", 2), "bark": mat("bark", "bark", 1.5),
    "water": Material("water", "textures/water.png", (0.55, 0.7, 0.78, 1), 8, roughness=0.05),
    "paint_red": mat("paint_red", "paint_red", 3),
    "paint_olive": mat("paint_olive", "paint_olive", 3), "paint_white": mat("paint_white", "paint_white", 3),
    "rubber": mat("rubber", "rubber", 1), "gunmetal": mat("gunmetal", "gunmetal", 0.5),
    "stock_wood": mat("stock_wood", "stock_wood", 1.2), "stock_tan": mat("stock_tan", "stock_tan", 0.6),
    "glass": Material("glass", None, (0.25, 0.35, 0.45, 1), roughness=0.2),
    # Scattered copies take their colour from the scene: grass and paper are pale grain here.
    "blade": Material("blade", "textures/paint_white.png", (1, 1, 1, 1), 0.5),
    "paper": Material("paper", "textures/plaster_white.png", (0.95, 0.93, 0.88, 1), 0.5),
    "lens": Material("lens", None, (0.1, 0.2, 0.35, 1), emissive=(0.05, 0.12, 0.2), roughness=0.05),
    "marker": Material("marker", None, (1.0, 0.25, 0.1, 1), emissive=(1.0, 0.35, 0.1)),
    "lamp": Material("lamp", None, (1, 0.9, 0.6, 1), emissive=(1.0, 0.85, 0.5)),
}

# ---- props ----------------------------------------------------------------------------------------------------


def windows(mesh, rng, width, depth, floors, floor_h, lit_share, inset=0.02):
    """Windows on the four walls of a box centred on x = z = 0, one per 3 m of wall per floor."""
    for f in range(floors):
        y = f * floor_h + floor_h * 0.55
        for side, length in (("z", width), ("Z", width), ("x", depth), ("X", depth)):
            count = max(1, int(length // 3))
            for k in range(count):
                u = (k + 0.5) * length / count - length / 2
                m = M["window_lit"] if rng.random() < lit_share else M["window_dark"]
                if side in "zZ":
                    z = (depth / 2 + inset) * (1 if side == "Z" else -1)
                    mesh.box(m, (u, y, z), (1.2, 1.4, 0.02), faces=side)
                else:
                    x = (width / 2 + inset) * (1 if side == "X" else -1)
                    mesh.box(m, (x, y, u), (0.02, 1.4, 1.2), faces=side)


def house(wall, roof, width, depth, floors, seed, lit_share=0.35, flat=False, floor_h=3.0):
    mesh = Mesh()
    rng = np.random.default_rng(seed)
    height = floors * floor_h
    mesh.box(M[wall], (0, height / 2, 0), (width, height, depth), faces="xXzZ")
    windows(mesh, rng, width, depth, floors, floor_h, lit_share)
    # A door on the front (-Z, towards the player's side).
    mesh.box(M["wood_dark"], (0, 1.05, -depth / 2 - 0.03), (1.1, 2.1, 0.05), faces="z")
    if flat:
        mesh.box(M["concrete"], (0, height + 0.05, 0), (width + 0.3, 0.1, depth + 0.3))
        mesh.box(M[wall], (0, height + 0.5, -depth / 2), (width, 0.8, 0.25))
        mesh.box(M[wall], (0, height + 0.5, depth / 2), (width, 0.8, 0.25))
        mesh.box(M[wall], (-width / 2, height + 0.5, 0), (0.25, 0.8, depth))
        mesh.box(M[wall], (width / 2, height + 0.5, 0), (0.25, 0.8, depth))
    else:
        mesh.box(M[wall], (0, height + 0.01, 0), (width, 0.02, depth), faces="y")
        mesh.prism_roof(M[roof], (0, height, 0), width, depth, min(width, depth) * 0.35)
    return mesh


def warehouse(seed):
    mesh = Mesh()
    w, d, h = 24, 14, 8
    mesh.box(M["metal_sheet"], (0, h / 2, 0), (w, h, d), faces="xXzZ")
    mesh.box(M["paint_white"], (0, 2.5, -d / 2 - 0.03), (6, 5, 0.05), faces="z")
    windows(mesh, np.random.default_rng(seed), w, d, 1, h * 0.8, 0.4)
    mesh.prism_roof(M["metal"], (0, h, 0), w, d, 2.0, overhang=0.4)
    return mesh


def tower_block(seed, floors=8):
    mesh = Mesh()
    w, d = 16, 14
    mesh.box(M["concrete"], (0, floors * 1.5, 0), (w, floors * 3, d), faces="xXzZY")
    windows(mesh, np.random.default_rng(seed), w, d, floors, 3.0, 0.45)
    mesh.box(M["metal"], (3, floors * 3 + 1.2, 2), (3, 2.4, 3))  # the lift's machine room
    return mesh


def wall(material, length=6, height=2.2, thick=0.5):
    mesh = Mesh()
    mesh.box(M[material], (0, height / 2, 0), (length, height, thick))
    mesh.box(M["concrete"], (0, height + 0.08, 0), (length + 0.1, 0.16, thick + 0.1))
    return mesh


def fence():
    mesh = Mesh()
    for k in range(5):
        mesh.box(M["wood_dark"], (-3 + 1.5 * k, 0.6, 0), (0.12, 1.2, 0.12))
    for y in (0.35, 0.9):
        mesh.box(M["wood"], (0, y, 0.08), (6.1, 0.14, 0.04))
    return mesh


def crate():
    mesh = Mesh()
    mesh.box(M["wood"], (0, 0.5, 0), (1, 1, 1))
    for y in (0.05, 0.95):
        mesh.box(M["wood_dark"], (0, y, 0), (1.04, 0.1, 1.04), faces="xXzZ")
    return mesh


def car(paint):
    mesh = Mesh()
    mesh.box(M[paint], (0, 0.65, 0), (1.8, 0.6, 4.2))
    mesh.box(M[paint], (0, 1.2, -0.2), (1.6, 0.5, 2.2), faces="xXY")
    mesh.box(M["glass"], (0, 1.2, 0.91), (1.5, 0.45, 0.02), faces="Z")
    mesh.box(M["glass"], (0, 1.2, -1.31), (1.5, 0.45, 0.02), faces="z")
    for sx in (-1, 1):
        mesh.box(M["glass"], (sx * 0.81, 1.2, -0.2), (0.02, 0.4, 2.0), faces="X" if sx > 0 else "x")
        for z in (-1.35, 1.35):
            mesh.cylinder(M["rubber"], (sx * 0.85, 0.35, z), 0.35, 0.3, 12, axis="x")
    mesh.box(M["lamp"], (0, 0.7, 2.11), (1.2, 0.12, 0.02), faces="Z")
    return mesh


def truck():
    mesh = Mesh()
    mesh.box(M["paint_olive"], (0, 1.4, 2.4), (2.3, 1.8, 1.8))
    mesh.box(M["glass"], (0, 1.8, 3.31), (2.0, 0.7, 0.02), faces="Z")
    mesh.box(M["camouflage"], (0, 1.9, -1.2), (2.4, 2.4, 5.2))
    mesh.box(M["metal"], (0, 0.6, 0.3), (2.2, 0.3, 7.4))
    for sx in (-1, 1):
        for z in (-2.6, -1.2, 2.4):
            mesh.cylinder(M["rubber"], (sx * 1.05, 0.5, z), 0.5, 0.4, 12, axis="x")
    return mesh


def boat():
    mesh = Mesh()
    mesh.box(M["paint_white"], (0, 0.8, 0), (3, 1.6, 9))
    mesh.box(M["paint_red"], (0, 0.15, 0), (3.05, 0.3, 9.05), faces="xXzZ")
    mesh.box(M["paint_white"], (0, 2.2, -1.5), (2.4, 1.2, 3))
    mesh.box(M["glass"], (0, 2.3, 0.02), (2.0, 0.5, 0.02), faces="Z")
    return mesh


def tree_broad():
    mesh = Mesh()
    mesh.cylinder(M["bark"], (0, 1.6, 0), 0.25, 3.2, 8, radius_top=0.18)
    mesh.sphere(M["leaves"], (0, 4.4, 0), 2.4, 10, 7, squash=0.85)
    mesh.sphere(M["leaves"], (0.9, 3.5, 0.6), 1.5, 8, 5)
    return mesh


def tree_pine(snowy=False):
    mesh = Mesh()
    mesh.cylinder(M["bark"], (0, 1.0, 0), 0.22, 2.0, 8, radius_top=0.16)
    for k, (y, r) in enumerate(((2.6, 2.2), (4.2, 1.7), (5.6, 1.2))):
        mesh.cylinder(M["snow" if snowy and k == 2 else "needles"], (0, y, 0), r, 2.2, 10, radius_top=0.0)
    return mesh


def bush():
    mesh = Mesh()
    mesh.sphere(M["leaves"], (0, 0.5, 0), 0.9, 8, 5, squash=0.7)
    mesh.sphere(M["leaves"], (0.6, 0.4, 0.3), 0.6, 8, 5, squash=0.8)
    return mesh


def grass_tuft():
    """A tuft of five blades leaning out from its foot, each a thin triangle with a face to either side."""
    mesh = Mesh()
    p = mesh.part(M["blade"])
    rng = np.random.default_rng(41)
    for k in range(5):
        a = 2 * math.pi * k / 5 + rng.uniform(-0.3, 0.3)
        h, lean, w = rng.uniform(0.3, 0.5), rng.uniform(0.08, 0.2), rng.uniform(0.035, 0.055)
        dx, dz = math.cos(a), math.sin(a)
        foot = (dx * 0.04, 0, dz * 0.04)
        b0 = (foot[0] - dz * w, 0, foot[2] + dx * w)
        b1 = (foot[0] + dz * w, 0, foot[2] - dx * w)
        tip = (foot[0] + dx * lean, h, foot[2] + dz * lean)
        p.tri(b0, b1, tip, ((0, 0), (1, 0), (0.5, 1)))
        p.tri(b1, b0, tip, ((1, 0), (0, 0), (0.5, 1)))
    return mesh


def rock_small():
    """A stone half sunk in the ground: a squashed, lumpy sphere."""
    mesh = Mesh()
    mesh.sphere(M["rock"], (0, 0.05, 0), 0.35, 6, 3, squash=0.6)
    return mesh


def litter():
    """Scraps on the ground: two sheets of paper and a can on its side."""
    mesh = Mesh()
    mesh.box(M["paper"], (0, 0.005, 0), (0.22, 0.01, 0.3), faces="Y")
    mesh.box(M["paper"], (0.35, 0.008, 0.2), (0.3, 0.01, 0.2), faces="Y")
    mesh.cylinder(M["paint_red"], (-0.3, 0.035, 0.1), 0.035, 0.12, 8, axis="x")
    return mesh


def lamp_post():
    mesh = Mesh()
    mesh.cylinder(M["gunmetal"], (0, 2.5, 0), 0.08, 5, 6)
    mesh.box(M["gunmetal"], (0, 5.0, 0.4), (0.2, 0.1, 0.9))
    mesh.box(M["lamp"], (0, 4.92, 0.7), (0.3, 0.06, 0.4), faces="y")
    return mesh


def pier():
    mesh = Mesh()
    mesh.box(M["wood"], (0, 0.6, 0), (6, 0.3, 40), faces="xXzZY")
    for z in range(-18, 20, 6):
        for sx in (-1, 1):
            mesh.cylinder(M["wood_dark"], (sx * 2.8, -0.5, z), 0.2, 2.2, 6)
    return mesh


# ---- terrain --------------------------------------------------------------------------------------------------


def smoothstep(a, b, x):
    t = min(max((x - a) / (b - a), 0.0), 1.0)
    return t * t * (3 - 2 * t)


# Where people walk and the player's perches stand, the ground is flat at y = 0: the play area (x in ±150, z in
# -40..360) and the lane of perches behind it (x in ±45, z in -240..-40).
FLAT = [(-150, 150, -40, 360), (-45, 45, -240, -40)]
# The land reaches out to this distance from the middle of the play area (0, 160) in every direction, inside
# the cameras' far clip (2,000 m) from every perch; beyond the play area it rises into a skyline of its own.
CENTRE_Z, REACH = 160, 1900
# The harbour: a quay edge at this z, the sea beyond it to a far shore.
QUAY_Z, SEA_Y = scenery.SETTINGS["harbour"]["quay"], -1.2
# Per setting: the height (m) of the far skyline and how it is shaped.
FAR = {"desert_town": 90, "harbour": 70, "snowy_village": 330, "city_rooftops": 40, "forest": 170}


def outside_flat(x, z):
    return min(math.hypot(max(x0 - x, x - x1, 0), max(z0 - z, z - z1, 0)) for x0, x1, z0, z1 in FLAT)


def terrain_height(setting, phases):
    s = scenery.SETTINGS[setting]
    hill, far = s["hills"], FAR[setting]

    def height(x, z):
        rise = smoothstep(0, 160, outside_flat(x, z))
        r = math.hypot(x, z - CENTRE_Z)
        a = math.atan2(x, z - CENTRE_Z)
        waves = (math.sin(x * 0.011 + phases[0]) * math.cos(z * 0.009 + phases[1]) * 0.6
                 + math.sin(x * 0.027 + z * 0.018 + phases[2]) * 0.3 + 0.6)
        if setting == "desert_town":
            # Dunes: long ridges across the wind, steep on their lee side.
            ridge = (math.sin(x * 0.018 + math.sin(z * 0.006 + phases[3]) * 2.0) + 1) / 2
            waves = 0.35 * waves + 1.1 * ridge ** 3
        near = rise * hill * waves
        skyline = smoothstep(500, 1500, r) * far * (0.55 + 0.3 * math.sin(a * 5 + phases[4])
                                                      + 0.15 * math.sin(a * 13 + phases[5]))
        if setting == "harbour":
            # The quay: the concrete ends at QUAY_Z over the sea bed, which climbs to a far shore.
            sea = z > QUAY_Z and r < 1300
            if sea:
                return -4.0 + smoothstep(1000, 1300, r) * 4
            if z > QUAY_Z - 0.5 and r < 1300:
                return 0.0
        return near + skyline

    return height


def terrain(setting):
    """Ground out to the skyline around the play area: flat where people walk and the perches stand (so they
    stand at y = 0), the setting's relief beyond (dunes, hills, mountains; the harbour's quay drops to the
    sea), a far skyline that the land's edge never shows past, the setting's roads as bands of their own
    material, kerbs along the city's streets."""
    s = scenery.SETTINGS[setting]
    rng = np.random.default_rng(len(setting) * 17 + ord(setting[0]))
    phases = rng.uniform(0, 2 * math.pi, 6)
    base = terrain_height(setting, phases)
    roads = s["roads"]
    kerbs = setting == "city_rooftops"

    def road_at(x, z):
        for kind, at, half in roads:
            d = abs(z - at) if kind == "x" else abs(x - at)
            if d < half:
                return 1
            if kerbs and d < half + 3:
                return 2
        return 0

    def height(x, z):
        # A kerb: the pavement beside a street stands 15 cm above it.
        return base(x, z) + (0.15 if road_at(x, z) == 2 else 0.0)

    def coords(lo, hi, step, edges):
        cs = set(np.arange(lo, hi + 0.1, step).round(2).tolist())
        cs.update(e for e in edges if lo <= e <= hi)
        return sorted(cs)

    def edges(kind):
        out = []
        for k, at, half in roads:
            if k != kind:
                continue
            out += [at - half, at + half]
            if kerbs:
                out += [at - half - 0.05, at + half + 0.05, at - half - 3, at + half + 3]
        return out

    far_x = [float(v) for v in np.linspace(-REACH, -500, 9)[:-1]] + [float(v) for v in np.linspace(500, REACH, 9)[1:]]
    far_z = ([float(v) for v in np.linspace(CENTRE_Z - REACH, -340, 9)[:-1]]
             + [float(v) for v in np.linspace(660, CENTRE_Z + REACH, 9)[1:]])
    xs = sorted(coords(-500, 500, 20, edges("z")) + far_x)
    zs = coords(-340, 660, 20, edges("x") + [QUAY_Z - 0.5, QUAY_Z] if setting == "harbour" else edges("x"))
    zs = sorted(zs + far_z)
    mesh = Mesh()
    kerb = M["concrete"]
    mesh.heightfield(M[s["ground"]], xs, zs, height, road_at, [M[s["ground"]], M[s["road"]], kerb])
    if setting == "harbour":
        # The sea: one sheet from the quay to the far shore, beneath the skyline's edge.
        c = REACH
        mesh.part(M["water"]).quad((-c, SEA_Y, QUAY_Z - 1), (c, SEA_Y, QUAY_Z - 1), (c, SEA_Y, CENTRE_Z + c),
                                   (-c, SEA_Y, CENTRE_Z + c), (0, 1, 0),
                                   ((-c / 8, 0), (c / 8, 0), (c / 8, (c + 40) / 8), (-c / 8, (c + 40) / 8)))
    return mesh


# ---- perches --------------------------------------------------------------------------------------------------


def perch_rooftop():
    """A flat roof whose top is at y = 2 under the player, with a low parapet in front."""
    mesh = Mesh()
    mesh.box(M["concrete"], (0, 1.0, -1.5), (6, 2, 6), faces="xXzZY")
    mesh.box(M["brick"], (0, 2.35, 1.4), (6, 0.7, 0.3))
    mesh.box(M["brick"], (-3, 2.35, -1.5), (0.3, 0.7, 6))
    mesh.box(M["brick"], (3, 2.35, -1.5), (0.3, 0.7, 6))
    mesh.box(M["metal"], (-1.8, 2.6, -3.2), (1.2, 1.2, 1.2))
    return mesh


def perch_tower():
    """A wooden watchtower with its floor at y = 2."""
    mesh = Mesh()
    for sx in (-1, 1):
        for sz in (-1, 1):
            mesh.box(M["wood_dark"], (sx * 1.6, 1.0, -1.0 + sz * 1.6), (0.25, 2.0, 0.25))
            mesh.box(M["wood_dark"], (sx * 1.6, 3.4, -1.0 + sz * 1.6), (0.18, 2.8, 0.18))
    mesh.box(M["wood"], (0, 1.9, -1.0), (3.8, 0.2, 3.8))
    mesh.box(M["wood"], (0, 2.45, 0.9), (3.8, 0.9, 0.1))
    mesh.box(M["wood"], (-1.9, 2.45, -1.0), (0.1, 0.9, 3.8))
    mesh.box(M["wood"], (1.9, 2.45, -1.0), (0.1, 0.9, 3.8))
    mesh.prism_roof(M["roof_slate"], (0, 4.8, -1.0), 3.8, 3.8, 1.2)
    return mesh


def perch_hill():
    """A rocky knoll whose top is at y = 2, with sandbags in front."""
    mesh = Mesh()
    mesh.cylinder(M["rock"], (0, 1.0, -2), 4.0, 2.0, 12, radius_top=2.6)
    for k in range(5):
        mesh.box(M["cloth"], (-1.2 + 0.6 * k, 2.15, 0.5), (0.58, 0.3, 0.4))
    return mesh


def target_marker():
    """A downward-pointing chevron that floats over a target's head."""
    mesh = Mesh()
    p = mesh.part(M["marker"])
    top, tip, w, t = 0.35, 0.0, 0.22, 0.06
    inside = (0, 0.2, 0)
    for z in (-t, t):
        p.tri_out((-w, top, z), (w, top, z), (0, tip, z), (0, 0.2, -z * 10))
    # The sides.
    corners = [(-w, top), (w, top), (0, tip)]
    for i in range(3):
        (x0, y0), (x1, y1) = corners[i], corners[(i + 1) % 3]
        p.tri_out((x0, y0, -t), (x1, y1, -t), (x1, y1, t), inside)
        p.tri_out((x0, y0, -t), (x1, y1, t), (x0, y0, t), inside)
    return mesh


def make_meshes():
    os.makedirs(MESHES, exist_ok=True)
    meshes = {
        "house_plaster": house("plaster", "roof_tiles", 8, 7, 2, 1),
        "house_white": house("plaster_white", "roof_tiles", 7, 6, 1, 2, flat=True),
        "house_blue": house("plaster_blue", "roof_slate", 9, 8, 2, 3),
        "house_ochre": house("plaster_ochre", "roof_tiles", 10, 8, 3, 4, flat=True),
        "house_brick": house("brick", "roof_slate", 9, 8, 3, 5),
        "cabin": house("wood", "roof_snow", 7, 6, 1, 6, lit_share=0.6),
        "warehouse": warehouse(7),
        "tower_block": tower_block(8),
        "wall_stone": wall("rock"), "wall_brick": wall("brick"), "fence": fence(), "crate": crate(),
        "car_red": car("paint_red"), "car_white": car("paint_white"), "truck": truck(), "boat": boat(),
        "tree_broad": tree_broad(), "tree_pine": tree_pine(), "tree_pine_snow": tree_pine(True), "bush": bush(),
        "lamp_post": lamp_post(), "pier": pier(),
        "grass_tuft": grass_tuft(), "rock_small": rock_small(), "litter": litter(),
        "perch_rooftop": perch_rooftop(), "perch_tower": perch_tower(), "perch_hill": perch_hill(),
        "target_marker": target_marker(),
    }
    for setting in scenery.SETTINGS:
        meshes["terrain_" + setting] = terrain(setting)
    for name, mesh in sorted(meshes.items()):
        write_glb(os.path.join(MESHES, name + ".glb"), mesh)


def main():
    global MESHES, TEXTURES
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="write data/meshes/ under this folder instead of the repository's (default: %(default)s)")
    root = parser.parse_args().root
    MESHES = os.path.join(root, "data", "meshes")
    TEXTURES = os.path.join(MESHES, "textures")
    make_textures()
    make_meshes()


if __name__ == "__main__":
    main()
