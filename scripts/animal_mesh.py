"""The one generator of every animal mesh in Pawtown: the dogs, the parrot and the wild animals,
rounded low-poly bodies with a small skeleton each, made from a handful of parameters (body
proportions, ears, tail, antlers, colours) and written as glTF 2.0 files the engine reads
(content/assets/meshes/NAME.gltf). Loaded by scripts/make_town and scripts/make_questworld;
deterministic: the same parameters always give the same bytes.

Every mesh stands on the origin facing +z (x right, y up), in metres. The skeleton a
four-legged animal gets, by the names the game's animation looks for:

    hips (the root, over the hind legs)   chest (over the front legs)   head   tail1, tail2
    leg_fl, shin_fl   leg_fr, shin_fr   leg_bl, shin_bl   leg_br, shin_br   (front/back, left/right)

Each shin ends on the ground at rest: its foot is right below it. A bird has hips, chest, head,
tail1, wing_l and wing_r, and two short legs (leg_l, shin_l, leg_r, shin_r).

How a mesh is painted: with `cell(colour)` every part takes one colour, a texture point in a
picture of colour cells (the wild animals' coats); with `coat()` the body is projected from the
side onto a coat picture (a dog's coat, a parrot's feathers) whose bottom strip is kept for the
small dark parts (eyes, nose: its left half) and the bright ones (a collar, a beak: its right
half).
"""
import base64
import json
import math
import struct

COAT_DARK = (0.25, 0.97)    # the strip's left half: eyes, nose, claws
COAT_BRIGHT = (0.75, 0.97)  # its right half: a collar, a beak
COAT_BODY = 0.92            # the coat's pattern is read above this much of the picture


def r4(x):
    return round(x, 4)


class Skinned:
    """Bones and the skinned vertices of one mesh. Points are in the mesh's space; bones are
    placed at rest with no turn of their own."""

    def __init__(self, title):
        self.title = title
        self.bones = []  # (name, parent index, position)
        self.verts = []  # (position, normal, uv, [(bone, weight), ...])
        self.tris = []

    def bone(self, name, parent, pos):
        p = None if parent is None else self.index(parent)
        # Placed on the grid the file's numbers are written to, so that the joints' offsets
        # and the inverse bind matrices say exactly the same.
        self.bones.append((name, p, tuple(r4(c) for c in pos)))
        return len(self.bones) - 1

    def index(self, name):
        for i, b in enumerate(self.bones):
            if b[0] == name:
                return i
        raise KeyError(name)

    def pos(self, name):
        return self.bones[self.index(name)][2]

    def _vertex(self, p, n, uv, weights):
        self.verts.append((p, n, uv, weights))
        return len(self.verts) - 1

    # ---- parts ---------------------------------------------------------------------------

    def ellipsoid(self, centre, radii, skin, paint, seg=8, rings=5, turn=(0.0, 0.0, 0.0)):
        """A rounded blob: a sphere stretched by `radii` and turned by `turn` (Euler degrees,
        Z then X then Y), its vertices moved by `skin` (a point -> [(bone, weight)]) and
        coloured by `paint` (a point, a normal -> texture point)."""
        cx, cy, cz = centre
        rx, ry, rz = radii
        first = len(self.verts)
        for i in range(rings + 1):
            a = math.pi * i / rings - math.pi / 2
            for j in range(seg):
                b = 2 * math.pi * j / seg
                local = (math.cos(a) * math.sin(b), math.sin(a), math.cos(a) * math.cos(b))
                p = turned((local[0] * rx, local[1] * ry, local[2] * rz), turn)
                n = turned(unit((local[0] / max(rx, 1e-6), local[1] / max(ry, 1e-6),
                                 local[2] / max(rz, 1e-6))), turn)
                p = (cx + p[0], cy + p[1], cz + p[2])
                self._vertex(p, n, paint(p, n), skin(p))
                if i in (0, rings):
                    break  # the poles are one vertex each
        self._close_rings(first, seg, rings)

    def _close_rings(self, first, seg, rings):
        def at(i, j):
            if i == 0:
                return first
            if i == rings:
                return first + 1 + (rings - 1) * seg
            return first + 1 + (i - 1) * seg + j % seg
        for i in range(rings):
            for j in range(seg):
                a, b = at(i, j), at(i, j + 1)
                c, d = at(i + 1, j + 1), at(i + 1, j)
                if i == 0:
                    self.tris.append((a, c, d))
                elif i == rings - 1:
                    self.tris.append((a, b, c))
                else:
                    self.tris.append((a, b, c))
                    self.tris.append((a, c, d))

    def limb(self, a, b, ra, rb, skin, paint, seg=7):
        """A rounded tube from point a (radius ra) to point b (radius rb), its ends closed by
        half spheres: a leg, a neck, a tail, an antler."""
        axis = sub(b, a)
        length = norm(axis)
        w = unit(axis)
        u = unit(cross(w, (0, 0, 1) if abs(w[2]) < 0.9 else (1, 0, 0)))
        v = cross(w, u)
        slope = (ra - rb) / max(length, 1e-6)
        profile = []  # (distance along the axis, radius, normal's share along the axis)
        for k in range(3):  # the cap at a
            t = math.pi / 2 * (1 - k / 3)
            profile.append((-math.sin(t) * ra, math.cos(t) * ra, -math.sin(t)))
        profile.append((0.0, ra, slope))
        profile.append((length, rb, slope))
        for k in range(1, 4):
            t = math.pi / 2 * k / 3
            profile.append((length + math.sin(t) * rb, math.cos(t) * rb, math.sin(t)))
        first = len(self.verts)
        rings = len(profile)
        for d, radius, along in profile:
            for j in range(seg):
                t = 2 * math.pi * j / seg
                out = add(scale(u, math.cos(t)), scale(v, math.sin(t)))
                p = add(add(a, scale(w, d)), scale(out, radius))
                n = unit(add(scale(out, math.sqrt(max(0.0, 1 - min(1.0, along * along)))),
                             scale(w, along)))
                self._vertex(p, n, paint(p, n), skin(p))
        for i in range(rings - 1):
            for j in range(seg):
                p0 = first + i * seg + j
                p1 = first + i * seg + (j + 1) % seg
                q0, q1 = p0 + seg, p1 + seg
                self.tris.append((p0, p1, q1))
                self.tris.append((p0, q1, q0))
        # Close the ends with fans round their last rings' middles.
        for i, d in ((0, profile[0][0]), (rings - 1, profile[-1][0])):
            mid = add(a, scale(w, d))
            n = scale(w, -1 if i == 0 else 1)
            c = self._vertex(mid, n, paint(mid, n), skin(mid))
            for j in range(seg):
                p0 = first + i * seg + j
                p1 = first + i * seg + (j + 1) % seg
                self.tris.append((c, p1, p0) if i == 0 else (c, p0, p1))

    # ---- output --------------------------------------------------------------------------

    def gltf(self):
        """The mesh as a glTF 2.0 file with its buffer embedded. Written as a modelling tool
        writes it (right-handed: x mirrored, triangles wound the other way round)."""
        if len(self.verts) > 65535:
            raise ValueError("%s: too many vertices for 16-bit indices" % self.title)
        pos = b"".join(struct.pack("<3f", -p[0], p[1], p[2]) for p, _, _, _ in self.verts)
        nrm = b"".join(struct.pack("<3f", -n[0], n[1], n[2]) for _, n, _, _ in self.verts)
        uvs = b"".join(struct.pack("<2f", uv[0], uv[1]) for _, _, uv, _ in self.verts)
        joints, weights = b"", b""
        for _, _, _, w in self.verts:
            w = sorted(w, key=lambda bw: -bw[1])[:4]
            total = sum(x for _, x in w) or 1.0
            q = [round(255 * x / total) for _, x in w]
            q[0] += 255 - sum(q)  # the bytes add up to exactly 255
            js = [b for b, _ in w] + [0] * (4 - len(w))
            qs = q + [0] * (4 - len(q))
            joints += struct.pack("<4B", *js)
            weights += struct.pack("<4B", *qs)
        idx = b"".join(struct.pack("<3H", a, c, b) for a, b, c in self.tris)
        ibm = b""
        for _, _, (x, y, z) in self.bones:
            ibm += struct.pack("<16f", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, -y, -z, 1)
        chunks = [pos, nrm, uvs, joints, weights, idx, ibm]
        views, offset, data = [], 0, b""
        for c in chunks:
            views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(c)})
            data += c
            offset += len(c)
            while offset % 4:
                data += b"\0"
                offset += 1
        n = len(self.verts)
        xs = [-p[0] for p, _, _, _ in self.verts]
        ys = [p[1] for p, _, _, _ in self.verts]
        zs = [p[2] for p, _, _, _ in self.verts]
        accessors = [
            {"bufferView": 0, "componentType": 5126, "count": n, "type": "VEC3",
             "min": [r4(min(xs)), r4(min(ys)), r4(min(zs))],
             "max": [r4(max(xs)), r4(max(ys)), r4(max(zs))]},
            {"bufferView": 1, "componentType": 5126, "count": n, "type": "VEC3"},
            {"bufferView": 2, "componentType": 5126, "count": n, "type": "VEC2"},
            {"bufferView": 3, "componentType": 5121, "count": n, "type": "VEC4"},
            {"bufferView": 4, "componentType": 5121, "normalized": True, "count": n,
             "type": "VEC4"},
            {"bufferView": 5, "componentType": 5123, "count": 3 * len(self.tris),
             "type": "SCALAR"},
            {"bufferView": 6, "componentType": 5126, "count": len(self.bones), "type": "MAT4"},
        ]
        nodes = [{"name": self.title, "mesh": 0, "skin": 0}]
        for i, (name, parent, (x, y, z)) in enumerate(self.bones):
            px, py, pz = (0, 0, 0) if parent is None else self.bones[parent][2]
            node = {"name": name, "translation": [r4(-(x - px)), r4(y - py), r4(z - pz)]}
            children = [k + 1 for k, b in enumerate(self.bones) if b[1] == i]
            if children:
                node["children"] = children
            nodes.append(node)
        roots = [k + 1 for k, b in enumerate(self.bones) if b[1] is None]
        doc = {
            "asset": {"version": "2.0", "generator": "pawtown scripts/animal_mesh.py"},
            "scene": 0,
            "scenes": [{"nodes": [0] + roots}],
            "nodes": nodes,
            "meshes": [{"name": self.title, "primitives": [{
                "attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2, "JOINTS_0": 3,
                               "WEIGHTS_0": 4},
                "indices": 5}]}],
            "skins": [{"joints": list(range(1, len(self.bones) + 1)),
                       "inverseBindMatrices": 6, "skeleton": roots[0]}],
            "accessors": accessors,
            "bufferViews": views,
            "buffers": [{"byteLength": len(data),
                         "uri": "data:application/octet-stream;base64," +
                                base64.b64encode(data).decode("ascii")}],
        }
        return json.dumps(doc, separators=(",", ":")) + "\n"


# ---- vectors -------------------------------------------------------------------------------

def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def scale(a, k):
    return (a[0] * k, a[1] * k, a[2] * k)


def norm(a):
    return math.sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2])


def unit(a):
    n = norm(a)
    return (0.0, 1.0, 0.0) if n < 1e-9 else (a[0] / n, a[1] / n, a[2] / n)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def turned(p, rot):
    """p turned by Euler degrees (x, y, z), applied Z, then X, then Y as scenes do."""
    x, y, z = p
    rx, ry, rz = (math.radians(a) for a in rot)
    x, y = x * math.cos(rz) - y * math.sin(rz), x * math.sin(rz) + y * math.cos(rz)
    y, z = y * math.cos(rx) - z * math.sin(rx), y * math.sin(rx) + z * math.cos(rx)
    x, z = x * math.cos(ry) + z * math.sin(ry), -x * math.sin(ry) + z * math.cos(ry)
    return (x, y, z)


def smooth(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3 - 2 * t)


# ---- painting ------------------------------------------------------------------------------

def cells(colours):
    """Painting from a picture of colour cells: `colours` is the list of colours in cell order
    (cells 16 pixels square, CELLS to a row). Returns (paint maker, the picture's size)."""
    per_row = 8
    size = 16 * per_row

    def cell(colour):
        i = colours.index(colour)
        uv = ((i % per_row + 0.5) / per_row, (i // per_row + 0.5) / per_row)
        return lambda p, n: uv
    return cell, size


def coat(bounds):
    """Painting a body from its side onto a coat picture: along its length and height, both
    sides alike. `bounds` is (z back, z front, y top). Parts marked "dark" or "bright" take the
    picture's kept strip instead."""
    z0, z1, top = bounds

    def paint(kind):
        if kind == "dark":
            return lambda p, n: COAT_DARK
        if kind == "bright":
            return lambda p, n: COAT_BRIGHT
        # Kept a little inside the picture: its edges blend into the strip and the far side
        # when the picture is filtered.
        return lambda p, n: (max(0.02, min(0.98, (p[2] - z0) / (z1 - z0))),
                             0.02 + (1 - max(0.0, min(1.0, p[1] / top))) * (COAT_BODY - 0.06))
    return paint


# ---- four-legged animals -------------------------------------------------------------------

QUADRUPED_DEFAULTS = {
    "length": 0.8,          # hips to chest
    "leg": 0.55,            # the body's underside above the ground at the hips and chest
    "leg_thickness": 0.06,
    "leg_spread": 0.13,     # each leg's distance from the middle
    "body": [0.2, 0.18],    # the body's half width and half height
    "chest": 1.0,           # the chest's size against the rump's
    "neck": [0.25, 0.25],   # the head's middle ahead of and above the chest's top
    "head": [0.14, 0.13, 0.16],
    "snout": [0.16, 0.06],  # length, thickness
    "ears": {"kind": "pointed", "size": 0.1},
    "tail": {"kind": "bushy", "length": 0.5, "thickness": 0.07, "lift": -35},
    "extras": [],
}

# The colours a four-legged animal is painted with; a missing one takes the one named after it.
COLOUR_FALLBACK = {"belly": "body", "legs": "body", "paws": "legs", "head": "body",
                   "snout": "head", "ears": "head", "tail": "body", "tail_tip": "tail",
                   "eyes": "nose", "nose": "#141214", "mane": "body", "antlers": "#D2B48C",
                   "mask": "#1E1E22", "rings": "mask", "rump": "belly"}


def colour_of(colours, key):
    seen = set()
    while key not in colours:
        if key.startswith("#"):
            return key
        if key in seen or key not in COLOUR_FALLBACK:
            raise KeyError("no colour for \"%s\"" % key)
        seen.add(key)
        key = COLOUR_FALLBACK[key]
    return colours[key]


def quadruped(title, params, paint_colour):
    """A four-legged animal from its parameters (QUADRUPED_DEFAULTS, overridden by `params`).
    `paint_colour(key)` gives the painter of a part by its colour's key ("body", "nose", ...)."""
    q = dict(QUADRUPED_DEFAULTS)
    q.update(params)
    m = Skinned(title)
    half = q["length"] / 2
    bw, bh = q["body"]
    leg = q["leg"]
    chest_k = q["chest"]
    spine_y = leg + bh  # the spine's line, through the body's middle
    hips = m.bone("hips", None, (0, spine_y, -half))
    chest = m.bone("chest", "hips", (0, spine_y + bh * (chest_k - 1) * 0.5, half))
    head_at = (0, spine_y + bh * chest_k * 0.6 + q["neck"][1], half + q["neck"][0])
    m.bone("head", "chest", head_at)
    tail = q["tail"]
    tail_root = (0, spine_y + bh * 0.5, -half - bw * 0.9)
    lift = math.radians(tail.get("lift", -35))
    tl = tail.get("length", 0.4)
    tail_mid = add(tail_root, (0, math.sin(lift) * tl * 0.5, -math.cos(lift) * tl * 0.5))
    tail_end = add(tail_mid, (0, math.sin(lift * 1.3) * tl * 0.5, -math.cos(lift * 1.3) * tl * 0.5))
    m.bone("tail1", "hips", tail_root)
    m.bone("tail2", "tail1", tail_mid)
    knee = leg * 0.5
    for name, z, parent in (("f", half, "chest"), ("b", -half, "hips")):
        for side, x in (("l", -q["leg_spread"]), ("r", q["leg_spread"])):
            m.bone("leg_" + name + side, parent, (x, leg + bh * 0.3, z))
            m.bone("shin_" + name + side, "leg_" + name + side, (x, knee, z + (0.02 if name == "f" else -0.03)))

    def to(bone):
        b = m.index(bone)
        return lambda p: [(b, 1.0)]

    def spine(p):
        # Along the body, from the hips' bone to the chest's.
        t = smooth((p[2] + half * 0.6) / (half * 1.2))
        return [(hips, 1 - t), (chest, t)]

    def neck_skin(p):
        t = smooth((p[2] - half) / max(q["neck"][0], 0.05))
        return [(chest, 1 - t), (m.index("head"), t)]

    def tail_skin(p):
        t = smooth(norm(sub(p, tail_root)) / max(tl, 0.05) * 2 - 0.5)
        return [(m.index("tail1"), 1 - t), (m.index("tail2"), t)]

    paint = paint_colour
    # The body: a rump, a chest and the barrel between them; the belly under it.
    m.ellipsoid((0, spine_y, -half * 0.55), (bw, bh, half * 0.75), spine, paint("body"), seg=10)
    m.ellipsoid((0, spine_y + bh * (chest_k - 1) * 0.4, half * 0.45),
                (bw * chest_k, bh * chest_k, half * 0.8), spine, paint("body"), seg=10)
    m.ellipsoid((0, spine_y - bh * 0.45, 0), (bw * 0.8, bh * 0.55, half * 1.05), spine,
                paint("belly"), seg=8, rings=4)
    extras = q["extras"]
    if "hump" in extras:
        m.ellipsoid((0, spine_y + bh * chest_k * 0.75, half * 0.55), (bw * 0.8, bh * 0.5, half * 0.6),
                    to("chest"), paint("body"))
    if "ruff" in extras or "mane" in extras:
        m.ellipsoid((0, spine_y + bh * 0.3, half * 0.95), (bw * 1.15, bh * 1.2, half * 0.45),
                    neck_skin, paint("mane"))
    if "rump" in extras:
        m.ellipsoid((0, spine_y + bh * 0.1, -half * 1.2), (bw * 0.8, bh * 0.8, bw * 0.3),
                    to("hips"), paint("rump"))
    if "bristles" in extras:
        m.limb((0, spine_y + bh * 0.95, -half * 0.8), (0, spine_y + bh * chest_k * 1.05, half * 0.8),
               bw * 0.2, bw * 0.25, spine, paint("mane"), seg=5)
    # The neck and the head.
    neck_base = (0, spine_y + bh * chest_k * 0.4, half + bw * 0.3)
    hw, hh, hl = q["head"]
    m.limb(neck_base, add(head_at, (0, -hh * 0.3, -hl * 0.4)), bw * chest_k * 0.55, hw * 0.8,
           neck_skin, paint("body"), seg=8)
    if "collar" in extras:
        neck_top = add(head_at, (0, -hh * 0.3, -hl * 0.4))
        along = sub(neck_top, neck_base)
        ring = (bw * chest_k * 0.55 + hw * 0.8) / 2 * 1.15
        m.ellipsoid(add(neck_base, scale(along, 0.5)), (ring, 0.03, ring), neck_skin,
                    paint("collar"), seg=10, rings=3,
                    turn=(math.degrees(math.atan2(along[2], along[1])), 0, 0))
    head = to("head")
    m.ellipsoid(head_at, (hw, hh, hl), head, paint("head"), seg=9)
    sl, st = q["snout"]
    snout_tip = add(head_at, (0, -hh * 0.35, hl * 0.6 + sl))
    if sl > 0:
        m.limb(add(head_at, (0, -hh * 0.2, hl * 0.4)), snout_tip, st * 1.2, st * 0.8, head,
               paint("snout"), seg=7)
    m.ellipsoid(add(snout_tip, (0, st * 0.35, st * 0.55)), (st * 0.45, st * 0.38, st * 0.35), head,
                paint("nose"), seg=6, rings=4)
    for s in (-1, 1):
        m.ellipsoid(add(head_at, (s * hw * 0.62, hh * 0.3, hl * 0.7)),
                    (hw * 0.16, hh * 0.17, hl * 0.12), head, paint("eyes"), seg=6, rings=4)
    if "mask" in extras:
        m.ellipsoid(add(head_at, (0, hh * 0.28, hl * 0.45)), (hw * 1.03, hh * 0.3, hl * 0.6), head,
                    paint("mask"), seg=9, rings=4)
    ears = q["ears"]
    es = ears.get("size", 0.1)
    kind = ears.get("kind", "pointed")
    for s in (-1, 1):
        base = add(head_at, (s * hw * 0.55, hh * 0.75, -hl * 0.2))
        if kind == "pointed":
            m.limb(base, add(base, (s * es * 0.25, es, -es * 0.1)), es * 0.35, es * 0.05, head,
                   paint("ears"), seg=5)
        elif kind == "round":
            m.ellipsoid(add(base, (0, es * 0.3, 0)), (es * 0.5, es * 0.45, es * 0.2), head,
                        paint("ears"), seg=7, rings=4)
        elif kind == "long":
            m.ellipsoid(add(base, (s * es * 0.1, es * 0.55, -es * 0.05)), (es * 0.2, es * 0.6, es * 0.1),
                        head, paint("ears"), seg=6, rings=4)
        elif kind == "floppy":
            m.ellipsoid(add(base, (s * es * 0.35, -es * 0.35, 0)), (es * 0.2, es * 0.55, es * 0.4),
                        head, paint("ears"), seg=6, rings=4, turn=(0, 0, s * 20))
    if "antlers" in extras or "moose" in extras or "tusks" in extras:
        for s in (-1, 1):
            if "antlers" in extras:
                base = add(head_at, (s * hw * 0.4, hh * 0.85, 0))
                tip = add(base, (s * hh * 0.5, hh * 1.8, -hl * 0.2))
                m.limb(base, tip, 0.025, 0.015, head, paint("antlers"), seg=5)
                for k in (0.45, 0.8):
                    fork = add(base, scale(sub(tip, base), k))
                    m.limb(fork, add(fork, (s * 0.02, hh * 0.6, hl * 0.5)), 0.018, 0.01, head,
                           paint("antlers"), seg=5)
            if "moose" in extras:
                base = add(head_at, (s * hw * 0.6, hh * 0.8, -hl * 0.1))
                m.limb(base, add(base, (s * hw * 0.9, hh * 0.3, 0)), 0.04, 0.04, head,
                       paint("antlers"), seg=5)
                m.ellipsoid(add(base, (s * hw * 1.9, hh * 0.9, 0)), (hw * 1.1, hh * 0.12, hl * 0.55),
                            head, paint("antlers"), seg=8, rings=3, turn=(0, 0, -s * 22))
            if "tusks" in extras:
                base = add(snout_tip, (s * st * 0.8, -st * 0.5, -st * 0.6))
                m.limb(base, add(base, (s * st * 0.5, st * 1.6, st * 0.4)), st * 0.22, st * 0.08,
                       head, paint("antlers"), seg=5)
    # The tail.
    tk = tail.get("kind", "bushy")
    tt = tail.get("thickness", 0.06)
    if tk != "none":
        if tk == "bushy":
            m.limb(tail_root, tail_mid, tt * 0.8, tt * 1.4, tail_skin, paint("tail"), seg=7)
            m.limb(tail_mid, tail_end, tt * 1.4, tt * 0.9, tail_skin, paint("tail_tip"), seg=7)
        elif tk == "ringed":
            pts = [tail_root, tail_mid, tail_end]
            for k in range(6):
                a0 = lerp_path(pts, k / 6)
                a1 = lerp_path(pts, (k + 1) / 6)
                m.limb(a0, a1, tt * (1.2 - 0.05 * k), tt * (1.15 - 0.05 * k), tail_skin,
                       paint("tail" if k % 2 == 0 else "rings"), seg=7)
        elif tk == "puff":
            m.ellipsoid(tail_root, (tt, tt, tt), to("tail1"), paint("tail"), seg=6, rings=4)
        else:  # thin, long
            m.limb(tail_root, tail_mid, tt, tt * 0.85, tail_skin, paint("tail"), seg=6)
            m.limb(tail_mid, tail_end, tt * 0.85, tt * 0.7, tail_skin, paint("tail_tip"), seg=6)
    # The legs: a thigh, a shin and a paw each.
    lt = q["leg_thickness"]
    for name in ("fl", "fr", "bl", "br"):
        top = m.pos("leg_" + name)
        knee_at = m.pos("shin_" + name)
        foot = (knee_at[0], lt * 0.9, knee_at[2] + 0.01)  # the shin's round end on the ground
        thigh = lt * (1.7 if name[0] == "b" else 1.4)
        m.limb(top, knee_at, thigh, lt * 1.05, to("leg_" + name), paint("body" if thigh > lt * 1.6 else "legs"), seg=7)
        m.limb(knee_at, foot, lt, lt * 0.85, to("shin_" + name), paint("legs"), seg=6)
        m.ellipsoid((foot[0], lt * 0.6, foot[2] + lt * 0.5), (lt * 1.05, lt * 0.6, lt * 1.45),
                    to("shin_" + name), paint("paws"), seg=6, rings=4)
    return m


def lerp_path(points, t):
    k = min(int(t * (len(points) - 1)), len(points) - 2)
    local = t * (len(points) - 1) - k
    a, b = points[k], points[k + 1]
    return add(a, scale(sub(b, a), local))


def bird(title, params, paint_colour):
    """A parrot: a plump body leaning forward, a round head with a hooked beak, a long tail,
    two wings folded along its sides (their bones open them) and two short legs."""
    size = params.get("size", 1.0)
    m = Skinned(title)
    k = size
    m.bone("hips", None, (0, 0.0, -0.1 * k))
    m.bone("chest", "hips", (0, 0.05 * k, 0.12 * k))
    m.bone("head", "chest", (0, 0.2 * k, 0.3 * k))
    m.bone("tail1", "hips", (0, -0.02 * k, -0.28 * k))
    # The wings' shoulders; at rest each wing lies folded back along the body's side.
    m.bone("wing_l", "chest", (-0.13 * k, 0.1 * k, 0.1 * k))
    m.bone("wing_r", "chest", (0.13 * k, 0.1 * k, 0.1 * k))
    for side, x in (("l", -0.07), ("r", 0.07)):
        m.bone("leg_" + side, "hips", (x * k, -0.1 * k, 0.0))
        m.bone("shin_" + side, "leg_" + side, (x * k, -0.18 * k, 0.02 * k))

    def to(bone):
        b = m.index(bone)
        return lambda p: [(b, 1.0)]

    def body_skin(p):
        t = smooth((p[2] + 0.05 * k) / (0.25 * k))
        return [(m.index("hips"), 1 - t), (m.index("chest"), t)]

    paint = paint_colour
    m.ellipsoid((0, 0.02 * k, 0.02 * k), (0.15 * k, 0.15 * k, 0.27 * k), body_skin, paint("body"),
                seg=10, turn=(-20, 0, 0))
    m.ellipsoid((0, 0.2 * k, 0.3 * k), (0.12 * k, 0.12 * k, 0.12 * k), to("head"), paint("head"),
                seg=9)
    m.limb((0, 0.2 * k, 0.38 * k), (0, 0.12 * k, 0.47 * k), 0.05 * k, 0.015 * k, to("head"),
           paint("beak"), seg=6)
    for s in (-1, 1):
        m.ellipsoid((s * 0.085 * k, 0.24 * k, 0.36 * k), (0.02 * k, 0.022 * k, 0.018 * k), to("head"),
                    paint("eyes"), seg=6, rings=4)
    m.ellipsoid((0, -0.04 * k, -0.48 * k), (0.07 * k, 0.025 * k, 0.26 * k), to("tail1"),
                paint("tail"), seg=7, rings=4, turn=(-12, 0, 0))
    for side, s in (("l", -1), ("r", 1)):
        wing = to("wing_" + side)
        m.ellipsoid((s * 0.145 * k, 0.07 * k, -0.13 * k), (0.03 * k, 0.08 * k, 0.25 * k), wing,
                    paint("wings"), seg=7, rings=4, turn=(-12, 0, 0))
        knee = m.pos("shin_" + side)
        m.limb(m.pos("leg_" + side), knee, 0.03 * k, 0.022 * k, to("leg_" + side), paint("legs"), seg=5)
        m.limb(knee, (knee[0], -0.27 * k, knee[2] + 0.04 * k), 0.018 * k, 0.015 * k,
               to("shin_" + side), paint("legs"), seg=5)
    return m
