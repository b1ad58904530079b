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


    def smooth_tri(self, a, b, c):
        """A triangle of (position, normal, uv) corners with a normal each, wound to face along their mean;
        a triangle without area is left out."""
        g = _cross(_sub(b[0], a[0]), _sub(c[0], a[0]))
        if g[0] ** 2 + g[1] ** 2 + g[2] ** 2 < 1e-16:
            return
        m = (a[1][0] + b[1][0] + c[1][0], a[1][1] + b[1][1] + c[1][1], a[1][2] + b[1][2] + c[1][2])
        if g[0] * m[0] + g[1] * m[1] + g[2] * m[2] < 0:
            b, c = c, b
        for p, nv, t in (a, b, c):
            self.idx.append(self._shared_vertex(p, _unit(nv), t))

    def _shared_vertex(self, p, n, t):
        """The index of a corner, written once however many smooth triangles meet at it (the renderer shades a
        vertex once, so a lathe's band costs a vertex per quad rather than six)."""
        key = (tuple(round(v, 6) for v in p), tuple(round(v, 5) for v in n), tuple(round(v, 6) for v in t))
        if not hasattr(self, "_corners"):
            self._corners = {}
        if key not in self._corners:
            self._corners[key] = len(self.pos)
            self.pos.append(tuple(float(v) for v in p))
            self.nrm.append(n)
            self.uv.append(t)
        return self._corners[key]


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
        """A grid over the coordinates `xs` × `zs`; `pick(x, z)` chooses a cell's material from `materials`.
        Corners are shared between the cells of a material (one vertex each, drawn indexed) and their normals
        follow the height's slope there, so the ground shades smoothly and costs a sixth of the vertices."""
        shared = {}
        parts = set()

        def corner(part, x, z):
            key = (part.material.name, x, z)
            if key not in shared:
                shared[key] = len(part.pos)
                part.pos.append((float(x), float(height(x, z)), float(z)))
                part.nrm.append((0.0, 0.0, 0.0))
                tt = part.material.tile
                part.uv.append((x / tt, z / tt))
            return shared[key]

        for j in range(len(zs) - 1):
            for i in range(len(xs) - 1):
                x0, x1, z0, z1 = xs[i], xs[i + 1], zs[j], zs[j + 1]
                m = materials[pick((x0 + x1) / 2, (z0 + z1) / 2)] if pick else material
                part = self.part(m)
                parts.add(part.material.name)
                a, b, c, d = (corner(part, x0, z0), corner(part, x0, z1), corner(part, x1, z1),
                              corner(part, x1, z0))
                part.idx += [a, b, c, a, c, d]
        # Each corner's normal: the sum of its faces' (area-weighted) normals.
        for name in parts:
            part = self.parts[name]
            acc = [[0.0, 0.0, 0.0] for _ in part.pos]
            for k in range(0, len(part.idx), 3):
                ia, ib, ic = part.idx[k:k + 3]
                g = _cross(_sub(part.pos[ib], part.pos[ia]), _sub(part.pos[ic], part.pos[ia]))
                for v in (ia, ib, ic):
                    acc[v] = [acc[v][0] + g[0], acc[v][1] + g[1], acc[v][2] + g[2]]
            part.nrm = [_unit(tuple(v)) for v in acc]


    # ---- shapes from profiles ---------------------------------------------------------------------------

    def lathe(self, material, profile, center=(0, 0), segments=24, smooth_degrees=40, start=0.0, axis="z"):
        """A surface of revolution about an axis along Z through `center` (x, y) (along X through (y, z) with
        `axis` "x", along Y through (x, z) with "y"): `profile` is a list of
        (radius, z) points, each step of it turned into a band around the axis (a barrel, a muzzle brake, a scope
        tube and its bells, a lens). Walking the profile with growing z the outside faces out; a step back
        along smaller z at a smaller radius faces in (a bore, the inside of a bell). Where the profile turns by
        less than `smooth_degrees` its normals are shared, so tubes shade round and rims stay sharp."""
        p = self.part(material)
        t = material.tile
        steps = len(profile) - 1
        normals2d = []
        for i in range(steps):
            (r0, z0), (r1, z1) = profile[i], profile[i + 1]
            dr, dz = r1 - r0, z1 - z0
            length = math.hypot(dr, dz) or 1.0
            normals2d.append((dz / length, -dr / length))  # (radial, along the axis), away from the solid
        cos_smooth = math.cos(math.radians(smooth_degrees))

        def joined(i, j):
            a, b = normals2d[i], normals2d[j]
            if a[0] * b[0] + a[1] * b[1] < cos_smooth:
                return a
            m = (a[0] + b[0], a[1] + b[1])
            length = math.hypot(*m) or 1.0
            return (m[0] / length, m[1] / length)

        v = 0.0
        for i in range(steps):
            (r0, z0), (r1, z1) = profile[i], profile[i + 1]
            n0 = joined(i, i - 1) if i > 0 else normals2d[i]
            n1 = joined(i, i + 1) if i + 1 < steps else normals2d[i]
            v1 = v + math.hypot(r1 - r0, z1 - z0)
            for k in range(segments):
                a0 = start + 2 * math.pi * k / segments
                a1 = start + 2 * math.pi * (k + 1) / segments

                def at(r, z, a):
                    return _axis(axis, center[0] + r * math.cos(a), center[1] + r * math.sin(a), z)

                def nrm(n, a):
                    return _axis(axis, n[0] * math.cos(a), n[0] * math.sin(a), n[1])

                ring = [(at(r0, z0, a0), nrm(n0, a0), (a0 * max(r0, r1) / t, v / t)),
                        (at(r0, z0, a1), nrm(n0, a1), (a1 * max(r0, r1) / t, v / t)),
                        (at(r1, z1, a1), nrm(n1, a1), (a1 * max(r0, r1) / t, v1 / t)),
                        (at(r1, z1, a0), nrm(n1, a0), (a0 * max(r0, r1) / t, v1 / t))]
                p.smooth_tri(ring[0], ring[1], ring[2])
                p.smooth_tri(ring[0], ring[2], ring[3])
            v = v1

    def extrude(self, material, outline, half_width, bevel=0.004, along="x", center=0.0, smooth_degrees=35):
        """A bevelled slab: `outline` is a closed polygon (a list of (s, t) points, either winding), pushed out
        `half_width` to each side of the plane `center` and its rims cut back by `bevel`. With `along` "x" the
        outline lies in the side view (s = z, t = y: a stock, a bolt handle, a magazine, a bipod leg) and
        `half_width` may be a function of (z, y) that tapers it; with "z" it is a cross-section (s = x, t = y:
        a receiver, a rail) pushed along Z from `center` - `half_width` to `center` + `half_width`."""
        p = self.part(material)
        t = material.tile
        pts = list(outline)
        area = sum(pts[i][0] * pts[(i + 1) % len(pts)][1] - pts[(i + 1) % len(pts)][0] * pts[i][1]
                   for i in range(len(pts)))
        if area < 0:
            pts.reverse()
        n = len(pts)
        width = half_width if callable(half_width) else (lambda s, tt: half_width)

        def place(s, tt, e):
            return (e, tt, s) if along == "x" else (s, tt, e)

        def direction(ns, nt, ne):
            return (ne, nt, ns) if along == "x" else (ns, nt, ne)

        edge_n = []
        for i in range(n):
            (s0, t0), (s1, t1) = pts[i], pts[(i + 1) % n]
            ds, dt = s1 - s0, t1 - t0
            length = math.hypot(ds, dt) or 1.0
            edge_n.append((dt / length, -ds / length))
        cos_smooth = math.cos(math.radians(smooth_degrees))

        def corner_normal(edge, other):
            a, b = edge_n[edge], edge_n[other % n]
            if a[0] * b[0] + a[1] * b[1] < cos_smooth:
                return a
            m = (a[0] + b[0], a[1] + b[1])
            length = math.hypot(*m) or 1.0
            return (m[0] / length, m[1] / length)

        # The face is the outline moved in by the bevel along each corner's bisector; where a corner is rounded
        # more tightly than the bevel, the bevel is made narrower until the face is a simple outline again.
        def moved_in(by):
            out = []
            for i in range(n):
                a, b = edge_n[(i - 1) % n], edge_n[i]
                m = (a[0] + b[0], a[1] + b[1])
                length = math.hypot(*m)
                if length < 1e-6:
                    m, scale = a, by
                else:
                    m = (m[0] / length, m[1] / length)
                    scale = min(by / max(m[0] * b[0] + m[1] * b[1], 0.35), 2.5 * by)
                out.append((pts[i][0] - m[0] * scale, pts[i][1] - m[1] * scale))
            return out

        for attempt in range(5):
            inset = moved_in(bevel)
            try:
                faces = _ear_clip(inset)
                if not _crosses(inset):
                    break
            except ValueError:
                pass
            bevel = bevel / 2 if attempt < 3 else 0.0
        else:
            raise ValueError("extrude: the outline crosses itself")

        def e_of(s, tt, side, rim):
            w = width(s, tt)
            half = w - (bevel if rim else 0.0)
            return center + side * half

        for i in range(n):
            j = (i + 1) % n
            (s0, t0), (s1, t1) = pts[i], pts[j]
            n0, n1 = corner_normal(i, i - 1), corner_normal(i, j)
            run = math.hypot(s1 - s0, t1 - t0)
            ua, ub = 0.0, run / t
            # The side wall between the two rims.
            wall = [(place(s0, t0, e_of(s0, t0, +1, True)), direction(n0[0], n0[1], 0), (ua, 0)),
                    (place(s1, t1, e_of(s1, t1, +1, True)), direction(n1[0], n1[1], 0), (ub, 0)),
                    (place(s1, t1, e_of(s1, t1, -1, True)), direction(n1[0], n1[1], 0), (ub, 1 / t)),
                    (place(s0, t0, e_of(s0, t0, -1, True)), direction(n0[0], n0[1], 0), (ua, 1 / t))]
            p.smooth_tri(wall[0], wall[1], wall[2])
            p.smooth_tri(wall[0], wall[2], wall[3])
            # The bevels from each rim in to the face.
            (i0s, i0t), (i1s, i1t) = inset[i], inset[j]
            for side in (+1, -1):
                k = 0.7071
                b0 = direction(n0[0] * k, n0[1] * k, side * k)
                b1 = direction(n1[0] * k, n1[1] * k, side * k)
                quad = [(place(s0, t0, e_of(s0, t0, side, True)), b0, (s0 / t, t0 / t)),
                        (place(s1, t1, e_of(s1, t1, side, True)), b1, (s1 / t, t1 / t)),
                        (place(i1s, i1t, e_of(i1s, i1t, side, False)), b1, (i1s / t, i1t / t)),
                        (place(i0s, i0t, e_of(i0s, i0t, side, False)), b0, (i0s / t, i0t / t))]
                p.smooth_tri(quad[0], quad[1], quad[2])
                p.smooth_tri(quad[0], quad[2], quad[3])
        # The two faces, the inset outline cut into triangles.
        for a, b, c in faces:
            for side in (+1, -1):
                corners = [(place(s, tt, e_of(s, tt, side, False)), direction(0, 0, side), (s / t, tt / t))
                           for s, tt in (a, b, c)]
                p.smooth_tri(*corners)


def _axis(axis, u, v, w):
    """A point of a lathe's own frame (u, v across the axis, w along it) in the mesh's frame."""
    if axis == "x":
        return (w, u, v)
    if axis == "y":
        return (u, w, v)
    return (u, v, w)


def _crosses(poly):
    """True if two edges of the closed outline cross."""
    n = len(poly)

    def cross(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])

    for i in range(n):
        a, b = poly[i], poly[(i + 1) % n]
        for j in range(i + 2, n):
            if (j + 1) % n == i:
                continue
            c, d = poly[j], poly[(j + 1) % n]
            if (cross(a, b, c) * cross(a, b, d) < 0) and (cross(c, d, a) * cross(c, d, b) < 0):
                return True
    return False


def _ear_clip(poly):
    """Triangles of a simple polygon wound counter-clockwise, by cutting off ears."""
    idx = list(range(len(poly)))
    out = []

    def cross(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])

    guard = 0
    while len(idx) > 3 and guard < 10000:
        guard += 1
        for k in range(len(idx)):
            i0, i1, i2 = idx[k - 1], idx[k], idx[(k + 1) % len(idx)]
            a, b, c = poly[i0], poly[i1], poly[i2]
            turn = cross(a, b, c)
            if abs(turn) <= 1e-13:  # a corner in a straight line (or a point twice): no triangle to cut
                del idx[k]
                break
            if turn < 0:
                continue
            if any(cross(a, b, poly[m]) >= 0 and cross(b, c, poly[m]) >= 0 and cross(c, a, poly[m]) >= 0
                   for m in idx if m not in (i0, i1, i2)):
                continue
            out.append((a, b, c))
            del idx[k]
            break
        else:
            raise ValueError("ear clipping: the outline crosses itself")
    if len(idx) == 3 and abs(cross(*(poly[i] for i in idx))) > 1e-13:
        out.append(tuple(poly[i] for i in idx))
    return out


def rounded(points, steps=3):
    """A closed outline whose corners are arcs: `points` are (s, t, radius) with radius 0 for a sharp corner."""
    out = []
    n = len(points)
    for i in range(n):
        (ps, pt, _), (cs, ct, r), (ns, nt, _) = points[i - 1], points[i], points[(i + 1) % n]
        if r <= 0:
            out.append((cs, ct))
            continue
        ia, ib = _unit2((ps - cs, pt - ct)), _unit2((ns - cs, nt - ct))
        cos_a = max(-0.999, min(0.999, ia[0] * ib[0] + ia[1] * ib[1]))
        half = math.acos(cos_a) / 2
        d = min(r / math.tan(half), 0.45 * math.hypot(ps - cs, pt - ct), 0.45 * math.hypot(ns - cs, nt - ct))
        rr = d * math.tan(half)
        a = (cs + ia[0] * d, ct + ia[1] * d)
        b = (cs + ib[0] * d, ct + ib[1] * d)
        bis = _unit2((ia[0] + ib[0], ia[1] + ib[1]))
        dist = rr / math.sin(half)
        o = (cs + bis[0] * dist, ct + bis[1] * dist)
        a0 = math.atan2(a[1] - o[1], a[0] - o[0])
        a1 = math.atan2(b[1] - o[1], b[0] - o[0])
        sweep = a1 - a0
        while sweep > math.pi:
            sweep -= 2 * math.pi
        while sweep < -math.pi:
            sweep += 2 * math.pi
        for k in range(steps + 1):
            ang = a0 + sweep * k / steps
            out.append((o[0] + rr * math.cos(ang), o[1] + rr * math.sin(ang)))
    return out


def _unit2(v):
    length = math.hypot(v[0], v[1]) or 1.0
    return (v[0] / length, v[1] / length)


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
    write_glb_nodes(path, [Node(None, mesh)])


class Node:
    """A named node of a file: its own mesh (drawn in its own frame), where it sits in its parent's frame and
    the names of its child nodes. The game draws a node on its own as "<file>#<node name>"."""

    def __init__(self, name, mesh, translation=(0, 0, 0), children=()):
        self.name, self.mesh, self.translation, self.children = name, mesh, tuple(translation), list(children)


def write_glb_nodes(path, nodes):
    """Writes a file of several nodes; the first is the root, the others are reached through `children` (by
    name). Materials of the same name are written once and shared by the nodes' meshes."""
    blob = bytearray()
    views, accessors, meshes, materials, textures, images = [], [], [], [], [], []
    image_index, material_index = {}, {}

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

    def material_of(m):
        if m.name in material_index:
            return material_index[m.name]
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
        material_index[m.name] = len(materials) - 1
        return material_index[m.name]

    def primitives_of(mesh):
        primitives = []
        for part in mesh.parts.values():
            if not part.idx:
                continue
            _check_winding(path, part)
            n = len(part.pos)
            pos = b"".join(struct.pack("<3f", *p) for p in part.pos)
            nrm = b"".join(struct.pack("<3f", *v) for v in part.nrm)
            uv = b"".join(struct.pack("<2f", u, 1.0 - v) for u, v in part.uv)
            idx = struct.pack(f"<{len(part.idx)}I", *part.idx)
            lo = [min(p[i] for p in part.pos) for i in range(3)]
            hi = [max(p[i] for p in part.pos) for i in range(3)]
            accessors.append({"bufferView": add_view(pos, 34962), "componentType": 5126, "count": n,
                              "type": "VEC3", "min": lo, "max": hi})
            accessors.append({"bufferView": add_view(nrm, 34962), "componentType": 5126, "count": n,
                              "type": "VEC3"})
            accessors.append({"bufferView": add_view(uv, 34962), "componentType": 5126, "count": n, "type": "VEC2"})
            accessors.append({"bufferView": add_view(idx, 34963), "componentType": 5125, "count": len(part.idx),
                              "type": "SCALAR"})
            a = len(accessors)
            primitives.append({"attributes": {"POSITION": a - 4, "NORMAL": a - 3, "TEXCOORD_0": a - 2},
                               "indices": a - 1, "material": material_of(part.material)})
        return primitives

    index = {node.name: k for k, node in enumerate(nodes)}
    out_nodes = []
    for node in nodes:
        entry = {"mesh": len(meshes)}
        meshes.append({"primitives": primitives_of(node.mesh)})
        if node.name:
            entry["name"] = node.name
            meshes[-1]["name"] = node.name
        if any(node.translation):
            entry["translation"] = [float(v) for v in node.translation]
        if node.children:
            entry["children"] = [index[c] for c in node.children]
        out_nodes.append(entry)
    doc = {"asset": {"version": "2.0", "generator": "quiverstone tools/make_art.py"},
           "scene": 0, "scenes": [{"nodes": [0]}], "nodes": out_nodes, "meshes": meshes,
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
