"""A small glTF 2.0 binary (.glb) writer and the solid shapes the art is built from.

A mesh is a list of parts, one per material. Shapes are written in glTF's own frame (Y up, Z forward, faces
counter-clockwise seen from outside); the game's loader mirrors X into its left-handed frame. Texture
coordinates are in metres divided by the material's tile size, so a brick is the same size on every wall.
"""
import json
import math
import struct


class Material:
    def __init__(self, name, texture=None, color=(1, 1, 1, 1), tile=1.0, emissive=(0, 0, 0), normal=None,
                 roughness=0.9, metallic=0.0):
        """`roughness` under 0.5 makes a glossy surface (water, glass, lenses, polished metal): the game's
        renderer has it reflect the sky and the sun, and ripple when it faces up."""
        self.name, self.texture, self.color, self.tile = name, texture, tuple(color), tile
        self.emissive, self.normal = tuple(emissive), normal
        self.roughness, self.metallic = roughness, metallic


class Part:
    """Triangles of one material: positions, normals, texture coordinates and indices."""

    def __init__(self, material):
        self.material = material
        self.pos, self.nrm, self.uv, self.idx = [], [], [], []

    def quad(self, a, b, c, d, n, uvs):
        """Four corners in order around the quad; wound to face along the normal `n`."""
        g = _cross(_sub(b, a), _sub(c, a))
        if g[0] * n[0] + g[1] * n[1] + g[2] * n[2] < 0:
            a, b, c, d = d, c, b, a
            uvs = tuple(reversed(uvs))
        base = len(self.pos)
        for p, t in zip((a, b, c, d), uvs):
            self.pos.append(tuple(float(v) for v in p))
            self.nrm.append(n)
            self.uv.append(t)
        self.idx += [base, base + 1, base + 2, base, base + 2, base + 3]

    def tri_out(self, a, b, c, inside, uvs=((0, 0), (1, 0), (0, 1))):
        """A triangle wound so that its face points away from `inside`."""
        if _outward(a, b, c, inside):
            self.tri(a, b, c, uvs)
        else:
            self.tri(a, c, b, (uvs[0], uvs[2], uvs[1]))

    def tri(self, a, b, c, uvs=((0, 0), (1, 0), (0, 1))):
        g = _cross(_sub(b, a), _sub(c, a))
        if g[0] ** 2 + g[1] ** 2 + g[2] ** 2 < 1e-18:
            return  # no area (a cone's tip): nothing to draw and no direction to face
        n = _unit(g)
        base = len(self.pos)
        for p, t in zip((a, b, c), uvs):
            self.pos.append(tuple(float(v) for v in p))
            self.nrm.append(n)
            self.uv.append(t)
        self.idx += [base, base + 1, base + 2]


def _sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _unit(v):
    length = math.sqrt(v[0] ** 2 + v[1] ** 2 + v[2] ** 2) or 1.0
    return (v[0] / length, v[1] / length, v[2] / length)


def _normal(a, b, c):
    return _unit(_cross(_sub(b, a), _sub(c, a)))


class Mesh:
    def __init__(self):
        self.parts = {}

    def part(self, material):
        if material.name not in self.parts:
            self.parts[material.name] = Part(material)
        return self.parts[material.name]

    # ---- shapes -------------------------------------------------------------------------------------------

    def box(self, material, center, size, faces="xXyYzZ"):
        """An axis-aligned box; `faces` picks the sides (x: -X, X: +X, ...)."""
        p = self.part(material)
        cx, cy, cz = center
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
        t = material.tile
        x0, x1, y0, y1, z0, z1 = cx - hx, cx + hx, cy - hy, cy + hy, cz - hz, cz + hz

        def uv(u0, v0, u1, v1):
            return ((u0 / t, v0 / t), (u1 / t, v0 / t), (u1 / t, v1 / t), (u0 / t, v1 / t))

        if "Z" in faces:
            p.quad((x1, y0, z1), (x0, y0, z1), (x0, y1, z1), (x1, y1, z1), (0, 0, 1), uv(x1, y0, x0, y1))
        if "z" in faces:
            p.quad((x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0), (0, 0, -1), uv(x0, y0, x1, y1))
        if "X" in faces:
            p.quad((x1, y0, z0), (x1, y0, z1), (x1, y1, z1), (x1, y1, z0), (1, 0, 0), uv(z0, y0, z1, y1))
        if "x" in faces:
            p.quad((x0, y0, z1), (x0, y0, z0), (x0, y1, z0), (x0, y1, z1), (-1, 0, 0), uv(z1, y0, z0, y1))
        if "Y" in faces:
            p.quad((x0, y1, z0), (x1, y1, z0), (x1, y1, z1), (x0, y1, z1), (0, 1, 0), uv(x0, z0, x1, z1))
        if "y" in faces:
            p.quad((x0, y0, z1), (x1, y0, z1), (x1, y0, z0), (x0, y0, z0), (0, -1, 0), uv(x0, z1, x1, z0))

    def cylinder(self, material, center, radius, height, segments=10, axis="y", top=True, radius_top=None):
        """A cylinder (or a cone with `radius_top`) along Y, Z or X from its centre."""
        p = self.part(material)
        rt = radius if radius_top is None else radius_top
        t = material.tile

        def place(x, y, z):
            if axis == "y":
                return (center[0] + x, center[1] + y, center[2] + z)
            if axis == "z":
                return (center[0] + x, center[1] + z, center[2] + y)
            return (center[0] + y, center[1] + x, center[2] + z)

        h = height / 2
        for i in range(segments):
            a0, a1 = 2 * math.pi * i / segments, 2 * math.pi * (i + 1) / segments
            c0, s0, c1, s1 = math.cos(a0), math.sin(a0), math.cos(a1), math.sin(a1)
            b0, b1 = place(radius * c0, -h, radius * s0), place(radius * c1, -h, radius * s1)
            u0, u1 = place(rt * c0, h, rt * s0), place(rt * c1, h, rt * s1)
            ua, ub, v = a0 * radius / t, a1 * radius / t, height / t
            mid = place(0, 0, 0)
            p.tri_out(b0, b1, u1, mid, ((ua, 0), (ub, 0), (ub, v)))
            p.tri_out(b0, u1, u0, mid, ((ua, 0), (ub, v), (ua, v)))
            if top and rt > 0:
                p.tri_out(place(0, h, 0), u0, u1, place(0, -h - 1, 0),
                          ((0.5, 0.5), (0.5 + c0 / 2, 0.5 + s0 / 2), (0.5 + c1 / 2, 0.5 + s1 / 2)))
            if top:
                p.tri_out(place(0, -h, 0), b0, b1, place(0, h + 1, 0),
                          ((0.5, 0.5), (0.5 + c0 / 2, 0.5 + s0 / 2), (0.5 + c1 / 2, 0.5 + s1 / 2)))

    def sphere(self, material, center, radius, segments=10, rings=6, squash=1.0):
        p = self.part(material)
        for r in range(rings):
            t0, t1 = math.pi * r / rings, math.pi * (r + 1) / rings
            for s in range(segments):
                a0, a1 = 2 * math.pi * s / segments, 2 * math.pi * (s + 1) / segments

                def pt(t, a):
                    return (center[0] + radius * math.sin(t) * math.cos(a), center[1] + radius * squash * math.cos(t),
                            center[2] + radius * math.sin(t) * math.sin(a))

                a, b, c, d = pt(t0, a0), pt(t0, a1), pt(t1, a1), pt(t1, a0)
                uvs = ((s / segments, r / rings), (s / segments, (r + 1) / rings),
                       ((s + 1) / segments, (r + 1) / rings))
                if r > 0:
                    p.tri_out(a, b, c, center, uvs)
                if r < rings - 1:
                    p.tri_out(a, c, d, center, uvs)

    def prism_roof(self, material, center, width, depth, height, overhang=0.3):
        """A pitched roof: ridge along X over a `width` × `depth` footprint whose eaves are at center[1]."""
        p = self.part(material)
        cx, cy, cz = center
        hx, hz = width / 2 + overhang, depth / 2 + overhang
        t = material.tile
        slope = math.hypot(hz, height)
        e0, e1 = (cx - hx, cy, cz - hz), (cx + hx, cy, cz - hz)
        r0, r1 = (cx - hx, cy + height, cz), (cx + hx, cy + height, cz)
        f0, f1 = (cx - hx, cy, cz + hz), (cx + hx, cy, cz + hz)
        uvs = ((0, 0), (2 * hx / t, 0), (2 * hx / t, slope / t), (0, slope / t))
        p.quad(e0, r0, r1, e1, _normal(e0, r0, r1), uvs)
        p.quad(f1, r1, r0, f0, _normal(f1, r1, r0), uvs)
        inside = (cx, cy + height * 0.3, cz)
        p.tri_out(e0, f0, r0, inside, ((0, 0), (2 * hz / t, 0), (hz / t, height / t)))
        p.tri_out(e1, r1, f1, inside, ((0, 0), (2 * hz / t, 0), (hz / t, height / t)))

    def heightfield(self, material, xs, zs, height, pick=None, materials=None):
        """A grid over the coordinates `xs` × `zs`; `pick(x, z)` chooses a cell's material from `materials`."""
        for j in range(len(zs) - 1):
            for i in range(len(xs) - 1):
                x0, x1, z0, z1 = xs[i], xs[i + 1], zs[j], zs[j + 1]
                m = materials[pick((x0 + x1) / 2, (z0 + z1) / 2)] if pick else material
                part = self.part(m)
                tt = m.tile
                pts = [(x0, height(x0, z0), z0), (x0, height(x0, z1), z1), (x1, height(x1, z1), z1),
                       (x1, height(x1, z0), z0)]
                uvs = [(x / tt, z / tt) for x, _, z in pts]
                part.tri(pts[0], pts[1], pts[2], (uvs[0], uvs[1], uvs[2]))
                part.tri(pts[0], pts[2], pts[3], (uvs[0], uvs[2], uvs[3]))


def _outward(a, b, c, center):
    n = _cross(_sub(b, a), _sub(c, a))
    m = ((a[0] + b[0] + c[0]) / 3 - center[0], (a[1] + b[1] + c[1]) / 3 - center[1], (a[2] + b[2] + c[2]) / 3 - center[2])
    return n[0] * m[0] + n[1] * m[1] + n[2] * m[2] >= 0


def _check_winding(path, part):
    """Every triangle must turn counter-clockwise around its stored normal (the renderer culls back faces)."""
    for k in range(0, len(part.idx), 3):
        a, b, c = (part.pos[part.idx[k + i]] for i in range(3))
        g = _cross(_sub(b, a), _sub(c, a))
        n = part.nrm[part.idx[k]]
        if g[0] * n[0] + g[1] * n[1] + g[2] * n[2] < -1e-9:
            raise ValueError(f"{path}: triangle {k // 3} of {part.material.name} is wound against its normal")


def write_glb(path, mesh):
    """Writes `mesh` as one node with one primitive per material; textures are referenced by relative URI."""
    blob = bytearray()
    views, accessors, primitives, materials, textures, images = [], [], [], [], [], []
    image_index = {}

    def add_view(data, target):
        while len(blob) % 4:
            blob.append(0)
        views.append({"buffer": 0, "byteOffset": len(blob), "byteLength": len(data), "target": target})
        blob.extend(data)
        return len(views) - 1

    def texture_of(uri):
        if uri not in image_index:
            images.append({"uri": uri})
            textures.append({"source": len(images) - 1, "sampler": 0})
            image_index[uri] = len(textures) - 1
        return image_index[uri]

    for part in mesh.parts.values():
        if not part.idx:
            continue
        _check_winding(path, part)
        m = part.material
        mat = {"name": m.name, "pbrMetallicRoughness": {"baseColorFactor": list(m.color),
                                                         "metallicFactor": m.metallic,
                                                         "roughnessFactor": m.roughness}}
        if m.texture:
            mat["pbrMetallicRoughness"]["baseColorTexture"] = {"index": texture_of(m.texture)}
        if m.normal:
            mat["normalTexture"] = {"index": texture_of(m.normal)}
        if any(m.emissive):
            mat["emissiveFactor"] = list(m.emissive)
        materials.append(mat)
        n = len(part.pos)
        pos = b"".join(struct.pack("<3f", *p) for p in part.pos)
        nrm = b"".join(struct.pack("<3f", *v) for v in part.nrm)
        uv = b"".join(struct.pack("<2f", u, 1.0 - v) for u, v in part.uv)
        idx = struct.pack(f"<{len(part.idx)}I", *part.idx)
        lo = [min(p[i] for p in part.pos) for i in range(3)]
        hi = [max(p[i] for p in part.pos) for i in range(3)]
        accessors.append({"bufferView": add_view(pos, 34962), "componentType": 5126, "count": n, "type": "VEC3",
                          "min": lo, "max": hi})
        accessors.append({"bufferView": add_view(nrm, 34962), "componentType": 5126, "count": n, "type": "VEC3"})
        accessors.append({"bufferView": add_view(uv, 34962), "componentType": 5126, "count": n, "type": "VEC2"})
        accessors.append({"bufferView": add_view(idx, 34963), "componentType": 5125, "count": len(part.idx),
                          "type": "SCALAR"})
        a = len(accessors)
        primitives.append({"attributes": {"POSITION": a - 4, "NORMAL": a - 3, "TEXCOORD_0": a - 2},
                           "indices": a - 1, "material": len(materials) - 1})
    doc = {"asset": {"version": "2.0", "generator": "quiverstone tools/make_art.py"},
           "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}], "meshes": [{"primitives": primitives}],
           "materials": materials, "buffers": [{"byteLength": len(blob)}], "bufferViews": views,
           "accessors": accessors}
    if textures:
        doc["textures"], doc["images"] = textures, images
        doc["samplers"] = [{"magFilter": 9729, "minFilter": 9987, "wrapS": 10497, "wrapT": 10497}]
    js = json.dumps(doc, separators=(",", ":"), sort_keys=True).encode()
    js += b" " * ((4 - len(js) % 4) % 4)
    while len(blob) % 4:
        blob.append(0)
    total = 12 + 8 + len(js) + 8 + len(blob)
    with open(path, "wb") as f:
        f.write(struct.pack("<4sII", b"glTF", 2, total))
        f.write(struct.pack("<I4s", len(js), b"JSON") + js)
        f.write(struct.pack("<I4s", len(blob), b"BIN\x00") + bytes(blob))
