#!/usr/bin/env python3
"""Writes all of the game's scene data and its mission replay scripts:

- scenes/: the five environment scenes (a walkable city block each), the mission scene with its
  twenty missions, the start-up scene, the menu, the build list (build.json), the asset list
  (assets.json) and the prefabs (prefabs/);
- tests/game/: a replay script per mission (mission_NN.drive) and one per environment with
  climbs (climbs_<Environment>.drive).

Every file it writes says so: a top-level "generated_by" entry in the JSON files, a first
comment line in the scripts. Edit this generator, not its output. Run from anywhere:

    python3 tools/scenegen.py           # write everything
    python3 tools/scenegen.py --check   # write nothing; exit 1 naming every file that differs

The output is committed; the game never runs this. Layouts are deterministic."""

import json
import math
import os
import random
import sys

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
ROOT = os.path.join(REPO, "scenes")
TESTS = os.path.join(REPO, "tests", "game")
GENERATOR = "tools/scenegen.py"

# Layer numbers the scene data uses.
LAYER_DEFAULT = 0
LAYER_GROUND = 8
LAYER_BUILDING = 9


# ---- looks -------------------------------------------------------------------------------------
#
# What a player sees: every object that matters carries a Model (a unit primitive sized by its
# object's scale) with a material from assets.json. Looks sit on children of their own ("Look",
# "Roof", ...) so that sizing them never scales a collider, and nothing a game class, the bot or a
# replay script finds by name or child index moves. Colours are sRGB.

# Each environment reads at a glance: its ground, its streets, a few wall colours and its roofs.
# Every colour stays clear of the enemies' reds and pinks (tests/game checks the distance).
PALETTES = {
    "SandCity": {"ground": [0.82, 0.72, 0.52], "street": [0.45, 0.40, 0.33], "roof": [0.70, 0.60, 0.45],
                 "walls": [[0.87, 0.78, 0.60], [0.80, 0.68, 0.50], [0.93, 0.88, 0.76]],
                 "sun": [1.0, 0.94, 0.82]},
    "Industrail": {"ground": [0.52, 0.52, 0.50], "street": [0.22, 0.22, 0.24], "roof": [0.30, 0.32, 0.34],
                   "walls": [[0.42, 0.48, 0.55], [0.45, 0.47, 0.38], [0.58, 0.58, 0.56]],
                   "sun": [0.92, 0.93, 0.95]},
    "Mid_West": {"ground": [0.55, 0.58, 0.35], "street": [0.30, 0.30, 0.30], "roof": [0.28, 0.26, 0.25],
                 "walls": [[0.90, 0.90, 0.86], [0.88, 0.82, 0.58], [0.66, 0.72, 0.62]],
                 "sun": [1.0, 0.97, 0.90]},
    "ShipReck": {"ground": [0.50, 0.50, 0.45], "street": [0.25, 0.27, 0.28], "roof": [0.35, 0.38, 0.40],
                 "walls": [[0.20, 0.50, 0.52], [0.22, 0.30, 0.48], [0.55, 0.57, 0.58]],
                 "sun": [0.90, 0.94, 1.0]},
    "Brazil": {"ground": [0.62, 0.56, 0.46], "street": [0.32, 0.31, 0.30], "roof": [0.55, 0.55, 0.52],
               "walls": [[0.40, 0.72, 0.68], [0.93, 0.86, 0.66], [0.62, 0.78, 0.42], [0.62, 0.58, 0.80]],
               "sun": [1.0, 0.95, 0.85]},
}
# The rest of the world: enemies in a red no wall or street comes near, their heads a hot pink
# that marks the head-shot target; guns dark; the cameras dark with a red light; what the player
# walks to glows from afar.
SHARED_MATERIALS = {
    "enemy_body": [0.85, 0.08, 0.10], "enemy_head": [0.95, 0.20, 0.75],
    "gun_metal": [0.20, 0.21, 0.23], "gun_barrel": [0.10, 0.10, 0.11], "gun_grip": [0.30, 0.22, 0.15],
    "camera_body": [0.16, 0.17, 0.19], "camera_lens": [0.04, 0.04, 0.05], "camera_light": [1.0, 0.05, 0.05],
    "package": [1.0, 0.78, 0.10], "task_beacon": [0.20, 1.0, 0.35], "checkpoint_beacon": [0.15, 0.35, 1.0],
    "arrow": [0.15, 0.35, 1.0], "climb_marker": [0.95, 0.80, 0.15],
    "menu_ground": [0.42, 0.46, 0.38], "menu_building": [0.46, 0.49, 0.56],
    "lamp_bulb": [1.0, 0.86, 0.55],
    "barrel": [0.80, 0.16, 0.06], "barrel_band": [0.95, 0.80, 0.10], "fireball": [1.0, 0.55, 0.10],
    "crate": [0.55, 0.40, 0.22],
}
# The sky, which is also the colour distance fades into.
SKY = [0.62, 0.74, 0.86, 1]
MENU_SKY = [0.55, 0.62, 0.75, 1]


def env_material(env_name, part, i=None):
    return f"{env_name}_{part}" if i is None else f"{env_name}_{part}{i}"


def material_list():
    """Every material: (name, colour)."""
    out = []
    for env_name, pal in PALETTES.items():
        for part in ("ground", "street", "roof"):
            out.append((env_material(env_name, part), pal[part]))
        for i, c in enumerate(pal["walls"]):
            out.append((env_material(env_name, "wall", i), c))
    return out + list(SHARED_MATERIALS.items()) + list(FEEL_MATERIALS.items()) + vehicle_kit_materials() + levels_materials()


def rounded(v, digits=3):
    return [round(x, digits) for x in v]


def look(name, primitive, material, position=None, rotation=None, scale=None, children=None):
    """An object that only shows: a Model sized by its scale, nothing that blocks or is hit."""
    o = {"name": name}
    if position is not None:
        o["position"] = rounded(position)
    if rotation is not None:
        o["rotation"] = rounded(rotation)
    if scale is not None:
        o["scale"] = rounded(scale)
    o["components"] = [{"class": "Model", "primitive": primitive, "material": material}]
    if children:
        o["children"] = children
    return o


def point_light(name, color, intensity, reach, position=None):
    o = {"name": name, "components": [{"class": "Light", "type": "Point", "color": list(color) + [1],
                                       "intensity": intensity, "range": reach}]}
    if position is not None:
        o["position"] = rounded(position)
    return o


ROOF_DEPTH = 0.3  # a roof slab: the top of a building's box, a little wider than its walls
ROOF_OVERHANG = 0.1


class Env:
    """One city block: streets on a square grid, buildings in the cells between them."""

    def __init__(self, name, seed, cell, street, half, height, style):
        self.name, self.cell, self.street, self.half = name, cell, street, half
        self.height, self.style = height, style
        self.rng = random.Random(seed)
        self.boxes = []  # (name, centre, size)
        self.open_cells = set()
        self.climbs = []  # (name, building, face), see plan_climbs
        self.vantage_enemy = None
        self.build()

    def lines(self):
        """Street centre lines (x or z), from -half to half."""
        n = int(self.half // self.cell)
        return [k * self.cell for k in range(-n, n + 1)]

    def build(self):
        h = self.half
        self.boxes.append(("Ground", (0, -0.5, 0), (2 * h + 20, 1, 2 * h + 20)))
        for i, (c, s) in enumerate([((0, 3, h + 5), (2 * h + 20, 6, 2)), ((0, 3, -h - 5), (2 * h + 20, 6, 2)),
                                    ((h + 5, 3, 0), (2, 6, 2 * h + 20)), ((-h - 5, 3, 0), (2, 6, 2 * h + 20))]):
            self.boxes.append((f"Wall{i}", c, s))
        lines = self.lines()
        for xi in range(len(lines) - 1):
            for zi in range(len(lines) - 1):
                cx = (lines[xi] + lines[xi + 1]) / 2
                cz = (lines[zi] + lines[zi + 1]) / 2
                if self.rng.random() < self.style.get("plaza", 0.1):
                    self.open_cells.add((xi, zi))
                    continue
                self.fill_cell(xi, zi, cx, cz)

    def fill_cell(self, xi, zi, cx, cz):
        inner = self.cell - self.street
        split = self.style.get("split", 1)
        part = inner / split
        for a in range(split):
            for b in range(split):
                w = part * self.rng.uniform(0.7, 0.95)
                d = part * self.rng.uniform(0.7, 0.95)
                hgt = self.rng.uniform(*self.height)
                x = cx - inner / 2 + part * (a + 0.5)
                z = cz - inner / 2 + part * (b + 0.5)
                self.boxes.append((f"Building_{xi}_{zi}_{a}{b}", (x, hgt / 2, z), (w, hgt, d)))

    def street_point(self, gx, gz, along=0.0, axis="x"):
        """A point on the street grid: line gx (x) and line gz (z) by index, moved `along`."""
        lines = self.lines()
        x, z = lines[gx], lines[gz]
        if axis == "x":
            x += along
        else:
            z += along
        return (round(x, 2), 0.0, round(z, 2))

    def scene(self):
        objs = []
        for name, c, s in self.boxes:
            layer = LAYER_GROUND if name == "Ground" else LAYER_BUILDING
            size = [round(v, 2) for v in s]
            objs.append({"name": name, "layer": layer, "position": [round(v, 2) for v in c],
                         "components": [{"class": "BoxCollider", "size": size}],
                         "children": self.box_looks(name, size)})
        pal = PALETTES[self.name]
        doc = {"objects": [
            {"name": "Environment", "children": objs},
            {"name": "Streets", "children": self.street_looks()},
            {"name": "Sun", "rotation": [50, -30, 0], "components": [
                {"class": "Light", "type": "Directional", "color": pal["sun"] + [1], "intensity": 1}]},
        ]}
        doc["objects"].append(ambient_loop(self.name))
        if self.climbs:
            doc["objects"].append({"name": "Climbs", "children": [climb_object(self, c) for c in self.climbs]})
        if self.name in FLICKERING_LAMPS:
            doc["objects"].append({"name": "Lamps", "children": self.lamps()})
        return doc

    def lamps(self):
        """Worn street lamps at the crossings of the inner streets, on the kerb's corner, each
        flickering on its own (they draw their own offsets into the noise)."""
        n = len(self.lines())
        kerb = self.street / 2 - 0.4
        out = []
        for k, (gx, gz) in enumerate([(1, n - 2), (n - 2, 1), (n - 2, n - 2)]):
            x, _, z = self.street_point(gx, gz)
            out.append({"name": f"Lamp{k}", "position": [round(x + kerb, 2), 0, round(z + kerb, 2)], "children": [
                look("Pole", "Cylinder", "camera_body", position=[0, 2, 0], scale=[0.12, 2, 0.12]),
                look("Bulb", "Sphere", "lamp_bulb", position=[0, 4.1, 0], scale=[0.35, 0.35, 0.35]),
                {"name": "Light", "position": [0, 4, 0], "components": [
                    {"class": "Light", "type": "Point", "color": SHARED_MATERIALS["lamp_bulb"] + [1],
                     "intensity": 1.5, "range": 12},
                    {"class": "Lightflicker", "minFlickerIntensity": 0.4, "maxFlickerIntensity": 2.2}]}]})
        return out

    def box_looks(self, name, size):
        """What a box of the block looks like: the ground and the outer walls one colour each; a
        building its walls in one of the environment's colours under a roof slab. Together they
        fill the collider's box, so what the player sees is what blocks."""
        if name == "Ground":
            return [look("Look", "Box", env_material(self.name, "ground"), scale=size)]
        walls = PALETTES[self.name]["walls"]
        if not name.startswith("Building"):
            return [look("Look", "Box", env_material(self.name, "wall", 0), scale=size)]
        # The colour follows the name, not the layout's random numbers, which stay as they were.
        shade = sum(ord(ch) * (k + 1) for k, ch in enumerate(name)) % len(walls)
        h = size[1]
        return [look("Look", "Box", env_material(self.name, "wall", shade),
                     position=[0, -ROOF_DEPTH / 2, 0], scale=[size[0], h - ROOF_DEPTH, size[2]]),
                look("Roof", "Box", env_material(self.name, "roof"), position=[0, h / 2 - ROOF_DEPTH / 2, 0],
                     scale=[size[0] + 2 * ROOF_OVERHANG, ROOF_DEPTH, size[2] + 2 * ROOF_OVERHANG])]

    def street_looks(self):
        """A strip of road along every street line, just above the ground (a Plane is 10 m)."""
        length = 2 * self.half + self.street
        out = []
        for k, line in enumerate(self.lines()):
            out.append(look(f"AlongX{k}", "Plane", env_material(self.name, "street"), position=[0, 0.02, line],
                            scale=[length / 10, 1, self.street / 10]))
            out.append(look(f"AlongZ{k}", "Plane", env_material(self.name, "street"), position=[line, 0.02, 0],
                            scale=[self.street / 10, 1, length / 10]))
        return out

    def box(self, name):
        return next((c, s) for n, c, s in self.boxes if n == name)


ENVS = {
    "SandCity": Env("SandCity", 11, cell=24, street=9, half=72, height=(4, 9), style={"plaza": 0.15, "split": 1}),
    "Industrail": Env("Industrail", 22, cell=30, street=10, half=75, height=(8, 14), style={"plaza": 0.1, "split": 1}),
    "Mid_West": Env("Mid_West", 33, cell=20, street=10, half=70, height=(3, 6), style={"plaza": 0.2, "split": 2}),
    "ShipReck": Env("ShipReck", 44, cell=26, street=8, half=78, height=(5, 12), style={"plaza": 0.05, "split": 1}),
    "Brazil": Env("Brazil", 55, cell=18, street=7, half=72, height=(3, 12), style={"plaza": 0.1, "split": 2}),
}


# ---- ladders and edge climbs ------------------------------------------------------------------
#
# A climb runs up one face of a building from the street to its roof. The player walks into its
# trigger volume, jumps to leave the ground, climbs with the Vertical axis and steps off at the
# top onto the roof. A ladder is always open; an edge climb's volume is closed until the player
# walks into the activation strip at the foot of the wall (EdgeClimbTriggerActivate).

CLIMB_OUT = 0.5      # the climbing line, out from the face: the body's radius and a little
CLIMB_DEPTH = 1.4    # how far out from the face the volume reaches
CLIMB_WIDTH = 1.2
CLIMB_OVER = 0.4     # the volume ends this far above the roof: the feet clear the edge
ACTIVATE_DEPTH = 2.5  # the edge climb's activation strip, in front of its volume
# The environments that have climbs, each placed for a head-shot mission played there: a roof
# within head-shot range of one of its enemies, with a clear line down to it.
VANTAGE = {"ShipReck": 7, "SandCity": 18}


def face_frame(centre, size, face):
    """The centre of a building's face at the street and its outward normal. Faces: +x -x +z -z."""
    axis = 0 if face[1] == "x" else 2
    sign = 1 if face[0] == "+" else -1
    normal = [0.0, 0.0, 0.0]
    normal[axis] = sign
    point = [centre[0], 0.0, centre[2]]
    point[axis] += sign * size[axis] / 2
    return point, normal


def yaw_of(normal):
    return round(math.degrees(math.atan2(normal[0], normal[2]))) % 360


def climb_geometry(env, climb):
    """Where a climb's parts go: the line's foot, the roof height, the normal and the yaw."""
    _, building, face = climb
    centre, size = env.box(building)
    point, normal = face_frame(centre, size, face)
    foot = [round(point[0] + normal[0] * CLIMB_OUT, 2), 0.0, round(point[2] + normal[2] * CLIMB_OUT, 2)]
    return foot, round(size[1], 2), normal, yaw_of(normal)


def climb_object(env, climb):
    name = climb[0]
    foot, height, normal, yaw = climb_geometry(env, climb)
    top = round(height + CLIMB_OVER, 2)
    # The volume spans from the face outward; the object stands on the climbing line, facing out.
    volume = {"class": "BoxCollider", "isTrigger": True, "size": [CLIMB_WIDTH, top, CLIMB_DEPTH],
              "center": [0, round(top / 2, 2), round(CLIMB_DEPTH / 2 - CLIMB_OUT, 2)]}
    edge = name.startswith("Edge")
    if edge:
        volume["enabled"] = False
    o = {"name": name, "position": foot, "rotation": [0, yaw, 0],
         "components": [volume, {"class": "Ladder1", "ladderTop": f"Climbs/{name}/Top",
                                 "ladderBottom": f"Climbs/{name}/Bottom"}],
         "children": [{"name": "Bottom", "position": [0, 0, 0]}, {"name": "Top", "position": [0, top, 0]}]}
    # Against the face, from the street to the roof: a ladder's rungs, an edge climb's drainpipe.
    against = -CLIMB_OUT + 0.08
    if edge:
        o["children"].append(look("Look", "Cylinder", "climb_marker", position=[0, height / 2, against],
                                  scale=[0.14, height / 2, 0.14]))
    else:
        o["children"].append(look("Look", "Box", "climb_marker", position=[0, height / 2, against],
                                  scale=[0.7, height, 0.1]))
    if edge:
        depth = ACTIVATE_DEPTH
        o["children"].append({"name": "Activate", "position": [0, 0, round(CLIMB_DEPTH - CLIMB_OUT + depth / 2, 2)],
                              "components": [
            {"class": "BoxCollider", "isTrigger": True, "size": [CLIMB_WIDTH + 1, 2, depth], "center": [0, 1, 0]},
            {"class": "EdgeClimbTriggerActivate", "triggerToActivate": f"Climbs/{name}:BoxCollider"}]})
    return o


def inside_any(env, p, grow=0.0):
    for n, c, sz in env.boxes:
        if n == "Ground":
            continue
        if all(abs(p[k] - c[k]) <= sz[k] / 2 + grow for k in (0, 2)) and p[1] <= c[1] + sz[1] / 2:
            return True
    return False


def segment_clear(env, a, b, skip=()):
    """No building box between a and b (slab test)."""
    for n, c, sz in env.boxes:
        if n == "Ground" or n in skip:
            continue
        t0, t1 = 0.0, 1.0
        hit = True
        for k in range(3):
            d = b[k] - a[k]
            lo, hi = c[k] - sz[k] / 2, c[k] + sz[k] / 2
            if abs(d) < 1e-9:
                if not lo <= a[k] <= hi:
                    hit = False
                    break
                continue
            u, v = (lo - a[k]) / d, (hi - a[k]) / d
            if u > v:
                u, v = v, u
            t0, t1 = max(t0, u), min(t1, v)
            if t0 > t1:
                hit = False
                break
        if hit:
            return False
    return True


def roof_spot(env, climb):
    """Where a player who climbed stands: a step in from the top of the face."""
    foot, height, normal, _ = climb_geometry(env, climb)
    return [round(foot[0] - normal[0] * 1.3, 2), height, round(foot[2] - normal[2] * 1.3, 2)]


def plan_climbs(env, m):
    """A ladder onto the roof that looks down on one of mission m's standing enemies from within
    head-shot range, and an edge climb onto the nearest other building that has a free face."""
    enemies, _ = enemy_layout(m)
    best = None
    for i, e in enumerate(enemies):
        if e["patrol"]:
            continue
        head = [e["position"][0], 1.6, e["position"][2]]
        for n, c, sz in env.boxes:
            if not n.startswith("Building"):
                continue
            for face in ("+x", "-x", "+z", "-z"):
                climb = ("Ladder", n, face)
                if not face_is_free(env, climb):
                    continue
                spot = roof_spot(env, climb)
                eye = [spot[0], spot[1] + 1.75, spot[2]]
                dist = math.dist(eye, head)
                if not 6 <= dist <= 12 or not segment_clear(env, eye, head):
                    continue
                if best is None or dist < best[0]:
                    best = (dist, climb, i)
    assert best, f"no vantage roof for mission {m} in {env.name}"
    _, ladder, enemy = best
    own = env.box(ladder[1])[0]
    edge = None
    for n, c, sz in sorted(env.boxes, key=lambda b: math.dist(b[1], own)):
        if not n.startswith("Building") or n == ladder[1]:
            continue
        for face in ("+x", "-x", "+z", "-z"):
            if face_is_free(env, ("Edge", n, face), ACTIVATE_DEPTH):
                edge = ("Edge", n, face)
                break
        if edge:
            break
    assert edge, f"no free face for an edge climb in {env.name}"
    env.climbs = [("Ladder0",) + ladder[1:], ("EdgeClimb0",) + edge[1:]]
    env.vantage_enemy = enemy


def face_is_free(env, climb, extra=0.0):
    """The street in front of the face is open for the volume, the approach and a run-up."""
    foot, height, normal, _ = climb_geometry(env, climb)
    for out in (0.0, CLIMB_DEPTH, CLIMB_DEPTH + extra + 3):
        for side in (-CLIMB_WIDTH, 0.0, CLIMB_WIDTH):
            p = [foot[0] + normal[0] * out + normal[2] * side, 0.5, foot[2] + normal[2] * out + normal[0] * side]
            if inside_any(env, p, 0.45) or max(abs(p[0]), abs(p[2])) > env.half - 2:
                return False
    return True


# ---- the mission scene -------------------------------------------------------------------------

# Environment of each mission: [Industrail, Brazil, ShipReck, SandCity, Mid_West][mission mod 5],
# which gives missions 1 to 4 the follow-on environments and mission 15 the industrial one.
MISSION_ENV = ["Industrail", "Brazil", "ShipReck", "SandCity", "Mid_West"]
LEVEL_ENEMIES = [3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12]
# Objective table of the mission manager (task flag false means a task trigger and pick-up).
TASK = {2, 4, 5, 7, 12, 14, 17, 18, 19}
HEADSHOTS = {7: 2, 16: 3, 18: 2, 19: 3}
CAMERAS = {9: 3, 15: 2, 17: 3, 18: 1, 19: 1}
CHECKPOINTS = {4, 12, 18}
COUNTDOWN = {5: 300, 14: 300, 19: 420}
# Missions whose cameras come online one after another: each destroyed camera shows the next
# (Ondestroy_Enable_Next_Obj).
CAMERA_RELAY = {9}
# Environments lit by worn street lamps that flicker.
FLICKERING_LAMPS = {"Industrail"}

GUNS = [  # name, damage, interval, range, magazine, reload, recoil
    ("Pistol", 25, 0.35, 60, 12, 1.2, 0.6),
    ("Uzi", 18, 0.1, 70, 30, 1.8, 0.3),
    ("Shotgun", 70, 0.8, 35, 6, 2.2, 1.5),
    ("Rifle", 35, 0.15, 120, 30, 2.0, 0.5),
    ("Sniper", 120, 1.2, 250, 5, 2.5, 2.0),
    ("Minigun", 30, 0.07, 120, 80, 3.0, 0.3),
]

PLAYER_LAYER = 10
ENEMY_LAYER = 11


def rect(x=0, y=0, w=200, h=60, anchor=(0.5, 0.5)):
    # A box the size of the whole reference screen is the screen: it stretches with it, so that
    # on a wider (or taller) screen than 16:9 panels, dims, backgrounds and the HUD's corners
    # reach its edges instead of standing in a 16:9 box with bars beside it.
    if (x, y, w, h, tuple(anchor)) == (0, 0, 1920, 1080, (0.5, 0.5)):
        return {"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}
    return {"class": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor),
            "anchoredPosition": [x, y], "sizeDelta": [w, h]}


# What only shows (labels, banners, the crosshair, the pain flash, glows) takes no taps: a tap
# there goes to whatever control lies below. Panel backgrounds and controls do take them.
NO_TAPS = {"raycastTarget": False}


def decoration(name, x, y, w, h, active=True, **image):
    o = {"name": name, "components": [rect(x, y, w, h), {"class": "Image", **image, **NO_TAPS}]}
    if not active:
        o["active"] = False
    return o


# Captions, titles and messages sit in the middle of their box; a counter beside its total leans
# towards it ("3/10" reads as one figure).
def text(name, value, x=0, y=0, w=400, h=60, size=36, anchor=(0.5, 0.5), active=True, extra=None,
         align="MiddleCenter", color=None):
    o = {"name": name, "components": [rect(x, y, w, h, anchor),
                                      {"class": "Text", "text": value, "fontSize": size, "alignment": align,
                                       **({"color": color} if color else {}), **NO_TAPS}]}
    if not active:
        o["active"] = False
    if extra:
        o["components"] += extra
    return o


# Button faces are light, so their captions are dark: white on white cannot be read.
CAPTION_COLOR = [0.13, 0.16, 0.24, 1]


def caption(label, w, h, size, box=None, color=None):
    """A button's label: the whole face, unless `box` (x, y, w, h, size) puts it elsewhere."""
    x, y = 0, 0
    if box:
        x, y, w, h, size = box
    return text("Label", label, x, y, w, h, size, color=color or CAPTION_COLOR)


def button(name, op, label, x=0, y=0, w=300, h=90, anchor=(0.5, 0.5), target="LevelManager:Level_Manager",
           arg=None, active=True, then=(), face="button"):
    listener = {"target": target, "op": op}
    if arg is not None:
        listener["arg"] = arg
    o = {"name": name, "components": [rect(x, y, w, h, anchor), {"class": "Image", "sprite": face},
                                       {"class": "Button", "onClick": [listener, *then]}],
         "children": [caption(label, w, h, 32)]}
    if not active:
        o["active"] = False
    return o


# Dialogs darken what lies under them so that they read as in front; the menu's own screens only
# shade the backdrop a little, or the city behind them turns to night.
DIALOG_DIM, SCREEN_DIM = 0.6, 0.2
MENU_SCREENS = {"MainPenal", "GunSelection", "ModeSelection", "Chapters"} | {f"Missions{c}" for c in range(4)}


def panel(name, children, active=False, extra=()):
    dim = SCREEN_DIM if name in MENU_SCREENS else DIALOG_DIM
    o = {"name": name, "components": [rect(0, 0, 1920, 1080),
                                       {"class": "Image", "sprite": "panel", "color": [0, 0, 0, dim]}, *extra],
         "children": children}
    if not active:
        o["active"] = False
    return o


# Pop-ups slide into place each time they open: a quarter of the way a frame through the smooth
# step (u = 0.156), so one is home within half a second at 60 frames a second.
SLIDE_SMOOTH = 0.25


def slide_in(side="FromBottom", delay=0):
    return {"class": "UI_SlideIn", "slideType": side, "smooth": SLIDE_SMOOTH, "delayTime": delay}


# Headings in warm gold fading into orange; the menu's title the same.
def gradient(start=(1, 0.86, 0.25, 1), end=(0.96, 0.42, 0.08, 1)):
    return {"class": "GradientText", "GradientType": "Vertical", "StartColor": list(start), "EndColor": list(end)}


# The house ads: the menu's promotion panel shows these in turn, each with its store link; the
# completion panel offers one game of its own.
PROMOTIONS = [("promo_0", "https://sortie.example/games/harbour-run"),
              ("promo_1", "https://sortie.example/games/desert-convoy"),
              ("promo_2", "https://sortie.example/games/night-patrol")]
COMPLETE_PROMOTION = ("promo_fixed", "https://sortie.example/games/city-sniper")
HOUSE_AD_DELAY = 1.5


def house_ad():
    """The completion panel's fixed promotion: its picture opens the link, its cross hides it."""
    picture, url = COMPLETE_PROMOTION
    target = "Canvas/CompletePenal/HouseAd:CustomInter"
    return {"name": "HouseAd", "active": False, "components": [rect(700, 120, 320, 180), {"class": "Image", "sprite": picture},
                                               {"class": "Button", "onClick": [{"target": target, "op": "OpenURL", "arg": url}]},
                                               {"class": "CustomInter"}],
            "children": [{"name": "Close", "components": [rect(-150, 80, 50, 50), {"class": "Image", "sprite": "button"},
                          {"class": "Button", "onClick": [{"target": target, "op": "CloseAd",
                                                           "arg": {"object": "Canvas/CompletePenal/HouseAd"}}]}],
                          "children": [caption("X", 50, 50, 28)]}]}


# The idle caption of the completion panel's watch-a-video button.
DOUBLE_REWARD_CAPTION = "Watch a video: 2X"


def count(name, x):
    """One side of a "count / total" pair of the HUD, leaning towards the middle of the pair."""
    return text(name, "0", x, 0, 100, 60, align="MiddleRight" if x < 0 else "MiddleLeft")


# The thumbs' controls of a phone, under everything else of the HUD so that its buttons and
# panels take their own taps: a stick bottom left (clear of the auto-fire toggle), a look area
# over the right half, and the fire, jump, crouch and run buttons under the right thumb (clear
# of the pick button). Hidden until a finger plays; a mouse or a key hides them again.
TOUCH_BUTTONS = [("Fire", "Fire1", "FIRE", 780, -360, 190, 190), ("Jump", "Jump", "JUMP", 570, -440, 130, 130),
                 ("Crouch", "Crouch", "CROUCH", 390, -460, 160, 100), ("Run", "Fire2", "RUN", 820, 40, 150, 110)]
TOUCH_STICK_RADIUS = 110


def touch_controls():
    faint = [1, 1, 1, 0.45]
    buttons = [{"name": name, "components": [rect(x, y, w, h), {"class": "Image", "sprite": "button", "color": faint},
                                             {"class": "TouchButton", "button": input_button}],
                "children": [caption(label, w, h, 28)]} for name, input_button, label, x, y, w, h in TOUCH_BUTTONS]
    stick = {"name": "Stick", "components": [rect(-600, -250, 260, 260), {"class": "Image", "sprite": "glow", "color": faint},
                                             {"class": "TouchStick", "Knob": "./Knob", "radius": TOUCH_STICK_RADIUS}],
             "children": [decoration("Knob", 0, 0, 120, 120, sprite="button", color=[1, 1, 1, 0.7])]}
    look = {"name": "Look", "components": [rect(480, 0, 960, 1080), {"class": "Image", "color": [1, 1, 1, 0]},
                                           {"class": "TouchLook"}]}
    pad = {"name": "Pad", "active": False, "components": [rect(0, 0, 1920, 1080)], "children": [look, stick, *buttons]}
    return {"name": "Touch", "components": [rect(0, 0, 1920, 1080), {"class": "TouchControls", "Pad": "./Pad"}],
            "children": [pad]}


def hud():
    groups = [
        {"name": "Kills", "components": [rect(-760, 480, 300, 60)], "children": [
            count("Count", -60), text("Slash", "/", 0, 0, 40, 60), count("Total", 60)]},
        {"name": "HeadShots", "active": False, "components": [rect(-760, 420, 300, 60)], "children": [
            count("Count", -60), count("Total", 60)]},
        {"name": "Cameras", "active": False, "components": [rect(-760, 360, 300, 60)], "children": [
            count("Count", -60), count("Total", 60)]},
    ]
    controls = {"name": "Controls", "components": [rect(0, 0, 1920, 1080)], "children": [touch_controls()] + groups + [
        text("TaskTime", "Complete the objectives", 0, 480, 800, 60, active=False),
        text("Health", "100", 760, 480, 200, 60, 40),
        decoration("Crosshair", 0, 0, 40, 40, sprite="crosshair"),
        decoration("HeadshotPng", 0, 200, 300, 100, active=False, sprite="headshot"),
        button("PickBtn", "PickThis", "PICK", 700, -200, active=False),
        {"name": "PickSlider", "active": False, "components": [rect(0, -300, 600, 40), {"class": "Image", "sprite": "bar"},
            {"class": "Slider", "min": 0, "max": 100, "wholeNumbers": True, "value": 0}]},
        {"name": "AutoFire", "components": [rect(-760, -440, 200, 80), {"class": "Image", "sprite": "autofire"},
            {"class": "Toggle", "on": False, "onValueChanged": [
                {"target": "LevelManager:Level_Manager", "op": "AutoFireToggle"}]}]},
        # The face draws the pause bars, so the label stays empty.
        button("PauseBtn", "Pause", "", 860, 480, 100, 100, face="pause"),
    ] + crosshair_feel()}
    return [
        controls,
        decoration("PainFlash", 0, 0, 1920, 1080, color=[1, 0, 0, 1], sprite="pain"),
        low_health_edges(),
        text("MissionComplete", "MISSION ACCOMPLISHED", 0, 200, 1200, 120, 72, active=False),
        text("MissionFailed", "MISSION FAILED", 0, 200, 1200, 120, 72, active=False, extra=[hud_hider()]),
        panel("InstructionPenal", [text("Text", "", 0, 100, 1400, 400, 40),
                                   button("OK", "oktoMissionInstruction", "OK", 0, -300)]),
        panel("CompletePenal", [
            text("Title", "MISSION COMPLETE", 0, 350, 1200, 120, 64, extra=[gradient()]),
            # The reward counts up to what the manager wrote in it, over the tick.
            text("Reward", "0", 0, 200, 600, 100, 56, extra=[
                {"class": "AudioSource", "playOnAwake": False, "clip": "tick"}, {"class": "TextCount"}]),
            button("Next", "Next", "NEXT", 350, -300),
            button("Restart", "Restart", "RESTART", 0, -300),
            button("Home", "Home", "HOME", -350, -300),
            {"name": "DoubleReward", "components": [
                rect(0, -120, 400, 100), {"class": "Image", "sprite": "button"},
                {"class": "Button", "onClick": [
                    {"target": "Canvas/CompletePenal/DoubleReward:TolvoRewardBasedVideo", "op": "OnWatchVideoClicked"}]},
                {"class": "TolvoRewardBasedVideo", "BtnReward": "Canvas/CompletePenal/DoubleReward:Button",
                 "CommentText": "Canvas/CompletePenal/DoubleReward/Comment:Text", "HeadingText": DOUBLE_REWARD_CAPTION,
                 "OnUserEarnedRewardEvent": [{"target": "LevelManager:Level_Manager", "op": "OnUserEarnedReward"}]}],
             "children": [text("Comment", DOUBLE_REWARD_CAPTION, 0, 0, 400, 100, 32, color=CAPTION_COLOR)]},
            panel("VideoNotAvailable", [text("Text", "Video is not available", 0, 0, 800, 100)]),
            house_ad(),
            # The promotion comes a moment after the panel, once the reward has had the eye; the
            # clock is stopped then, so the wait is in real time.
        ], extra=[slide_in("FromTop"), {"class": "EnableGameObjectInHierarchy", "Next": "Canvas/CompletePenal/HouseAd",
                                        "Delay": HOUSE_AD_DELAY}]),
        panel("FailedPenal", [
            text("Title", "MISSION FAILED", 0, 300, 1200, 120, 64,
                 extra=[gradient((1, 0.55, 0.45, 1), (0.75, 0.05, 0.05, 1))]),
            button("Restart", "Restart", "RESTART", 200, -300),
            button("Home", "Home", "HOME", -200, -300),
        ], extra=[slide_in("FromTop")]),
        panel("PausePenal", [
            text("Title", "PAUSED", 0, 300, 800, 120, 64),
            button("Resume", "Resume", "RESUME", 0, 0),
            button("Restart", "Restart", "RESTART", 350, -250),
            button("Home", "Home", "HOME", -350, -250),
        ]),
        panel("RateUsPenal", [
            text("Title", "Enjoying the game? Rate us!", 0, 200, 1200, 120, 56),
            # Rating is the way out on the mission whose "later" is locked.
            button("Rate", "OpenUrl", "RATE", 200, -200, arg="https://sortie.example/rate",
                   then=[{"target": "Canvas/RateUsPenal", "op": "SetActive", "arg": False}]),
            button("No", "SetActive", "LATER", -200, -200, target="Canvas/RateUsPenal", arg=False),
        ]),
        panel("Loading", [text("Text", "Loading...", 0, 0, 800, 100, 56)]),
    ]


GUN_PATH = "PlayerRoot/Player/CameraPitch/MainCamera/Guns"

# Each gun as the hand holds it, along +z: body (width, height, length), barrel (length,
# diameter), all in metres. The grip hangs under the body's back.
GUN_SHAPES = {
    "Pistol": ((0.05, 0.07, 0.18), (0.05, 0.025)),
    "Uzi": ((0.06, 0.09, 0.26), (0.08, 0.03)),
    "Shotgun": ((0.06, 0.07, 0.45), (0.35, 0.04)),
    "Rifle": ((0.06, 0.09, 0.50), (0.30, 0.03)),
    "Sniper": ((0.05, 0.08, 0.60), (0.45, 0.03)),
    "Minigun": ((0.14, 0.14, 0.40), (0.40, 0.10)),
}


# ---- how a shooter feels: what answers a shot, a hit and a step -----------------------------------

# What glows (flashes, tracers, sparks, the alert mark) and what marks a wall; what sets each gun
# apart in the hand.
FEEL_MATERIALS = {
    "muzzle_flash": [1.0, 0.85, 0.45], "tracer": [1.0, 0.92, 0.60], "bullet_hole": [0.06, 0.06, 0.06],
    "alert_mark": [1.0, 0.82, 0.10], "spark": [1.0, 0.75, 0.30], "enemy_gun": [0.12, 0.12, 0.13],
    "gun_wood": [0.50, 0.30, 0.15], "gun_scope": [0.05, 0.06, 0.08], "gun_steel": [0.55, 0.57, 0.60],
    "camera_wreck": [0.10, 0.10, 0.11],
}
FLASH_LIGHT = [1.0, 0.75, 0.35]
# The HUD's marks around the crosshair, and the screen's dark edges.
FEEL_SPRITES = {"hit_mark": (64, 64), "head_mark": (64, 64), "kill_mark": (64, 64), "hit_dir": (64, 64),
                "edges": (256, 144)}
# Loops under play: quiet enough that a footstep and a shot stay on top.
AMBIENT_VOLUME = 0.35
MENU_MUSIC_VOLUME = 0.6
MISSION_MUSIC_VOLUME = 0.18
# Each gun's own crack: (clip length); the sounds themselves are tools/make_assets.py's.
GUN_SHOT_LENGTHS = {"Pistol": 0.3, "Uzi": 0.16, "Shotgun": 0.55, "Rifle": 0.3, "Sniper": 0.8, "Minigun": 0.12}
TRACERS = 16
WALL_MARKS = 32
SPARKS = 6


def feel_clips():
    """The clips of the feel: every gun's shot, the crosshair's three marks, the enemies' shots,
    a wreck's sparks, an ambient loop per environment and the two music loops."""
    return ([(f"shot_{g}", GUN_SHOT_LENGTHS[g]) for g, *_ in GUNS] +
            [("marker_hit", 0.08), ("marker_head", 0.2), ("marker_kill", 0.35), ("enemy_shot", 0.4), ("sparks", 1.2)] +
            [(f"ambient_{e}", 6.0) for e in MISSION_ENV] +
            [("music_menu", 8.0), ("music_mission", 8.0)])


def glow(name, primitive, material, position=None, rotation=None, scale=None):
    """A look that gives off its own light: its colour whatever the light on it."""
    o = look(name, primitive, material, position, rotation, scale)
    o["components"][0]["emission"] = 1
    return o


def gun_extras(name):
    """What tells one gun from another at a glance, beyond its body and barrel: the pistol's
    slide, the uzi's long magazine, the shotgun's wooden pump and stock, the rifle's curved
    magazine, stock and sight, the sniper's scope and stock, the minigun's ring of barrels."""
    (w, h, l), (bl, bd) = GUN_SHAPES[name]
    front = l / 2 + bl / 2
    if name == "Pistol":
        return [look("Slide", "Box", "gun_steel", position=[0, h * 0.45, 0.01], scale=[w * 0.9, h * 0.3, l * 0.95])]
    if name == "Uzi":
        return [look("Magazine", "Box", "gun_barrel", position=[0, -h / 2 - 0.09, -0.02], scale=[w * 0.6, 0.18, 0.04]),
                look("Sight", "Box", "gun_steel", position=[0, h / 2 + 0.01, 0.05], scale=[0.01, 0.02, 0.02])]
    if name == "Shotgun":
        return [look("Pump", "Box", "gun_wood", position=[0, -bd * 1.2, l / 2 + bl * 0.35], scale=[w * 0.9, h * 0.6, bl * 0.45]),
                look("Stock", "Box", "gun_wood", position=[0, -h * 0.2, -l / 2 - 0.1], rotation=[10, 0, 0], scale=[w * 0.9, h * 1.2, 0.22])]
    if name == "Rifle":
        return [look("Magazine", "Box", "gun_barrel", position=[0, -h / 2 - 0.07, l * 0.1], rotation=[15, 0, 0], scale=[w * 0.6, 0.15, 0.06]),
                look("Stock", "Box", "gun_metal", position=[0, -h * 0.1, -l / 2 - 0.09], scale=[w * 0.8, h * 1.1, 0.18]),
                look("Sight", "Box", "gun_steel", position=[0, h / 2 + 0.02, 0], scale=[0.02, 0.04, 0.1])]
    if name == "Sniper":
        return [look("Scope", "Cylinder", "gun_scope", position=[0, h / 2 + 0.045, 0], rotation=[90, 0, 0], scale=[0.05, 0.13, 0.05]),
                look("ScopeLens", "Cylinder", "gun_steel", position=[0, h / 2 + 0.045, 0.13], rotation=[90, 0, 0], scale=[0.06, 0.01, 0.06]),
                look("Stock", "Box", "gun_wood", position=[0, -h * 0.25, -l / 2 - 0.12], rotation=[8, 0, 0], scale=[w, h * 1.4, 0.24])]
    if name == "Minigun":
        ring = []
        for k in range(6):
            a = k * math.pi / 3
            ring.append(look(f"Barrel{k}", "Cylinder", "gun_steel",
                             position=[0.035 * math.cos(a), h * 0.15 + 0.035 * math.sin(a), front],
                             rotation=[90, 0, 0], scale=[0.02, bl / 2, 0.02]))
        return ring + [look("Drum", "Cylinder", "gun_barrel", position=[-w / 2 - 0.05, -0.02, -0.05], rotation=[0, 0, 90],
                            scale=[0.14, 0.04, 0.14])]
    return []


def muzzle_of(name):
    """Where a gun's shots leave it, in the gun's own space: just past its barrel."""
    (w, h, l), (bl, bd) = GUN_SHAPES[name]
    return [0, round(h * 0.15, 4), round(l / 2 + bl + 0.04, 4)]


def muzzle_flash(size, light, reach):
    """A flash: two bright crossed quads facing the eye and a warm light, hidden until a shot."""
    return {"name": "Flash", "active": False, "children": [
        glow("Star", "Quad", "muzzle_flash", rotation=[0, 0, 45], scale=[size, size, size]),
        glow("Core", "Sphere", "muzzle_flash", scale=[size * 0.8, size * 0.8, size * 1.6]),
        point_light("Light", FLASH_LIGHT, light, reach)]}


def gun_in_hand(name):
    """The gun as the player holds it: its looks under one object that the reload dips and a shot
    kicks back, and the flash at its muzzle."""
    flash = muzzle_flash(0.07 if name != "Shotgun" else 0.1, 2.5, 7)
    flash["position"] = muzzle_of(name)
    return [{"name": "Model", "children": gun_looks(name)}, flash]


def gun_feel(name):
    path = f"{GUN_PATH}/{name}"
    return {"muzzleFlash": f"{path}/Flash", "model": f"{path}/Model", "ammoText": "Canvas/Controls/Ammo:Text",
            "effects": "Effects:ShotEffects", "hitMarker": "Canvas/Controls/HitMarker:HitMarker"}


def crosshair_feel():
    """The HUD's answers: the crosshair's hit, head and kill marks with their sounds, the mark of
    where a hit came from, and the rounds in the magazine."""
    return [
        {"name": "HitMarker", "components": [rect(0, 0, 100, 100),
            {"class": "AudioSource", "playOnAwake": False},
            {"class": "HitMarker", "hit": "Canvas/Controls/HitMarker/Hit", "head": "Canvas/Controls/HitMarker/Head",
             "kill": "Canvas/Controls/HitMarker/Kill", "audio": "Canvas/Controls/HitMarker:AudioSource",
             "hitSound": "marker_hit", "headSound": "marker_head", "killSound": "marker_kill"}],
         "children": [decoration("Hit", 0, 0, 56, 56, active=False, sprite="hit_mark"),
                      decoration("Head", 0, 0, 72, 72, active=False, sprite="head_mark"),
                      decoration("Kill", 0, 0, 88, 88, active=False, sprite="kill_mark")]},
        decoration("HitDirection", 0, 150, 72, 72, active=False, sprite="hit_dir"),
        text("Ammo", "", 760, -440, 320, 80, 48, align="MiddleRight"),
    ]


def low_health_edges():
    return {"name": "LowHealth", "components": [rect(0, 0, 1920, 1080), {"class": "Image", "sprite": "edges", **NO_TAPS},
                                                {"class": "LowHealthEdges"}]}


def music_loop(clip, volume):
    return {"name": "Music", "components": [{"class": "AudioSource", "clip": clip, "loop": True, "volume": volume}]}


def ambient_loop(env_name):
    """The city's own sound under everything, heard the same everywhere in it."""
    return {"name": "Ambient", "components": [
        {"class": "AudioSource", "clip": f"ambient_{env_name}", "loop": True, "volume": AMBIENT_VOLUME}]}


def mission_feel():
    """The mission's pools of tracers and wall marks, and its quiet music."""
    tracers = [glow(f"Tracer{k}", "Box", "tracer") for k in range(TRACERS)]
    marks = [look(f"Mark{k}", "Quad", "bullet_hole") for k in range(WALL_MARKS)]
    for o in tracers + marks:
        o["active"] = False
    return [{"name": "Effects", "components": [
                {"class": "ShotEffects", "tracers": [f"Effects/Tracer{k}" for k in range(TRACERS)],
                 "marks": [f"Effects/Mark{k}" for k in range(WALL_MARKS)]}],
             "children": tracers + marks},
            music_loop("music_mission", MISSION_MUSIC_VOLUME)]


def soldier_feel(soldier):
    """The enemy's gun, muzzle flash and alert mark, its shots heard from where it stands, and
    what shows its flinch, fall and fade."""
    gun = look("Gun", "Box", "enemy_gun", position=[0.3, 1.15, 0.35], scale=[0.07, 0.1, 0.55])
    flash = muzzle_flash(0.22, 2, 6)
    flash["position"] = [0.3, 1.17, 0.68]
    alert = {"name": "Alert", "active": False, "position": [0, 2.25, 0], "children": [
        glow("Bar", "Box", "alert_mark", position=[0, 0.12, 0], scale=[0.08, 0.3, 0.08]),
        glow("Dot", "Box", "alert_mark", position=[0, -0.12, 0], scale=[0.08, 0.08, 0.08])]}
    soldier["children"] += [gun, flash, alert]
    soldier["components"] += [
        {"class": "AudioSource", "playOnAwake": False, "spatialBlend": 1, "minDistance": 3, "maxDistance": 60},
        {"class": "EnemyFeel", "alertMark": "./Alert", "muzzleFlash": "./Flash", "audio": ".:AudioSource",
         "shotSound": "enemy_shot"}]


def camera_wreck(camera):
    """A shot camera drops to the street in sparks: its wreck waits hidden inside it."""
    sparks = [glow(f"Spark{k}", "Box", "spark", position=[0.25 * math.cos(k * 1.1), 0.15 * math.sin(k * 1.7), 0.3 * math.sin(k * 0.9)],
                   scale=[0.05, 0.05, 0.05]) for k in range(SPARKS)]
    wreck = {"name": "Wreck", "active": False, "components": [
        {"class": "AudioSource", "playOnAwake": False, "spatialBlend": 1, "minDistance": 3, "maxDistance": 40},
        {"class": "Wreck", "sparks": [f"./Spark{k}" for k in range(SPARKS)], "audio": ".:AudioSource", "sparkSound": "sparks"}],
        "children": [look("Look", "Box", "camera_wreck", scale=[0.6, 0.4, 0.8]),
                     look("Lens", "Cylinder", "camera_lens", position=[0, 0, 0.45], rotation=[90, 0, 0], scale=[0.26, 0.05, 0.26])]
                    + sparks + [point_light("Glow", FEEL_MATERIALS["spark"], 1.5, 4)]}
    camera["children"].append(wreck)
    for c in camera["components"]:
        if c["class"] == "Destroyable":
            c["wreck"] = "./Wreck"


# The settings panel's switches: the unlit face is the toggle's own, the lit one over it is its
# graphic (drawn only while the setting is on), and a caption beside each says what it switches.
SETTINGS_SPRITES = {"switch_off": (200, 80), "switch_on": (200, 80)}
SETTINGS_CAPTIONS = {"Ambient": "AMBIENT SOUND", "FPS": "SHOW FPS", "Bloom": "BLOOM", "Color": "VIVID COLOUR",
                     "Fog": "FOG", "HeadBob": "HEAD BOB"}
SETTINGS_CAPTION_COLOR = [1, 1, 1, 1]  # on the panel's dark veil


def settings_switch(toggle):
    """A settings toggle given its on and off faces and its caption; its place and events stay."""
    name = toggle["name"]
    w, h = 200, 80
    for c in toggle["components"]:
        if c["class"] == "RectTransform":
            w, h = c["sizeDelta"]
        elif c["class"] == "Image":
            c["sprite"] = "switch_off"
        elif c["class"] == "Toggle":
            c["graphic"] = f"Canvas/SettingsPenal/{name}/Lit:Image"
    toggle["children"] = [decoration("Lit", 0, 0, w, h, sprite="switch_on"),
                          text("Caption", SETTINGS_CAPTIONS[name], -(w / 2 + 30 + 200), 0, 400, h, 36,
                               align="MiddleRight", color=SETTINGS_CAPTION_COLOR)]
    return toggle


def settings_captions():
    """What the settings panel says besides its switches: the slider's caption. (The menu's own
    title shows through the panel's veil, so the panel has none.)"""
    return [text("ViewDistanceCaption", "VIEW DISTANCE", 300, 70, 400, 60, 36, color=SETTINGS_CAPTION_COLOR)]


def head_bob_toggle(x, y):
    """The settings panel's head-bob switch: on unless the player switched it off ("HeadBob")."""
    return {"name": "HeadBob", "components": [rect(x, y, 200, 80), {"class": "Image", "sprite": "button"},
            {"class": "Toggle", "onValueChanged": [{"target": "Canvas/SettingsPenal/HeadBob:HeadBobSetting", "op": "Save"}]},
            {"class": "HeadBobSetting"}],
            "children": [text("Label", "HEAD BOB", 0, 0, 200, 80, 28, color=CAPTION_COLOR)]}


def gun_looks(name):
    (w, h, l), (bl, bd) = GUN_SHAPES[name]
    return [look("Body", "Box", "gun_metal", scale=[w, h, l]),
            # A cylinder stands along y; turned, it points down the gun.
            look("Barrel", "Cylinder", "gun_barrel", position=[0, h * 0.15, l / 2 + bl / 2], rotation=[90, 0, 0],
                 scale=[bd, bl / 2, bd]),
            look("Grip", "Box", "gun_grip", position=[0, -h / 2 - 0.045, -l / 2 + 0.05], rotation=[-15, 0, 0],
                 scale=[w * 0.8, 0.1, 0.05])] + gun_extras(name)


def eye_camera(depth):
    """The mission's view: the sky colour is also what the distance fades into."""
    return {"class": "Camera", "fieldOfView": 60, "nearClipPlane": 0.05, "farClipPlane": 300,
            "backgroundColor": SKY, "depth": depth}


def player():
    guns = []
    for i, (name, dmg, interval, rng, mag, reload, recoil) in enumerate(GUNS):
        guns.append({"name": name, "position": [0.25, -0.25, 0.5], "children": gun_in_hand(name), "components": [
            {"class": "Weapon", "camera": "PlayerRoot/Player/CameraPitch/MainCamera",
             "crosshair": "Canvas/Controls/Crosshair:Image", "damage": dmg, "fireInterval": interval,
             "range": rng, "magazineSize": mag, "reloadTime": reload, "ammo": mag, "recoil": recoil,
             "hitMask": -1 ^ (1 << PLAYER_LAYER), "audio": f"{GUN_PATH}/{name}:AudioSource",
             "shotSound": f"shot_{name}", **gun_feel(name)},
            {"class": "AudioSource", "playOnAwake": False}]})
    body = {
        "name": "Player", "tag": "Player", "layer": PLAYER_LAYER, "position": [0, 0, 0],
        "components": [
            {"class": "CharacterController", "height": 2, "radius": 0.4, "center": [0, 1, 0]},
            {"class": "playercontroller", "mycamera": "PlayerRoot/Player/CameraPitch",
             "healthtext": "Canvas/Controls/Health:Text", "painflashtexture": "Canvas/PainFlash:Image",
             "recoilCamera": "PlayerRoot/Player/CameraPitch/MainCamera", "Deadplayer": "Deadplayer",
             "mask": -1 ^ (1 << PLAYER_LAYER),
             "myAudioSource": "PlayerRoot/Player/Steps:AudioSource",
             "myAudioSource2": "PlayerRoot/Player/Voice:AudioSource",
             "walkloop": "walk", "runloop": "run", "crouchloop": "crouch", "climbloop": "climb",
             "jumpclip": "jump", "landclip": "land", "hurtsounds": ["hurt1", "hurt2", "hurt3"]},
            {"class": "LookScript", "camera": "PlayerRoot/Player/CameraPitch", "sensitivity": 2},
            # The selector and the set list the same six guns in the shop's order: one is drawn
            # at a time. Which ones the player owns is the shop's saved flags, not scene data.
            {"class": "WeaponSelector", "weapons": [f"{GUN_PATH}/{g[0]}" for g in GUNS]},
            {"class": "PlayerBody"},
            {"class": "WeaponSet", "weapons": [f"{GUN_PATH}/{g[0]}:Weapon" for g in GUNS]},
            {"class": "HitDirection", "mark": "Canvas/Controls/HitDirection"},
        ],
        "children": [
            {"name": "Steps", "components": [{"class": "AudioSource", "playOnAwake": False, "loop": True}]},
            {"name": "Voice", "components": [{"class": "AudioSource", "playOnAwake": False}]},
            {"name": "Arrow", "active": False, "position": [0, 2.2, 1.5],
             "components": [{"class": "Direction_Arrow_mission"}], "children": arrow_looks(0.5)},
            {"name": "CameraPitch", "position": [0, 1.75, 0], "children": [
                {"name": "MainCamera", "tag": "MainCamera", "components": [
                    {"class": "CameraRotation"}, eye_camera(depth=0), {"class": "AudioListener"}, {"class": "HeadBob"}],
                 "children": [{"name": "Guns", "children": guns}]}]},
        ],
    }
    return {"name": "PlayerRoot", "children": [body]}


def arrow_looks(length):
    """An arrow pointing along +z (the arrow classes turn their object to face the way)."""
    return [look("Look", "Box", "arrow", scale=[length * 0.12, length * 0.06, length]),
            look("Tip", "Box", "arrow", position=[0, 0, length / 2], rotation=[0, 45, 0],
                 scale=[length * 0.3, length * 0.06, length * 0.3])]


def beacon_looks(material, color, flash=False):
    """What marks a place the player must reach: a pad over the trigger's floor, a tall column
    seen over the roofs from anywhere in the block, and a glow. A flashing one pulses its pad and
    its glow between red and yellow, once a second."""
    pad = look("Pad", "Box", material, position=[0, 0.03, 0], scale=[4, 0.06, 4])
    glow = point_light("Glow", color, 2, 8, position=[0, 2, 0])
    if flash:
        for o in (pad, glow):
            o["components"].append({"class": "flasher", "speed": 2})
    return [pad, look("Beacon", "Cylinder", material, position=[0, 20, 0], scale=[1, 20, 1]), glow]


def mission_level(m):
    """Level content of mission m, laid out on the streets of its environment."""
    env = ENVS[MISSION_ENV[m % 5]]
    rng = random.Random(1000 + m)
    n = len(env.lines())
    children = []
    start = env.street_point(1, 1)
    children.append({"name": "Start", "position": list(start), "rotation": [0, 45, 0]})
    # The introduction's view, over the main camera while it is shown: high enough to look over
    # the roofs into the block.
    children.append({"name": "IntroCam", "active": False, "position": [start[0], 30, start[2]],
                     "rotation": [35, 45, 0], "components": [eye_camera(depth=1)]})
    info = [f"Mission {m + 1}: eliminate {LEVEL_ENEMIES[m]} enemies"]
    if m in HEADSHOTS:
        info.append(f"make {HEADSHOTS[m]} head shots")
    if m in CAMERAS:
        info.append(f"destroy {CAMERAS[m]} surveillance cameras without being seen")
    if m in CAMERA_RELAY:
        info.append("each one destroyed brings the next online")
    if m in TASK:
        info.append("reach the marked point and pick up the package")
    if m in COUNTDOWN:
        info.append(f"within {COUNTDOWN[m] // 60} minutes")
    info += barrel_hint(m)
    children.append({"name": "MissionStart", "components": [{"class": "EndMission",
        "MissionStartInfoCam": f"Levels/Level{m}/IntroCam", "InstructionPenal": "Canvas/InstructionPenal",
        "Player_Directional_Arrow": "PlayerRoot/Player/Arrow",
        "InstructionText": "Canvas/InstructionPenal/Text:Text", "InfoText": ", ".join(info) + "."}]})
    placed, spots = enemy_layout(m)
    for i, e in enumerate(placed):
        enemy = {"prefab": "Soldier", "name": f"Enemy{i}", "position": list(e["position"]),
                 "rotation": [0, e["yaw"], 0]}
        if e["patrol"]:
            enemy["children"] = [{"name": "WayA", "position": [0, 0, 0]}]
            children.append({"name": f"Enemy{i}Way", "position": list(e["patrol"])})
            enemy["set"] = {":Enemy.waypoints": [f"Levels/Level{m}/Enemy{i}Way", f"Levels/Level{m}/Enemy{i}/WayA"]}
        children.append(enemy)
    children += mission_barrels(m, placed, spots)
    # Surveillance cameras: on a building corner looking down a street; shot from outside the view.
    for c in range(CAMERAS.get(m, 0)):
        gx, gz = spots[-1 - c]
        p = env.street_point(gx, gz)
        cam = {"prefab": "SurveillanceCamera", "name": f"Camera{c}",
               "position": [p[0] + env.street / 2 - 0.5, 4, p[2]], "rotation": [0, 180, 0]}
        if m in CAMERA_RELAY:
            if c > 0:
                cam["active"] = False
            if c + 1 < CAMERAS[m]:
                cam["components"] = [{"class": "Ondestroy_Enable_Next_Obj",
                                      "EnableObject": f"Levels/Level{m}/Camera{c + 1}"}]
        children.append(cam)
    # The task: a package at the far end, reached through checkpoints on some missions.
    if m in TASK:
        far = env.street_point(n - 2, n - 2)
        children.append({"name": "Package", "position": list(far), "components": [{"class": "BoxCollider", "size": [0.6, 0.6, 0.6], "center": [0, 0.3, 0]}],
                         "children": [look("Look", "Box", "package", position=[0, 0.3, 0], scale=[0.6, 0.6, 0.6])]})
        children.append({"name": "TaskPoint", "position": list(far), "components": [
            {"class": "BoxCollider", "isTrigger": True, "size": [4, 3, 4], "center": [0, 1.5, 0]},
            {"class": "CompleteTask", "HideObject": f"Levels/Level{m}/Package"}],
            "children": beacon_looks("task_beacon", SHARED_MATERIALS["task_beacon"], flash=True)})
    if m in CHECKPOINTS:
        route = [env.street_point(1, n // 2), env.street_point(n // 2, n // 2), env.street_point(n // 2, n - 2)]
        # The arrow to the next checkpoint pulses, so that it reads as something to follow.
        arrow = arrow_looks(1.5)
        for o in arrow:
            o["components"].append({"class": "flasher", "speed": 1.5})
        children.append({"name": "CheckArrow", "position": [start[0], 2.5, start[2]], "children": arrow})
        for k, p in enumerate(route):
            cp = {"name": f"Checkpoint{k}", "position": list(p), "components": [
                {"class": "BoxCollider", "isTrigger": True, "size": [4, 3, 4], "center": [0, 1.5, 0]},
                {"class": "GetCheckPointPosition", "DirectionArrow": f"Levels/Level{m}/CheckArrow"}],
                "children": beacon_looks("checkpoint_beacon", SHARED_MATERIALS["checkpoint_beacon"])}
            if k + 1 < len(route):
                cp["components"][1]["NextCheck"] = f"Levels/Level{m}/Checkpoint{k + 1}"
            if k > 0:
                cp["active"] = False
            children.append(cp)
    if m in COUNTDOWN:
        children.append({"name": "Timer", "components": [{"class": "Canvas", "sortOrder": 1}], "children": [
            {"name": "Countdown", "components": [rect(0, 420, 300, 80),
                {"class": "Text", "text": "", "fontSize": 48, "alignment": "MiddleCenter", **NO_TAPS},
                {"class": "AudioSource", "playOnAwake": False, "clip": "tick"},
                {"class": "CountDownTimer", "timer": COUNTDOWN[m]}]}]})
    return {"name": f"Level{m}", "active": False, "children": children}


def game_scene():
    levels = [mission_level(m) for m in range(20)]
    manager = {"name": "LevelManager", "components": [{"class": "Level_Manager",
        "Levels": [f"Levels/Level{m}" for m in range(20)],
        "StartPositions": [f"Levels/Level{m}/Start" for m in range(20)],
        "CompletePenal": "Canvas/CompletePenal", "AllControls": "Canvas/Controls",
        "MissionComplete": "Canvas/MissionComplete", "MissionFailedMsg": "Canvas/MissionFailed",
        "FailedPenal": "Canvas/FailedPenal", "PausePenal": "Canvas/PausePenal", "Loading": "Canvas/Loading",
        "levelEnemies": LEVEL_ENEMIES,
        "TotalEnemies": "Canvas/Controls/Kills/Total:Text", "RemainingEnemies": "Canvas/Controls/Kills/Count:Text",
        "TotalCamToShootText": "Canvas/Controls/Cameras/Total:Text",
        "CamShootedCount": "Canvas/Controls/Cameras/Count:Text",
        "TotalHeadShot": "Canvas/Controls/HeadShots/Total:Text",
        "HeadShotCountText": "Canvas/Controls/HeadShots/Count:Text",
        "LcTotalCoinsText": "Canvas/CompletePenal/Reward:Text",
        "Player": "PlayerRoot/Player", "PlayerPerentObj": "PlayerRoot",
        "PickSlider": "Canvas/Controls/PickSlider:Slider", "PickBtn": "Canvas/Controls/PickBtn",
        "TaskTime": "Canvas/Controls/TaskTime", "HeadshotPng": "Canvas/Controls/HeadshotPng",
        "AutofireToggle": "Canvas/Controls/AutoFire:Toggle", "RateUsPenal": "Canvas/RateUsPenal",
        "RateUsNoBtn": "Canvas/RateUsPenal/No", "VideoNotAvailablePenal": "Canvas/CompletePenal/VideoNotAvailable",
        "BtnReward": "Canvas/CompletePenal/DoubleReward:Button",
        "CommentText": "Canvas/CompletePenal/DoubleReward/Comment:Text",
        "VextaGameId": "5012345"}]}
    return {"objects": [
        manager,
        {"name": "Canvas", "components": [{"class": "Canvas"}], "children": hud()},
        player(),
        {"name": "Levels", "children": levels},
    ] + mission_feel()}


def prefabs():
    soldier = {"name": "Soldier", "layer": ENEMY_LAYER, "components": [
        {"class": "Enemy", "health": 100, "sightRange": 32, "fieldOfView": 140, "sightInterval": 0.25,
         "eyeHeight": 1.6, "aimHeight": 1.4, "preferredDistance": 10, "fireInterval": 1.1, "shotDamage": 120,
         "hitChance": 0.4, "aimCone": 15, "forgetTime": 6, "removeDelay": 3, "sightMask": -1 ^ (1 << ENEMY_LAYER),
         "patrolSpeed": 1.5, "chaseSpeed": 3}],
        "children": [
            # Each hit zone looks exactly as big as it is: a sphere of its radius, a capsule of its
            # radius and height (a unit capsule is 1 m across and 2 m tall).
            {"name": "Head", "layer": ENEMY_LAYER, "position": [0, 1.6, 0], "components": [
                {"class": "SphereCollider", "radius": 0.25}, {"class": "HitZone", "kind": "Head"}],
             "children": [look("Look", "Sphere", "enemy_head", scale=[0.5, 0.5, 0.5])]},
            {"name": "Body", "layer": ENEMY_LAYER, "position": [0, 0.8, 0], "components": [
                {"class": "CapsuleCollider", "radius": 0.35, "height": 1.3}, {"class": "HitZone", "kind": "Body"}],
             "children": [look("Look", "Capsule", "enemy_body", scale=[0.7, 0.65, 0.7])]}]}
    # A camera on a pole, its lens along +z where it watches, a red light on.
    camera = {"name": "SurveillanceCamera", "tag": "metal", "components": [
        {"class": "BoxCollider", "size": [0.6, 0.4, 0.8]}, {"class": "Destroyable", "health": 40}],
        "children": [{"name": "View", "position": [0, -4, 9], "components": [
            {"class": "BoxCollider", "isTrigger": True, "size": [4, 4, 10], "center": [0, 2, 0]},
            {"class": "Player_In_Camera_View"}]},
            look("Look", "Box", "camera_body", scale=[0.6, 0.4, 0.8]),
            look("Lens", "Cylinder", "camera_lens", position=[0, 0, 0.45], rotation=[90, 0, 0], scale=[0.26, 0.05, 0.26]),
            look("RedLight", "Sphere", "camera_light", position=[0.2, 0.14, 0.41], scale=[0.08, 0.08, 0.08]),
            point_light("Glow", SHARED_MATERIALS["camera_light"], 1.5, 3, position=[0.2, 0.14, 0.5]),
            look("Pole", "Cylinder", "camera_body", position=[0, -2.1, 0], scale=[0.1, 1.9, 0.1])]}
    # Where the player fell: the view drops to the street and rolls over while the mission fails.
    dead = {"name": "Deadplayer", "components": [{"class": "DeadBody"}], "children": [
        {"name": "DeathCam", "position": [0, 0.35, 0], "rotation": [-20, 0, 75], "components": [eye_camera(depth=0)]}]}
    soldier_feel(soldier)
    camera_wreck(camera)
    return {"Soldier": soldier, "SurveillanceCamera": camera, "Deadplayer": dead, "ExplosiveBarrel": barrel()}


# ---- explosive barrels ----------------------------------------------------------------------
#
# Fuel barrels stand in the streets where the fights are. A shot sets one off: its blast throws
# the crate beside it, takes every guard in reach and hurts a player who stands too close. The
# first mission in each city has barrels beside two of its standing guards (a pistol needs four
# shots to drop a guard, the barrel at his side one). One mission gathers a squad round a barrel
# at a crossing: three guards who watch three streets and shoot back together, whom one shot at
# the barrel takes at once.

BARREL_MISSIONS = range(5)  # the first mission in each city
BARREL_GUARDS = 2  # standing guards with a barrel beside them, in each of those missions
BARREL_BESIDE = 1.5  # from the guard, across his street: clear of a shot along the street
CRATE_BESIDE = 0.8  # the loose crate beside a barrel (its +z), on the side away from the shots
SQUAD_MISSION = 6
SQUAD = (1, 2, 4)  # the squad's guards, by enemy index
SQUAD_RING = 1.6  # from the barrel to each guard: all well inside the blast's reach of 5
# Where a player who takes the squad man by man sees each one: down his street, out of the
# blast's reach.
SQUAD_VIEW = 9
# Each guard faces out along a street and sees 70 degrees to either side: the fourth street
# (-z) is the squad's blind side.
SQUAD_FACES = ((1, 0), (-1, 0), (0, 1))


def squad_centre(env, spots):
    """The crossing the squad holds: the first inner crossing among the squad's own spots, so
    that no other guard of the mission stands near it."""
    n = len(env.lines())
    for i in SQUAD:
        gx, gz = spots[i % len(spots)]
        if 2 <= gx <= n - 3 and 2 <= gz <= n - 3:
            return env.street_point(gx, gz)
    raise AssertionError(f"no inner crossing for the squad of mission {SQUAD_MISSION}")


def gather_squad(m, env, placed, spots):
    """Moves the squad's guards round the barrel at their crossing, each standing, facing out."""
    if m != SQUAD_MISSION:
        return
    c = squad_centre(env, spots)
    for i, (dx, dz) in zip(SQUAD, SQUAD_FACES):
        placed[i] = {"position": (round(c[0] + dx * SQUAD_RING, 2), 0.0, round(c[2] + dz * SQUAD_RING, 2)),
                     "yaw": yaw_of([dx, 0, dz]), "patrol": None,
                     "view": [round(c[0] + dx * SQUAD_VIEW, 2), 0.0, round(c[2] + dz * SQUAD_VIEW, 2)]}


def mission_barrels(m, placed, spots):
    """The barrels of mission m's level content."""
    out = []
    if m in BARREL_MISSIONS:
        standing = [i for i, e in enumerate(placed) if not e["patrol"]][:BARREL_GUARDS]
        for i in standing:
            e = placed[i]
            across_z = e["view"][0] != e["position"][0]  # his street runs along x
            b = list(e["position"])
            b[2 if across_z else 0] = round(b[2 if across_z else 0] + BARREL_BESIDE, 2)
            barrel = {"prefab": "ExplosiveBarrel", "name": f"Barrel{i}", "position": b}
            if not across_z:
                barrel["rotation"] = [0, 90, 0]  # the crate further across his street, by the wall
            out.append(barrel)
    if m == SQUAD_MISSION:
        c = squad_centre(ENVS[MISSION_ENV[m % 5]], spots)
        # The crate between the two guards on the blind side, clear of a shot up that street.
        out.append({"prefab": "ExplosiveBarrel", "name": "SquadBarrel", "position": list(c), "rotation": [0, 225, 0]})
    return out


def barrel_hint(m):
    return ["the squad at the crossing stands round a fuel barrel"] if m == SQUAD_MISSION else []


def barrel():
    """A barrel that one shot sets off: its blast, beside it and hidden, shows as the barrel goes
    (a child would go with it), throws a fireball and a flash for a moment and clears itself
    away. A loose crate stands beside it for the blast to throw."""
    return {"name": "ExplosiveBarrel", "children": [
        {"name": "Barrel", "components": [
            {"class": "BoxCollider", "size": [0.7, 1.1, 0.7], "center": [0, 0.55, 0]},
            {"class": "Destroyable", "health": 10},
            {"class": "Ondestroy_Enable_Next_Obj", "EnableObject": "../Blast"}],
         "children": [look("Look", "Cylinder", "barrel", position=[0, 0.55, 0], scale=[0.7, 0.55, 0.7]),
                      look("Band", "Cylinder", "barrel_band", position=[0, 0.75, 0], scale=[0.72, 0.06, 0.72])]},
        {"name": "Blast", "active": False, "position": [0, 0.6, 0], "components": [
            {"class": "AudioSource", "playOnAwake": False},
            {"class": "explosionForce", "radius": 5, "power": 200, "damage": 150, "waitTime": 1.2,
             "explodeSounds": ["explode1", "explode2", "explode3"]}],
         "children": [look("Fireball", "Sphere", "fireball", scale=[3, 3, 3]),
                      point_light("Flash", SHARED_MATERIALS["fireball"], 3, 12)]},
        {"name": "Crate", "position": [0, 0.25, CRATE_BESIDE], "components": [
            {"class": "BoxCollider", "size": [0.5, 0.5, 0.5]},
            {"class": "RigidBody", "mass": 0.5, "drag": 2}],
         "children": [look("Look", "Box", "crate", scale=[0.5, 0.5, 0.5])]}]}


# ---- leaving: the menu's exit, the HUD's end --------------------------------------------------

def exit_button():
    """The main panel's way out, under the coins: it quits at once (everything the player earned
    is saved as it is earned; the back key still asks first)."""
    o = menu_button("Exit", [{"target": "Canvas/MainPenal/Exit:closedemo", "op": "CloseDemo"}], "EXIT", 790, 380, 200, 80)
    o["components"].append({"class": "closedemo"})
    return o


def hud_hider():
    """On the failed banner: the moment a mission fails, by death, a camera or the clock, the HUD's
    controls go, as they do under every panel; a dead player has nothing to aim or pause."""
    return {"class": "DisableMainUiCanvas", "MainUiCanvas": "Canvas/Controls"}


# The pictures of the menu and the HUD, at about the shape of the rectangles that show them (a
# picture is stretched to its rectangle). tools/make_assets.py draws each one into its file.
SPRITES = {
    "button": (256, 96), "button_back": (256, 96), "button_next": (256, 96), "button_buy": (256, 96),
    "panel": (256, 144), "bar": (256, 24), "highlight": (216, 104), "glow": (256, 144),
    "pause": (100, 100), "sound_on": (125, 100), "sound_off": (125, 100), "music": (120, 80),
    "coin": (64, 64), "lock": (64, 64), "star": (64, 64),
    "crosshair": (64, 64), "headshot": (240, 80), "pain": (256, 144), "autofire": (200, 80),
    **{f"gun_{g[0]}": (250, 100) for g in GUNS},
    **{f"env_{e}": (248, 136) for e in MISSION_ENV},
    **{p: (480, 270) for p, _ in PROMOTIONS}, COMPLETE_PROMOTION[0]: (320, 180),
    **FEEL_SPRITES, **SETTINGS_SPRITES,
}


def assets():
    clips = [("walk", 0.5), ("run", 0.4), ("crouch", 0.7), ("climb", 0.6), ("jump", 0.3), ("land", 0.25),
             ("hurt1", 0.4), ("hurt2", 0.45), ("hurt3", 0.5), ("tick", 0.1), ("click", 0.15), ("shot", 0.2),
             *((f"explode{k}", 1.6) for k in (1, 2, 3)), *feel_clips(), *vehicle_kit_clips()]
    return {"assets": [{"name": n, "kind": "clip", "length": l, "file": f"sounds/{n}.wav"} for n, l in clips] +
                      [{"name": n, "kind": "sprite", "width": w, "height": h, "file": f"sprites/{n}.png"}
                       for n, (w, h) in SPRITES.items()] +
                       [{"name": n, "kind": "material", "color": list(c) + [1]} for n, c in material_list()] +
                       garage_assets() + [FONT]}


# Every text is laid out with this font, and the window draws it (DejaVu Sans, from Debian's
# fonts-dejavu-core; its licence is beside it).
FONT = {"name": "DejaVuSans", "kind": "font", "file": "fonts/DejaVuSans.ttf"}


# ---- the start-up scene and the menu -------------------------------------------------------------

GUN_PRICES = [0, 1500, 2500, 4000, 6000, 9000]
GUN_SPECS = [
    "Pistol\nDamage 25  Rate 3/s\nMagazine 12",
    "Uzi\nDamage 18  Rate 10/s\nMagazine 30",
    "Shotgun\nDamage 70  Rate 1/s\nMagazine 6",
    "Rifle\nDamage 35  Rate 7/s\nMagazine 30",
    "Sniper\nDamage 120  Rate 1/s\nMagazine 5",
    "Minigun\nDamage 30  Rate 14/s\nMagazine 80",
]
HANDLER = {"SandCity": "SelectSandCityLevel", "Industrail": "SelectIdustrialLevel", "Mid_West": "SelectMidCityLevel",
           "ShipReck": "SelectShipReckLevel", "Brazil": "SelectBrazilLevel"}
MENU = "MenuManager:Menu_Manager"


def clicky(o):
    """Every button of the menu clicks."""
    for c in o.get("components", []):
        if c["class"] == "Button":
            o["components"].append({"class": "Button_Sound"})
            break
    for ch in o.get("children", []):
        clicky(ch)
    return o


def menu_button(name, listeners, label, x=0, y=0, w=300, h=90, children=None, active=True, face=None,
                label_box=None, label_color=None):
    # Back and Next buttons carry their arrow on the face, beside the label.
    face = face or {"Back": "button_back", "Next": "button_next"}.get(name, "button")
    o = {"name": name, "components": [rect(x, y, w, h), {"class": "Image", "sprite": face},
                                      {"class": "Button", "onClick": listeners}],
         "children": (children or []) + [caption(label, w, h, 30, label_box, label_color)]}
    if not active:
        o["active"] = False
    return o


def show(path, on=True):
    return {"target": path, "op": "SetActive", "arg": on}


MENU_EYE = [0, 1.6, -6]


def menu_backdrop():
    """Behind the main panel: an evening skyline over a plain, lit by a low sun."""
    out = [look("Ground", "Plane", "menu_ground", position=[0, 0, 40], scale=[14, 1, 10])]
    # Low and far, so that the shop's gun stands against the sky.
    for k, (x, w, h, z) in enumerate([(-40, 10, 5, 60), (-24, 8, 8, 70), (-10, 12, 4, 58), (6, 9, 7, 66),
                                      (22, 12, 5, 62), (38, 8, 6, 56)]):
        out.append(look(f"Building{k}", "Box", "menu_building", position=[x, h / 2, z], scale=[w, h, w]))
    out.append({"name": "Sun", "rotation": [40, -40, 0], "components": [
        {"class": "Light", "type": "Directional", "color": [1.0, 0.8, 0.6, 1], "intensity": 0.8}]})
    return out


def coins_text(x, y, w, h, size):
    """The coin balance, with a coin beside it."""
    # The number starts at the coin, however many digits it has.
    o = text("Coins", "0", x, y, w, h, size, align="MiddleLeft")
    o["children"] = [decoration("CoinIcon", -w / 2 - h / 2, 0, h, h, sprite="coin")]
    return o


def promotion_panel():
    """The menu's house ad: the next promotion on every opening, its picture opening its link."""
    ads = "Canvas/PromoPenal/Ad:ChangeAds"
    return panel("PromoPenal", [
        {"name": "Ad", "components": [rect(0, 60, 960, 540), {"class": "Image", "sprite": PROMOTIONS[0][0]},
                                      {"class": "Button", "onClick": [{"target": ads, "op": "OpenURL"}]},
                                      {"class": "ChangeAds", "AdImg": [p for p, _ in PROMOTIONS],
                                       "Url": [u for _, u in PROMOTIONS]}]},
        menu_button("Close", [{"target": ads, "op": "CloseAd", "arg": {"object": "Canvas/PromoPenal"}}], "CLOSE", 0, -380),
    ], extra=[slide_in()])


def menu_scene():
    guns_btn = []
    # The gun row sits clear of the Back and Next buttons in the corners and of Equip above it.
    for g in range(len(GUNS)):
        guns_btn.append(menu_button(f"Gun{g}", [{"target": MENU, "op": "SelectGun", "arg": g}], GUNS[g][0],
                                    -700 + 280 * g, -290, 260, 120, label_box=(0, 43, 240, 30, 24), children=[
            {"name": "Highlight", "active": False, "components": [rect(0, 0, 270, 130),
                                                                   {"class": "Image", "sprite": "highlight"}]},
            {"name": "Icon", "components": [rect(0, 0, 180, 60), {"class": "Image", "sprite": f"gun_{GUNS[g][0]}"}]},
            text("Price", str(GUN_PRICES[g]), 0, -45, 200, 30, 24, color=CAPTION_COLOR),
            {"name": "Lock", "active": g != 0, "components": [rect(90, 40, 50, 50), {"class": "Image", "sprite": "lock"}]}]))
    low_cash = [text(f"Need{g}", f"{GUNS[g][0]} costs {GUN_PRICES[g]} coins", 0, 100, 1000, 80, 40, active=False)
                for g in range(len(GUNS))]
    chapters = []
    for c in range(4):
        chapters.append(menu_button(f"Chapter{c}", [show("Canvas/Chapters", False), show(f"Canvas/Missions{c}")],
                                    f"CHAPTER {c + 1}", -600 + 400 * c, 0, 360, 200, children=[
            # In the corner, like the star, so that it never hides the chapter's name.
            {"name": "Lock", "components": [rect(140, 60, 64, 64), {"class": "Image", "sprite": "lock"}]},
            {"name": "Newest", "active": False, "components": [rect(150, 80, 60, 60), {"class": "Image", "sprite": "star"}]}]))
    missions_panels = []
    level_paths = []
    for c in range(4):
        buttons = []
        for k in range(5):
            m = 5 * c + k
            env = MISSION_ENV[m % 5]
            # The start button is offered once a mission of this chapter is picked: before any
            # pick there is no environment to start.
            buttons.append(menu_button(f"Mission{m}", [{"target": MENU, "op": HANDLER[env], "arg": m},
                                                       show(f"Canvas/Missions{c}/Start")],
                                       f"MISSION {m + 1}", -700 + 350 * k, 100, 300, 160, children=[
                # The mission's name and city sit on a dark band along the picture's foot: dark ink
                # would vanish in a city and white in a sky. The band hangs under the picture, so it
                # is drawn before the texts, and the children keep their places.
                {"name": "Frame", "components": [rect(0, 0, 310, 170), {"class": "Image", "sprite": f"env_{env}"}],
                 "children": [decoration("Band", 0, -47, 310, 76, color=[0, 0, 0, 0.55])]},
                text("Env", env, 0, -64, 300, 30, 22),
                {"name": "Star", "active": False, "components": [rect(0, 60, 40, 40), {"class": "Image", "sprite": "star"}]},
                {"name": "Lock", "components": [rect(120, 60, 50, 50), {"class": "Image", "sprite": "lock"}]}],
                                       label_box=(0, -27, 280, 36, 28), label_color=[1, 1, 1, 1]))
            level_paths.append(f"Canvas/Missions{c}/Mission{m}")
        buttons.append(menu_button("Start", [{"target": MENU, "op": "SelectMissionBtn"}], "START", 700, -350,
                                   active=False))
        buttons.append(menu_button("Back", [show(f"Canvas/Missions{c}", False), show("Canvas/Chapters")], "BACK", -700, -350))
        missions_panels.append(panel(f"Missions{c}", buttons))
    descriptions = []
    for m in range(20):
        t = f"Mission {m + 1} in {MISSION_ENV[m % 5]}: eliminate {LEVEL_ENEMIES[m]} enemies"
        if m in HEADSHOTS:
            t += f", {HEADSHOTS[m]} head shots"
        if m in CAMERAS:
            t += f", {CAMERAS[m]} cameras"
        if m in TASK:
            t += ", pick up the package"
        descriptions.append(t + ".")
    manager = {"name": "MenuManager", "components": [{"class": "Menu_Manager",
        "Guns": [f"GunModels/{g[0]}" for g in GUNS],
        "GunsBtn": [f"Canvas/GunSelection/Gun{g}" for g in range(len(GUNS))],
        "GunPrice": GUN_PRICES, "GunSpecs": GUN_SPECS,
        "LowCashGunBtns": [f"Canvas/LowCashPenal/Need{g}" for g in range(len(GUNS))],
        "EquipBtn": "Canvas/GunSelection/Equip",
        "GunDescription": "Canvas/GunSelection/Description/Text:Text",
        "GunDescriptionObj": "Canvas/GunSelection/Description",
        "GunStatus": "Canvas/GunSelection/Status:Text",
        "PurchaseGunConfirmation": "Canvas/PurchaseGunConfirmation",
        "PurchaseGunConfirmText": "Canvas/PurchaseGunConfirmation/Text:Text",
        "LowCashPenal": "Canvas/LowCashPenal", "SuccessFullMsg": "Canvas/SuccessFullMsg",
        "MoreCoinsPenal": "Canvas/MoreCoinsPenal",
        "CoinsText": ["Canvas/MainPenal/Coins:Text", "Canvas/GunSelection/Coins:Text", "Canvas/MoreCoinsPenal/Coins:Text"],
        "MusicToggle": "Canvas/MainPenal/Music:Toggle", "SensitivitySlider": "Canvas/MainPenal/Sensitivity:Slider",
        "BtnReward": "Canvas/MoreCoinsPenal/WatchVideo:Button",
        "CommentText": "Canvas/MoreCoinsPenal/WatchVideo/Comment:Text",
        "Loading": "Canvas/Loading", "MainPenal": "Canvas/MainPenal", "MainEnvObj": "MainEnv",
        "ModeSelection": "Canvas/ModeSelection", "HighestMissionGlow": "Canvas/HighestMissionGlow",
        "UnlockPdrPenal": "Canvas/UnlockPdrPenal",
        "Chapters": [f"Canvas/Chapters/Chapter{c}" for c in range(4)], "Levels": level_paths,
        "MissionSpecs": descriptions, "MissionDescription": "Canvas/MissionDescription/Text:Text",
        "MissionDescriptionObj": "Canvas/MissionDescription"}]}
    canvas = [
        panel("MainPenal", [
            text("Title", "SORTIE", 0, 380, 1200, 160, 96, extra=[gradient()]),
            coins_text(760, 480, 300, 60, 40),
            menu_button("Play", [{"target": MENU, "op": "PlayClickSelectGun"}, show("Canvas/MainPenal", False),
                                 show("Canvas/GunSelection")], "PLAY", 0, 60, 400, 120),
            menu_button("FreeCoins", [show("Canvas/MoreCoinsPenal")], "FREE COINS", 0, -90, 400, 100),
            menu_button("Settings", [show("Canvas/SettingsPenal")], "SETTINGS", 0, -220, 400, 100),
            menu_button("Rate", [{"target": MENU, "op": "OpenUrl", "arg": "https://sortie.example/store"}], "RATE", -600, -420),
            menu_button("Privacy", [{"target": MENU, "op": "OpenUrl", "arg": "https://sortie.example/privacy"}], "PRIVACY", 600, -420),
            menu_button("MoreGames", [show("Canvas/PromoPenal")], "MORE GAMES", 0, -420),
            exit_button(),
            {"name": "Music", "components": [rect(-760, 480, 120, 80), {"class": "Image", "sprite": "music"},
                {"class": "Toggle", "on": True, "onValueChanged": [{"target": MENU, "op": "SetMusic"}]}]},
            {"name": "Sensitivity", "components": [rect(-760, 380, 300, 40), {"class": "Image", "sprite": "bar"},
                {"class": "Slider", "min": 0, "max": 2, "wholeNumbers": True, "value": 1,
                 "onValueChanged": [{"target": MENU, "op": "CamSensitivity"}]}]},
            {"name": "SoundBtn", "components": [rect(-620, 480, 100, 80), {"class": "Image", "sprite": "sound_on"},
                                                {"class": "Button",
                "onClick": [{"target": "Canvas/MainPenal/SoundBtn:SoundOnOffUi", "op": "SoundOnOffSprite"}]},
                {"class": "SoundOnOffUi", "SoundOnSprite": "sound_on", "SoundOffSprite": "sound_off",
                 "SoundButton": "Canvas/MainPenal/SoundBtn"}]},
        ], active=True),
        panel("GunSelection", guns_btn + [
            coins_text(760, 480, 300, 60, 40),
            text("Status", "", 0, 420, 400, 60, 40),
            {"name": "Description", "components": [rect(600, 100, 500, 300)], "children": [text("Text", "", 0, 0, 500, 300, 30)]},
            menu_button("Equip", [{"target": MENU, "op": "EquipGun"}], "EQUIP", 600, -140, children=[
                {"name": "Usable", "components": [rect(0, 0, 310, 100), {"class": "Image", "sprite": "highlight"}]}]),
            menu_button("Next", [show("Canvas/GunSelection", False), show("Canvas/ModeSelection")], "NEXT", 800, -420),
            menu_button("Back", [show("Canvas/GunSelection", False), show("Canvas/MainPenal")], "BACK", -800, -420),
        ]),
        panel("ModeSelection", [
            text("Title", "CHOOSE A MODE", 0, 380, 1000, 120, 64),
            menu_button("Missions", [show("Canvas/ModeSelection", False), show("Canvas/Chapters")], "MISSIONS", -300, 0, 500, 160),
            levels_menu_button(),
            *cars_menu_buttons(),
            menu_button("Back", [show("Canvas/ModeSelection", False), show("Canvas/MainPenal")], "BACK", -800, -420),
        ]),
        panel("Chapters", chapters + [
            menu_button("Back", [show("Canvas/Chapters", False), show("Canvas/ModeSelection"),
                                 {"target": MENU, "op": "BackToChapter"}], "BACK", -800, -420)]),
    ] + missions_panels + [
        decoration("HighestMissionGlow", 0, 0, 320, 180, active=False, sprite="glow"),
        {"name": "MissionDescription", "components": [rect(0, -250, 1400, 120)], "children": [text("Text", "", 0, 0, 1400, 120, 32)]},
        panel("PurchaseGunConfirmation", [
            text("Text", "", 0, 100, 1200, 120, 48),
            menu_button("Yes", [{"target": MENU, "op": "PurchaseGun"}], "YES", 250, -150, face="button_buy"),
            menu_button("No", [show("Canvas/PurchaseGunConfirmation", False)], "NO", -250, -150)], extra=[slide_in()]),
        panel("LowCashPenal", low_cash + [
            text("Title", "Not enough coins", 0, 300, 1000, 100, 56),
            menu_button("FreeCoins", [show("Canvas/LowCashPenal", False), show("Canvas/MoreCoinsPenal")], "FREE COINS", 250, -200),
            menu_button("Close", [show("Canvas/LowCashPenal", False)], "CLOSE", -250, -200)], extra=[slide_in()]),
        panel("MoreCoinsPenal", [
            coins_text(760, 480, 300, 60, 40),
            menu_button("Free", [{"target": MENU, "op": "GetFreeThousandCoins"}], "GET 20000 COINS", 0, 150, 600, 120),
            {"name": "WatchVideo", "components": [rect(0, -50, 600, 120), {"class": "Image", "sprite": "button"},
                {"class": "Button", "onClick": [{"target": "Canvas/MoreCoinsPenal/WatchVideo:TolvoRewardBasedVideo",
                                                 "op": "OnWatchVideoClicked"}]},
                {"class": "TolvoRewardBasedVideo", "BtnReward": "Canvas/MoreCoinsPenal/WatchVideo:Button",
                 "CommentText": "Canvas/MoreCoinsPenal/WatchVideo/Comment:Text", "HeadingText": "Watch Ad",
                 "OnUserEarnedRewardEvent": [{"target": MENU, "op": "OnUserEarnedReward"}]}],
             "children": [text("Comment", "Watch Ad", 0, 0, 600, 120, 36)]},
            menu_button("Back", [show("Canvas/MoreCoinsPenal", False),
                                 {"target": "Canvas/MoreCoinsPenal/WatchVideo:TolvoRewardBasedVideo", "op": "OnclickBackBtn"}],
                        "BACK", -800, -420)], extra=[slide_in("FromRight")]),
        text("SuccessFullMsg", "Success!", 0, 300, 800, 120, 64, active=False),
        panel("UnlockPdrPenal", [text("Text", "Buy the Minigun to unlock this mission", 0, 100, 1200, 120, 48),
                                 menu_button("Close", [show("Canvas/UnlockPdrPenal", False)], "CLOSE", 0, -150)],
              extra=[slide_in()]),
        panel("SettingsPenal", [
            {"name": "Settings", "components": [{"class": "Settings",
                "AmbientSound": "Canvas/SettingsPenal/Ambient:Toggle", "ShowFPS": "Canvas/SettingsPenal/FPS:Toggle",
                "Bloom": "Canvas/SettingsPenal/Bloom:Toggle", "amplifyColor": "Canvas/SettingsPenal/Color:Toggle",
                "fog": "Canvas/SettingsPenal/Fog:Toggle", "viewDistance": "Canvas/SettingsPenal/ViewDistance:Slider"}]},
        ] + settings_captions() + [settings_switch({"name": n, "components": [rect(-300, 300 - 110 * i, 200, 80), {"class": "Image", "sprite": "button"},
                {"class": "Toggle", "onValueChanged": [{"target": "Canvas/SettingsPenal/Settings:Settings", "op": op}]}]})
             for i, (n, op) in enumerate([("Ambient", "Set_AmbientSound"), ("FPS", "SetFPS"), ("Bloom", "SetBloom"),
                                          ("Color", "SetAmplifyColor"), ("Fog", "SetFog")])] + [
            {"name": "ViewDistance", "components": [rect(300, 0, 400, 40), {"class": "Image", "sprite": "bar"},
                {"class": "Slider", "min": 100, "max": 1000, "value": 500,
                 "onValueChanged": [{"target": "Canvas/SettingsPenal/Settings:Settings", "op": "SaveViewDistance"}]}]},
            settings_switch(head_bob_toggle(-300, 300 - 110 * 5)),
            menu_button("Close", [show("Canvas/SettingsPenal", False)], "CLOSE", 0, -420)], extra=[slide_in("FromLeft")]),
        panel("QuitPenal", [text("Text", "Quit the game?", 0, 100, 1000, 120, 56),
                            menu_button("Yes", [{"target": "QuitPrompt:QuitScript", "op": "YesClick"}], "YES", 250, -150),
                            menu_button("No", [{"target": "QuitPrompt:QuitScript", "op": "NoClick"}], "NO", -250, -150)],
              extra=[slide_in("FromTop")]),
        promotion_panel(),
        levels_loading_panel("LevelsLoading", levels_scene_index(LEVELS_SCENE)),
        *cars_loading_panels(),
        panel("Loading", [text("Text", "0%", 0, 0, 400, 100, 56, extra=[{"class": "LoadingProgress",
                              "LoadingLine": "Canvas/Loading/Bar:Slider"}]),
                          {"name": "Bar", "components": [rect(0, -120, 1000, 40), {"class": "Image", "sprite": "bar"},
                              {"class": "Slider", "min": 0, "max": 1, "value": 0}]}]),
    ]
    return {"objects": [
        manager,
        clicky({"name": "Canvas", "components": [{"class": "Canvas"}], "children": canvas}),
        {"name": "MenuCamera", "tag": "MainCamera", "position": MENU_EYE, "components": [
            {"class": "Camera", "fieldOfView": 60, "nearClipPlane": 0.1, "farClipPlane": 200,
             "backgroundColor": MENU_SKY}, {"class": "AudioListener"}]},
        music_loop("music_menu", MENU_MUSIC_VOLUME),
        {"name": "MainEnv", "children": menu_backdrop()},
        # The shop's gun, turned to show its side, in the free space left of the gun's description.
        {"name": "GunModels", "children": [{"name": g[0], "active": False, "position": [-0.65, 1.9, -3],
                                            "rotation": [0, 90, 0], "scale": [3, 3, 3],
                                            "children": gun_looks(g[0])} for g in GUNS]},
        {"name": "Button_Sound", "components": [{"class": "AudioSource", "clip": "click", "playOnAwake": False}]},
        {"name": "QuitPrompt", "components": [{"class": "QuitScript", "quit": "Canvas/QuitPenal"}]},
        {"name": "FPS", "components": [{"class": "FPSDisplay"}]},
    ]}


def startup_scene():
    return {"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 1, -10], "components": [
            {"class": "Camera", "backgroundColor": MENU_SKY}]},
        {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [text("Logo", "SORTIE", 0, 0, 1200, 200, 120)]},
        {"name": "AdsManager", "components": [{"class": "AdsScript", "TestAD": True, "BannerAD_ID": "sortie/banner",
            "Interstitial_ID": "sortie/interstitial", "RewardedAds_ID": "sortie/rewarded", "Vexta_AD_ID": "5012345"}]},
        {"name": "SoundManager", "components": [{"class": "SoundManager"}]},
        {"name": "Quality", "components": [{"class": "SystemCompatability"}]},
        # The build names the menu "Main_Menu", which is what the timed loader loads.
        {"name": "Loader", "components": [{"class": "Main_Loading"}]},
    ]}


# ---- replay scripts ------------------------------------------------------------------------------

def enemy_layout(m):
    """Where mission m places its enemies: on street segments away from the start, kept inside
    the block. Each gets a patrol point on its street (every third one walks), and a street spot
    6 units along its street with a clear view of it (used by the replay scripts)."""
    env = ENVS[MISSION_ENV[m % 5]]
    rng = random.Random(1000 + m)
    n = len(env.lines())
    spots = [(gx, gz) for gx in range(n) for gz in range(n) if abs(gx - 1) + abs(gz - 1) >= 2]
    rng.shuffle(spots)
    inner = env.half - 8
    placed = []
    for i in range(LEVEL_ENEMIES[m]):
        gx, gz = spots[i % len(spots)]
        axis = rng.choice("xz")
        k = 0 if axis == "x" else 2
        base = env.street_point(gx, gz)
        along = rng.uniform(-env.cell * 0.3, env.cell * 0.3)
        along = max(-inner - base[k], min(inner - base[k], along))
        p = env.street_point(gx, gz, along, axis)
        yaw = rng.choice([0, 90, 180, 270])
        patrol = None
        if i % 3 == 0:
            patrol = env.street_point(gx, gz, max(-inner - base[k], min(inner - base[k], -along)), axis)
        view = list(p)
        view[k] = round(view[k] + (6 if p[k] < 0 else -6), 2)
        placed.append({"position": p, "yaw": yaw, "patrol": patrol, "view": view})
    gather_squad(m, env, placed, spots)
    return placed, spots


REPLAY_GUN = len(GUNS) - 1
REPLAY_GUN_KEY = f"Gun{REPLAY_GUN}Purchased"


def replay_script(m):
    """A driver script that plays mission m to its reward: shots through input, the player placed
    at a clear view of each target in turn."""
    env_name = MISSION_ENV[m % 5]
    env = ENVS[env_name]
    lines = [f"# generated by {GENERATOR}",
             f"# Mission {m}: played through the real scenes and kits.",
             "boot", f"pref set SelectedLevel int {m}",
             # Played with the shop's last gun, bought and equipped: one shot to the head kills, so
             # every target falls before the ones that have seen the player walk off.
             f"pref set {REPLAY_GUN_KEY} int 1", f"pref set SelectedGun int {REPLAY_GUN}",
             f"load {env_name}", "load GameScene additive",
             "frames 1", "wait-until shown /Canvas/InstructionPenal 5", "expect timescale = 0",
             "click /Canvas/InstructionPenal/OK", "expect timescale = 1"]
    def shoot(target, aim, count_field, count):
        lines.append(f"set /PlayerRoot/Player.position \"{target[0]}, 0.05, {target[2]}\"")
        lines.append("frames 1")
        lines.append(f"call /PlayerRoot/Player:LookScript.LookAt {aim}")
        lines.append("input button Fire1 down")
        lines.append(f"wait-until Level_Manager.{count_field} >= {count} 8")
        lines.append("input button Fire1 up")
    enemies, spots = enemy_layout(m)
    for c in range(CAMERAS.get(m, 0)):
        gx, gz = spots[-1 - c]
        p = env.street_point(gx, gz)
        relayed = m in CAMERA_RELAY and c + 1 < CAMERAS[m]
        if relayed:
            # The next camera is offline until this one is destroyed.
            lines.append(f"expect hidden /Levels/Level{m}/Camera{c + 1}")
        # Behind the camera (it looks along -z), out of its view.
        shoot((p[0], 0, round(p[2] + 8, 2)), f"/Levels/Level{m}/Camera{c}", "camDestroyCount", c + 1)
        if relayed:
            lines.append(f"expect shown /Levels/Level{m}/Camera{c + 1}")
    for i, e in enumerate(enemies):
        shoot(e["view"], f"/Levels/Level{m}/Enemy{i}/Head", "EnemiesCount", i + 1)
    if m in TASK:
        far = env.street_point(len(env.lines()) - 2, len(env.lines()) - 2)
        lines += [f"set /PlayerRoot/Player.position \"{far[0]}, 0.05, {far[2]}\"",
                  "wait-until shown /Canvas/Controls/PickBtn 3", "click /Canvas/Controls/PickBtn",
                  "wait-until shown /Canvas/MissionComplete 8"]
    reward = (HEADSHOTS.get(m, 0) + LEVEL_ENEMIES[m] + CAMERAS.get(m, 0)) * 100
    # On a fresh save: the accomplishment raises "UnlockLevel" from 0 to 1, and the completion
    # raises it once more while it is still below the mission played.
    unlock = 1 + (1 if 1 < m else 0)
    # The reward counts up to its value over 51 frames.
    lines += ["wait-until shown /Canvas/CompletePenal 5", f"wait-until text /Canvas/CompletePenal/Reward = \"{reward}\" 2",
              f"expect pref TotalCoins = {reward}", f"expect pref UnlockLevel = {unlock}", "expect timescale = 0",
              f"expect Level_Manager.EnemiesCount = {LEVEL_ENEMIES[m]}"]
    if m in HEADSHOTS:
        lines.append(f"expect Level_Manager.HeadshotCount = {HEADSHOTS[m]}")
    if m in CAMERAS:
        lines.append(f"expect Level_Manager.camDestroyCount = {CAMERAS[m]}")
    return "\n".join(lines) + "\n"


def climb_script(env_name):
    """A driver script a player could follow: up the ladder onto the vantage roof, a head shot
    from there, then up the edge climb, opened by walking up to its wall."""
    env = ENVS[env_name]
    m = VANTAGE[env_name]
    gun = f"/PlayerRoot/Player/CameraPitch/MainCamera/Guns/{GUNS[REPLAY_GUN][0]}"
    lines = [f"# generated by {GENERATOR}", f"# Climbs in {env_name}, met in mission {m}.",
             "boot", f"pref set SelectedLevel int {m}",
             f"pref set {REPLAY_GUN_KEY} int 1", f"pref set SelectedGun int {REPLAY_GUN}",
             f"load {env_name}", "load GameScene additive", "frames 1",
             "wait-until shown /Canvas/InstructionPenal 5", "click /Canvas/InstructionPenal/OK"]

    def climb(name, opens):
        foot, height, normal, _ = climb_geometry(env, next(c for c in env.climbs if c[0] == name))
        back = CLIMB_DEPTH + (ACTIVATE_DEPTH if opens else 0) + 2
        start = (round(foot[0] + normal[0] * back, 2), round(foot[2] + normal[2] * back, 2))
        lines.append(f"# {name}: walk into it from the street, jump, climb, step off onto the roof.")
        lines.append(f"set /PlayerRoot/Player.position \"{start[0]}, 0.05, {start[1]}\"")
        lines.append("frames 1")
        if opens:
            lines.append(f"expect /Climbs/{name}:BoxCollider.enabled = false")
        lines.append(f"call /PlayerRoot/Player:LookScript.LookAt /Climbs/{name}/Top")
        lines.append("input axis Vertical 1")
        if opens:
            lines.append(f"wait-until /Climbs/{name}:BoxCollider.enabled = true 3")
        lines.extend(["wait-until /PlayerRoot/Player:playercontroller.climbladder = true 3",
                  "input button Jump down",
                  "wait-until /PlayerRoot/Player:LookScript.climbing = true 2",
                  "input button Jump up",
                  f"expect hidden {gun}",
                  f"wait-until /PlayerRoot/Player.position.y > {height} 10",
                  "wait-until /PlayerRoot/Player:playercontroller.prevGrounded = true 3",
                  "input axis Vertical 0",
                  "frames 2",
                  f"expect /PlayerRoot/Player.position.y > {round(height - 0.05, 2)}",
                  f"expect /PlayerRoot/Player.position.y < {round(height + 0.05, 2)}",
                  "expect /PlayerRoot/Player:LookScript.climbing = false",
                  f"expect shown {gun}"])

    climb("Ladder0", False)
    lines += ["# The roof looks down on an enemy within head-shot range.",
              f"call /PlayerRoot/Player:LookScript.LookAt /Levels/Level{m}/Enemy{env.vantage_enemy}/Head",
              "input button Fire1 down", "wait-until Level_Manager.HeadshotCount >= 1 3", "input button Fire1 up"]
    climb("EdgeClimb0", True)
    return "\n".join(lines) + "\n"


# ---- the vehicle kit: cars, their chase camera and their on-screen controls ---------------------
#
# A level scene builds its car with car_objects() (the car and its chase camera, side by side at
# the scene's top level or under a parent) and its controls with car_controls_ui() under its
# Canvas. The three models differ in what they can do and in how they look, so a player tells
# them apart at a glance: a short green hatchback, a low yellow coupé with a spoiler, and a tall
# blue pickup with an open bed and big wheels.

CAR_LAYER = 12
CAR_MODELS = [
    {"name": "Hatch", "paint": "car_green", "body": [1.7, 0.75, 3.8], "cabin": [1.5, 0.6, 2.0, -0.2],
     "wheel": 0.34, "axle": 1.25, "clearance": 0.3,
     "drive": {"topSpeed": 24, "reverseSpeed": 7, "acceleration": 7.5, "brakeDeceleration": 14,
               "grip": 32, "maxSteerAngle": 38, "steerAngleAtTopSpeed": 9, "wheelBase": 2.5}},
    {"name": "Coupe", "paint": "car_yellow", "body": [1.9, 0.55, 4.4], "cabin": [1.5, 0.45, 1.8, -0.5],
     "wheel": 0.36, "axle": 1.45, "clearance": 0.25, "spoiler": True,
     "drive": {"topSpeed": 34, "reverseSpeed": 8, "acceleration": 10, "brakeDeceleration": 16,
               "grip": 40, "maxSteerAngle": 34, "steerAngleAtTopSpeed": 6, "wheelBase": 2.9}},
    {"name": "Pickup", "paint": "car_blue", "body": [2.0, 0.9, 5.0], "cabin": [1.9, 0.75, 1.8, 1.0],
     "wheel": 0.45, "axle": 1.7, "clearance": 0.4, "bed": True,
     "drive": {"topSpeed": 26, "reverseSpeed": 7, "acceleration": 6, "brakeDeceleration": 12,
               "grip": 24, "maxSteerAngle": 36, "steerAngleAtTopSpeed": 8, "wheelBase": 3.4}},
]
VEHICLE_MATERIALS = {
    "car_green": [0.16, 0.60, 0.30], "car_yellow": [0.98, 0.76, 0.08], "car_blue": [0.14, 0.34, 0.80],
    "car_glass": [0.16, 0.22, 0.30], "car_tyre": [0.08, 0.08, 0.09], "car_rim": [0.70, 0.71, 0.74],
    "car_headlight": [1.0, 0.97, 0.80], "car_brakelight": [1.0, 0.05, 0.05], "car_trim": [0.12, 0.12, 0.13],
    # The garage's car in primer: a paint picture on it shows in its own colours, not tinted by
    # the colour of the car it came from.
    "garage_primer": [0.92, 0.92, 0.90],
}


def vehicle_kit_materials():
    return list(VEHICLE_MATERIALS.items())


def vehicle_kit_clips():
    """The car's sounds: (name, seconds). The engine's loop holds a whole number of its cycles."""
    return [("car_engine", 1.0)]


# The controls' pictures (tools/make_assets.py draws them).
VEHICLE_SPRITES = {"car_left": (220, 200), "car_right": (220, 200), "car_wheel": (380, 380), "car_tilt": (300, 160)}
SPRITES.update(VEHICLE_SPRITES)


def car_looks(m):
    """The car model's primitives, on children of the car (no colliders)."""
    w, h, l = m["body"]
    cw, ch, cl, cz = m["cabin"]
    y0 = m["clearance"]
    out = [look("Body", "Box", m["paint"], position=[0, y0 + h / 2, 0], scale=[w, h, l]),
           look("Cabin", "Box", "car_glass", position=[0, y0 + h + ch / 2, cz], scale=[cw, ch, cl]),
           look("Roof", "Box", m["paint"], position=[0, y0 + h + ch + 0.04, cz], scale=[cw * 0.96, 0.08, cl * 0.9]),
           look("Bumper", "Box", "car_trim", position=[0, y0 + 0.12, l / 2 + 0.05], scale=[w * 0.98, 0.22, 0.12]),
           look("RearBumper", "Box", "car_trim", position=[0, y0 + 0.12, -l / 2 - 0.05], scale=[w * 0.98, 0.22, 0.12])]
    if m.get("spoiler"):
        out += [look("Spoiler", "Box", "car_trim", position=[0, y0 + h + 0.3, -l / 2 + 0.2], scale=[w, 0.06, 0.4]),
                look("SpoilerPostL", "Box", "car_trim", position=[-w * 0.35, y0 + h + 0.14, -l / 2 + 0.2],
                     scale=[0.06, 0.28, 0.1]),
                look("SpoilerPostR", "Box", "car_trim", position=[w * 0.35, y0 + h + 0.14, -l / 2 + 0.2],
                     scale=[0.06, 0.28, 0.1])]
    if m.get("bed"):
        bed_l = l / 2 + cz - cl / 2 - 0.1
        bed_z = -l / 2 + bed_l / 2
        out += [look("BedSideL", "Box", m["paint"], position=[-w / 2 + 0.06, y0 + h + 0.2, bed_z], scale=[0.12, 0.4, bed_l]),
                look("BedSideR", "Box", m["paint"], position=[w / 2 - 0.06, y0 + h + 0.2, bed_z], scale=[0.12, 0.4, bed_l]),
                look("Tailgate", "Box", m["paint"], position=[0, y0 + h + 0.2, -l / 2 + 0.06], scale=[w, 0.4, 0.12])]
    return out


def car_wheel(name, x, z, r):
    """A wheel's centre (the car reads the ground straight below it) with its tyre and hub."""
    return {"name": name, "position": rounded([x, r, z]), "children": [
        look("Tyre", "Cylinder", "car_tyre", rotation=[0, 0, 90], scale=[r * 2, 0.14, r * 2]),
        look("Hub", "Cylinder", "car_rim", position=[0.02 if x > 0 else -0.02, 0, 0], rotation=[0, 0, 90],
             scale=[r * 1.1, 0.15, r * 1.1])]}


def car_objects(name="Car", model=0, position=(0, 0, 0), heading=0, controls="Canvas/CarControls:CarControls",
                parent_path="", camera_name="ChaseCamera", camera_depth=-1, lights_on=False, kinematic=False):
    """[the car, its chase camera]: objects for a scene, at `parent_path` ("" for the top level).

    `model` is 0, 1 or 2 (CAR_MODELS). The car is tagged "Player" with its body on CAR_LAYER; its
    origin is where its wheels meet the ground, so `position` is a point on the road. `controls`
    names the CarControls component the car drives by (None: keyboard and code only). A camera
    with a higher depth (an intro fly-through) shows instead of the chase camera while it is on.
    """
    m = CAR_MODELS[model]
    w, h, l = m["body"]
    r, axle, y0 = m["wheel"], m["axle"], m["clearance"]
    at = (parent_path + "/" if parent_path else "") + name
    track = w / 2 - 0.12
    wheels = [car_wheel("WheelFL", -track, axle, r), car_wheel("WheelFR", track, axle, r),
              car_wheel("WheelRL", -track, -axle, r), car_wheel("WheelRR", track, -axle, r)]
    lamp_y = y0 + h * 0.6
    headlights = [{"name": f"Headlight{side}", "active": False, "position": rounded([sx * w * 0.32, lamp_y, l / 2 + 0.03]),
                   "children": [look("Lamp", "Sphere", "car_headlight", scale=[0.28, 0.2, 0.1]),
                                point_light("Beam", VEHICLE_MATERIALS["car_headlight"], 2.5, 18, position=[0, 0, 3])]}
                  for side, sx in (("L", -1), ("R", 1))]
    brake_lights = [{"name": f"BrakeLight{side}", "active": False,
                     "position": rounded([sx * w * 0.36, lamp_y, -l / 2 - 0.03]),
                     "children": [look("Lamp", "Box", "car_brakelight", scale=[0.3, 0.14, 0.06])]}
                    for side, sx in (("L", -1), ("R", 1))]
    engine = {"name": "Engine", "position": [0, y0 + h / 2, l / 4],
              "components": [{"class": "AudioSource", "clip": "car_engine", "loop": True, "playOnAwake": True,
                              "volume": 0.5}]}
    car_fields = {"class": "CarController", **m["drive"], "wheelRadius": r, "suspension": 0.25,
                  "engineSound": f"{at}/Engine:AudioSource",
                  "wheels": [f"{at}/{wh['name']}" for wh in wheels],
                  "headlights": [f"{at}/{o['name']}" for o in headlights],
                  "brakeLights": [f"{at}/{o['name']}" for o in brake_lights],
                  "lightsOn": lights_on}
    if controls:
        car_fields["controls"] = controls
    car = {"name": name, "tag": "Player", "layer": CAR_LAYER, "position": rounded(list(position)),
           "rotation": [0, heading, 0],
           "components": [{"class": "RigidBody", "mass": 1200, "useGravity": True, "kinematic": kinematic},
                          {"class": "BoxCollider", "center": rounded([0, y0 + (h + m["cabin"][1]) / 2, 0]),
                           "size": rounded([w, h + m["cabin"][1], l + 0.2])},
                          car_fields],
           "children": car_looks(m) + wheels + headlights + brake_lights + [engine]}
    camera = {"name": camera_name, "position": rounded([position[0], position[1] + 2.6, position[2] - 6.5]),
              "components": [{"class": "Camera", "fieldOfView": 60, "nearClipPlane": 0.1, "farClipPlane": 400,
                              "backgroundColor": SKY, "depth": camera_depth},
                             {"class": "CarCamera", "target": at}]}
    return [car, camera]


def car_button(name, x, y, w, h, label=None, face="button"):
    return {"name": name, "components": [rect(x, y, w, h), {"class": "Image", "sprite": face},
                                         {"class": "CarButton"}],
            "children": [caption(label, w, h, 30)] if label else []}


def car_controls_ui(name="CarControls", canvas_path="Canvas", scheme=0, active=True):
    """The on-screen controls of the three schemes, for under the Canvas at `canvas_path`.

    Pedals (gas, brake, handbrake) sit on the right in every scheme; the left thumb has the
    arrows, the steering wheel or nothing (tilt). CarControls.SetScheme / NextScheme switch."""
    at = f"{canvas_path}/{name}"
    wheel = {"name": "Wheel", "components": [rect(-610, -250, 380, 380), {"class": "Image", "sprite": "car_wheel"},
                                             {"class": "SteeringWheel", "knob": f"{at}/WheelPanel/Wheel/Knob",
                                              "knobRadius": 150, "maxAngle": 135}],
             "children": [decoration("Knob", 0, 150, 70, 70, sprite="coin")]}
    o = {"name": name,
         "components": [{"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                         "anchoredPosition": [0, 0], "sizeDelta": [0, 0]},
                        {"class": "CarControls", "scheme": scheme,
                         "arrowsPanel": f"{at}/ArrowsPanel", "wheelPanel": f"{at}/WheelPanel",
                         "tiltPanel": f"{at}/TiltPanel",
                         "gas": f"{at}/Gas:CarButton", "brake": f"{at}/Brake:CarButton",
                         "handbrake": f"{at}/Handbrake:CarButton",
                         "left": f"{at}/ArrowsPanel/Left:CarButton", "right": f"{at}/ArrowsPanel/Right:CarButton",
                         "wheel": f"{at}/WheelPanel/Wheel:SteeringWheel"}],
         "children": [
             car_button("Gas", 800, -300, 200, 280, "GAS"),
             car_button("Brake", 570, -340, 200, 200, "BRAKE"),
             car_button("Handbrake", 570, -120, 200, 120, "HAND"),
             {"name": "ArrowsPanel", "active": scheme == 0, "components": [rect(0, 0, 1920, 1080)],
              "children": [car_button("Left", -780, -340, 220, 200, face="car_left"),
                           car_button("Right", -520, -340, 220, 200, face="car_right")]},
             {"name": "WheelPanel", "active": scheme == 1, "components": [rect(0, 0, 1920, 1080)],
              "children": [wheel]},
             {"name": "TiltPanel", "active": scheme == 2, "components": [rect(0, 0, 1920, 1080)],
              "children": [decoration("Phone", -620, -250, 300, 160, sprite="car_tilt"),
                           text("Hint", "Tilt to steer", -620, -380, 420, 70, 36)]},
         ]}
    if not active:
        o["active"] = False
    return o


# ---- the level-select family: the level-select screen and the two level scenes ---------------
#
# Build indices 0 to 3 are the family's own (see build_list): 0 the splash (Home, and past a
# list's last level), 1 the level-select screen (after the last level and after a skip), 2 the
# mode-two levels, 3 the parking levels; each level scene replays itself with the next number.
# The menu reaches the level-select screen from its mode selection through a loading bar.

LEVELS_SCENE = "LevelSelect"
MODE_TWO_SCENE = "ModeTwoLevel"
PARKING_SCENE = "ParkingLevel"
MODE_TWO_LEVELS = 20
PARKING_LEVELS = 30
# Prices rise along each list; the first level of each is free. A finished level pays a reward
# that grows with it, so a player who drives on earns most of the next price.
MODE_TWO_PRICES = [250 * k for k in range(MODE_TWO_LEVELS)]
PARKING_PRICES = [200 * k for k in range(PARKING_LEVELS)]
MODE_TWO_REWARDS = [300 + 50 * k for k in range(MODE_TWO_LEVELS)]
PARKING_REWARDS = [250 + 40 * k for k in range(PARKING_LEVELS)]
LEVELS_CAR_MODEL = 0  # the hatchback: the one car a player has before the vehicle menu
LEVELS_MATERIALS = {
    "level_ground": [0.36, 0.42, 0.30], "level_road": [0.20, 0.21, 0.23], "level_line": [0.93, 0.93, 0.88],
    "level_lot": [0.30, 0.31, 0.33], "level_building": [0.62, 0.58, 0.52], "level_building2": [0.50, 0.56, 0.62],
    "level_roof": [0.34, 0.32, 0.30], "level_bay": [0.15, 0.85, 0.30], "level_cone": [1.0, 0.45, 0.05],
    "level_cone_band": [0.97, 0.97, 0.95], "level_gate": [0.92, 0.12, 0.10], "level_gate_post": [0.25, 0.25, 0.27],
    "level_parked": [0.55, 0.56, 0.60], "level_parked2": [0.62, 0.25, 0.22], "level_arrow": [0.98, 0.85, 0.15],
    "level_lamp_post": [0.18, 0.18, 0.20],
}
LEVEL_SKY = [0.60, 0.72, 0.86, 1]


def levels_materials():
    return list(LEVELS_MATERIALS.items())


def levels_scene_index(name):
    return build_index(name)


def levels_menu_index():
    return build_index("Main_Menu")


def levels_loading_panel(name, target_index, canvas_path="Canvas", caption="Loading..."):
    """A panel with the percentage loading bar that loads build index `target_index` once full
    (about five seconds)."""
    at = f"{canvas_path}/{name}"
    return panel(name, [
        text("Title", caption, 0, 160, 900, 100, 56),
        text("Text", "0%", 0, 0, 400, 100, 56, extra=[{"class": "LoadingProgress", "PeakValue": 100,
                                                       "nextScene": target_index,
                                                       "LoadingLine": f"{at}/Bar:Slider"}]),
        {"name": "Bar", "components": [rect(0, -120, 1000, 40), {"class": "Image", "sprite": "bar"},
                                       {"class": "Slider", "min": 0, "max": 1, "value": 0}]}])


def levels_menu_button():
    """The mode selection's way to the level lists, beside the missions."""
    return menu_button("Levels", [show("Canvas/ModeSelection", False), show("Canvas/LevelsLoading")], "LEVELS",
                       300, 0, 500, 160)


# ---- the level-select screen

LS = "LevelSelect:LevelSelect"
# Over the grid of either list and clear of the centres of the tabs, the night switch, the back
# button and the daily prize around it.
LEVEL_LIST_BACKDROP = [rect(0, 0, 1480, 690), {"class": "Image", "sprite": "panel", "color": [0, 0, 0, 0.12]}]


def level_button(name, op, index, price, x, y):
    label = f"{index + 1}"
    children = [text("Price", "FREE" if price == 0 else f"{price}", 0, -38, 150, 30, 24, color=CAPTION_COLOR)]
    # The lock covers the button's corner; a bought level loses it.
    lock = {"name": "Lock", "components": [rect(55, 30, 50, 50), {"class": "Image", "sprite": "lock", **NO_TAPS}]}
    if price == 0:
        lock["active"] = False
    return menu_button(name, [{"target": LS, "op": op, "arg": index}], label, x, y, 170, 110,
                       children=children + [lock], label_box=(0, 12, 150, 50, 40))


def level_select_scene():
    mode_two = [level_button(f"Level{k}", "SelectLevel", k, MODE_TWO_PRICES[k],
                             -600 + 300 * (k % 5), 200 - 150 * (k // 5)) for k in range(MODE_TWO_LEVELS)]
    parking = [level_button(f"Level{k}", "SelectLevelparking", k, PARKING_PRICES[k],
                            -625 + 250 * (k % 6), 240 - 130 * (k // 6)) for k in range(PARKING_LEVELS)]
    lists = "Canvas/Lists"
    canvas = [
        text("Title", "LEVELS", 0, 470, 800, 110, 72, extra=[gradient()]),
        coins_text(760, 480, 300, 60, 40),
        {"name": "Lists", "components": [rect(0, 0, 1920, 1080)], "children": [
            menu_button("ModeTwoTab", [show(f"{lists}/ModeTwo"), show(f"{lists}/Parking", False)], "MODE 2",
                        -200, 370, 340, 90),
            menu_button("ParkingTab", [show(f"{lists}/ModeTwo", False), show(f"{lists}/Parking")], "PARKING",
                        200, 370, 340, 90),
            # Each list lies on a faint backdrop of its own that takes the taps between its
            # buttons, so a list never lets a finger through to the other one behind it.
            {"name": "ModeTwo", "components": LEVEL_LIST_BACKDROP, "children": mode_two},
            {"name": "Parking", "active": False, "components": LEVEL_LIST_BACKDROP, "children": parking},
            {"name": "Night", "components": [rect(-760, 370, 240, 80), {"class": "Image", "sprite": "button"},
                                             {"class": "Toggle", "on": False,
                                              "onValueChanged": [{"target": LS, "op": "SetNightMode"},
                                                                 {"target": f"{lists}/Night/Checkmark", "op": "SetActive"}]}],
             "children": [caption("NIGHT", 240, 80, 30),
                          {"name": "Checkmark", "active": False,
                           "components": [rect(95, 0, 44, 44), {"class": "Image", "sprite": "star", **NO_TAPS}]}]},
            menu_button("Back", [show("Canvas/MenuLoading")], "BACK", -800, -470),
        ]},
        {"name": "DailyReward", "components": [rect(700, -450, 420, 170), {"class": "Image", "sprite": "panel",
                                                                         "color": [0, 0, 0, 0.5]},
            {"class": "DailyReward", "prize": 500, "prizeText": "Canvas/DailyReward/Prize:Text",
             "claimButton": "Canvas/DailyReward/Claim:Button",
             "onClaimed": [{"target": LS, "op": "UpdateCoinstext"}]}],
         "children": [text("Prize", "Daily prize: 500 coins", 0, 45, 400, 50, 28),
                      menu_button("Claim", [{"target": "Canvas/DailyReward:DailyReward", "op": "Claim"}], "CLAIM",
                                  0, -30, 240, 80)]},
        panel("Shop", [text("Text", "Not enough coins for this level", 0, 150, 1200, 100, 52),
                       text("Hint", "Finish levels or claim the daily prize to earn coins.", 0, 50, 1400, 80, 36),
                       menu_button("Close", [{"target": LS, "op": "GotoShop", "arg": {"object": "Canvas/Shop"}}],
                                   "CLOSE", 0, -150)], extra=[slide_in()]),
        panel("VideoNotAvailable", [text("Text", "No video right now", 0, 100, 1000, 100, 52),
                                    menu_button("Close", [{"target": LS, "op": "CloseGameObject",
                                                           "arg": {"object": "Canvas/Shop"}}], "CLOSE", 0, -150)]),
        levels_loading_panel("Loading", levels_scene_index(MODE_TWO_SCENE)),
        levels_loading_panel("Loading2", levels_scene_index(PARKING_SCENE)),
        levels_loading_panel("MenuLoading", levels_menu_index()),
    ]
    screen = {"name": "LevelSelect", "components": [{"class": "LevelSelect",
        "Locks": [f"{lists}/ModeTwo/Level{k}/Lock" for k in range(MODE_TWO_LEVELS)],
        "levelValues": MODE_TWO_PRICES,
        "LocksParking": [f"{lists}/Parking/Level{k}/Lock" for k in range(PARKING_LEVELS)],
        "LevelValueParking": PARKING_PRICES,
        "TotalCoins": "Canvas/Coins:Text", "Shop": "Canvas/Shop", "VideoNotAvailablePenal": "Canvas/VideoNotAvailable",
        "LevelSelectMenu": lists, "LevelSelectMenu2": f"{lists}/Parking",
        "Loading": "Canvas/Loading", "Loading2": "Canvas/Loading2", "nightMode": f"{lists}/Night:Toggle"}]}
    return {"objects": [
        screen,
        clicky({"name": "Canvas", "components": [{"class": "Canvas"}], "children": canvas}),
        {"name": "MenuCamera", "tag": "MainCamera", "position": MENU_EYE, "components": [
            {"class": "Camera", "fieldOfView": 60, "nearClipPlane": 0.1, "farClipPlane": 200,
             "backgroundColor": MENU_SKY}]},
        {"name": "MainEnv", "children": menu_backdrop()},
        {"name": "Button_Sound", "components": [{"class": "AudioSource", "clip": "click", "playOnAwake": False}]},
    ]}


# ---- the level scenes
#
# The mode-two city: streets on a square grid (CITY_STEP apart, CITY_LINES of them each way),
# blocks of buildings between them, walls round it all. A level's course runs along the streets
# from checkpoint to checkpoint, turning only at crossings, so the straight line between two
# checkpoints is a street.

CITY_STEP = 40
CITY_LINES = 7
CITY_HALF = CITY_STEP * (CITY_LINES - 1) / 2
STREET_WIDTH = 12


def city_line(i):
    return -CITY_HALF + CITY_STEP * i


def level_box(name, centre, size, material, tag=None, layer=LAYER_BUILDING):
    o = {"name": name, "layer": layer, "position": rounded(centre),
         "components": [{"class": "BoxCollider", "size": rounded(size)}],
         "children": [look("Look", "Box", material, scale=size)]}
    if tag:
        o["tag"] = tag
    return o


def city_world():
    span = 2 * CITY_HALF + 60
    objs = [{"name": "Ground", "layer": LAYER_GROUND, "position": [0, -0.5, 0],
             "components": [{"class": "BoxCollider", "size": [span, 1, span]}],
             "children": [look("Look", "Box", "level_ground", scale=[span, 1, span])]}]
    for i, (c, s) in enumerate([((0, 3, CITY_HALF + 25), (span, 6, 2)), ((0, 3, -CITY_HALF - 25), (span, 6, 2)),
                                ((CITY_HALF + 25, 3, 0), (2, 6, span)), ((-CITY_HALF - 25, 3, 0), (2, 6, span))]):
        objs.append(level_box(f"Wall{i}", c, s, "level_gate_post"))
    rng = random.Random(18)
    inner = CITY_STEP - STREET_WIDTH - 4
    for xi in range(CITY_LINES - 1):
        for zi in range(CITY_LINES - 1):
            cx, cz = city_line(xi) + CITY_STEP / 2, city_line(zi) + CITY_STEP / 2
            h = rng.uniform(6, 18)
            mat = "level_building" if (xi + zi) % 2 else "level_building2"
            objs.append(level_box(f"Block_{xi}_{zi}", (cx, h / 2, cz), (inner, h, inner), mat))
    streets = []
    length = 2 * CITY_HALF + STREET_WIDTH
    for i in range(CITY_LINES):
        v = city_line(i)
        streets.append(look(f"StreetX{i}", "Box", "level_road", position=[0, 0.01, v], scale=[length, 0.02, STREET_WIDTH]))
        streets.append(look(f"StreetZ{i}", "Box", "level_road", position=[v, 0.012, 0], scale=[STREET_WIDTH, 0.02, length]))
        streets.append(look(f"LineX{i}", "Box", "level_line", position=[0, 0.03, v], scale=[length, 0.02, 0.15]))
        streets.append(look(f"LineZ{i}", "Box", "level_line", position=[v, 0.032, 0], scale=[0.15, 0.02, length]))
    lamps = []
    for xi in range(CITY_LINES):
        for zi in range(CITY_LINES):
            if (xi + zi) % 2:
                continue
            p = [city_line(xi) + STREET_WIDTH / 2 + 1, 0, city_line(zi) + STREET_WIDTH / 2 + 1]
            lamps.append(street_lamp(f"Lamp_{xi}_{zi}", p))
    return objs, streets, lamps


def street_lamp(name, p):
    """A lamp post whose light flickers as a failing lamp does; lit only at night."""
    return {"name": name, "position": rounded(p), "children": [
        look("Post", "Cylinder", "level_lamp_post", position=[0, 2.5, 0], scale=[0.2, 2.5, 0.2]),
        look("Bulb", "Sphere", "lamp_bulb", position=[0, 5.1, 0], scale=[0.5, 0.5, 0.5]),
        {"name": "Light", "position": [0, 5, 0], "components": [
            {"class": "Light", "type": "Point", "color": LAMP_LIGHT, "intensity": 1.0, "range": 14},
            {"class": "Lightflicker", "minFlickerIntensity": 0.6, "maxFlickerIntensity": 1.3}]}]}


LAMP_LIGHT = [1.0, 0.86, 0.55, 1]
DIRECTIONS = [(0, 1), (1, 0), (0, -1), (-1, 0)]  # +z, +x, -z, -x on the grid


def heading_of(d):
    return {(0, 1): 0, (1, 0): 90, (0, -1): 180, (-1, 0): 270}[d]


def mode_two_course(n):
    """Level n's course: the start node and heading, and its checkpoints' grid nodes in order.

    Level 0 is three checkpoints straight up one street; later levels turn at crossings, never
    back, and grow longer."""
    x, z, d = CITY_LINES // 2, 0, (0, 1)
    if n == 0:
        return (x, z), d, [(x, 1), (x, 2), (x, 3)]
    rng = random.Random(1800 + n)
    count = 3 + n // 3
    nodes = []
    while len(nodes) < count:
        # The first leg goes straight on: the car starts past the crossing behind it.
        options = [d] if not nodes else [d, (d[1], -d[0]), (-d[1], d[0])]
        rng.shuffle(options)
        for nd in options:
            steps = rng.choice([1, 2]) if n > 4 else 1
            nx, nz = x + nd[0] * steps, z + nd[1] * steps
            if 0 <= nx < CITY_LINES and 0 <= nz < CITY_LINES and (nx, nz) not in nodes and (nx, nz) != (CITY_LINES // 2, 0):
                x, z, d = nx, nz, nd
                nodes.append((x, z))
                break
        else:
            break
    return (CITY_LINES // 2, 0), (0, 1), nodes


def node_point(node):
    return [city_line(node[0]), 0, city_line(node[1])]


def course_length(start, nodes):
    total, prev = 0.0, node_point(start)
    for nd in nodes:
        p = node_point(nd)
        total += abs(p[0] - prev[0]) + abs(p[2] - prev[2])
        prev = p
    return total


def mode_two_time_limit(n):
    start, _, nodes = mode_two_course(n)
    # The average speed asked for rises along the list.
    return round(course_length(start, nodes) / (7 + 0.15 * n) + 8)


def checkpoint_object(k, p):
    return {"name": f"Checkpoint{k}", "position": rounded(p), "children": [
        look("Ring", "Cylinder", "checkpoint_beacon", position=[0, 0.05, 0], scale=[8, 0.05, 8]),
        look("Beam", "Cylinder", "checkpoint_beacon", position=[0, 6, 0], scale=[0.6, 6, 0.6]),
        point_light("Glow", SHARED_MATERIALS["checkpoint_beacon"], 2, 12, position=[0, 3, 0])]}


def gate_object(p, heading):
    """The boom across the start: the opening camera plays its "Gate Open" state, which lifts it
    out of the way (the boom hides) a second in."""
    return {"name": "Gate", "position": rounded(p), "rotation": [0, heading, 0], "children": [
        look("PostL", "Box", "level_gate_post", position=[-3.5, 0.75, 0], scale=[0.4, 1.5, 0.4]),
        look("PostR", "Box", "level_gate_post", position=[3.5, 0.75, 0], scale=[0.4, 1.5, 0.4]),
        {"name": "Boom", "position": [0, 1.2, 0], "components": [
            {"class": "Animator", "states": [
                {"name": "Closed"},
                {"name": "Gate Open", "length": 1.5,
                 "events": [{"time": 1.0, "function": "DisableThis"}]}]},
            {"class": "Animation_Event"}],
         "children": [look("Bar", "Box", "level_gate", scale=[7, 0.25, 0.25])]}]}


def opening_flight(start, heading, goal, over):
    """The opening camera's path: high over the course, past its goal, and down behind the car.
    Returns (the flight root with its points, the camera's end marker)."""
    h = math.radians(heading)
    fwd = [math.sin(h), 0, math.cos(h)]
    behind = [start[0] - fwd[0] * 6.5, start[1] + 2.6, start[2] - fwd[2] * 6.5]
    points = [[over[0], 45, over[2]], [goal[0], 22, goal[2] - 10],
              [start[0] + fwd[0] * 14, 6, start[2] + fwd[2] * 14], [behind[0], behind[1] + 1.5, behind[2]]]
    # The camera sets out from the flight's own place; its points sit relative to it.
    origin = [start[0] - 30, 35, start[2] - 30]
    flight = {"name": "Flight", "position": rounded(origin),
              "children": [{"name": f"Point{k}", "position": rounded([p[i] - origin[i] for i in range(3)])}
                           for k, p in enumerate(points)]}
    return flight, {"name": "CameraEnd", "position": rounded(behind)}


def mode_two_level(n):
    start, d, nodes = mode_two_course(n)
    sp = node_point(start)
    sp[2] += 6  # on the street, clear of the crossing behind
    cps = [node_point(nd) for nd in nodes]
    mid = [sum(p[0] for p in cps) / len(cps), 0, sum(p[2] for p in cps) / len(cps)]
    flight, end = opening_flight(sp, heading_of(d), cps[-1], mid)
    children = [{"name": "Start", "position": rounded(sp), "rotation": [0, heading_of(d), 0]},
                gate_object([sp[0], 0, sp[2] + 4], heading_of(d)), flight, end]
    children += [checkpoint_object(k, p) for k, p in enumerate(cps)]
    return {"name": f"Level{n}", "active": False, "children": children}


# The parking lot: one aisle along x, a row of bays on each side facing it.
BAY_WIDTH, BAY_LENGTH = 3.6, 6.0
AISLE_HALF = 4.5
BAY_ROW = AISLE_HALF + BAY_LENGTH / 2
BAYS_PER_ROW = 14
BAY_X0 = -20
LOT_START = (-42, 0, 0)


def bay_x(k):
    return BAY_X0 + BAY_WIDTH * k


def parking_layout(n):
    """Level n's target bay (side +1 north / -1 south, index), its parked cars and its cones."""
    rng = random.Random(3000 + n)
    side = 1 if n % 2 == 0 else -1
    k = 0 if n == 0 else 2 + (n * 5) % (BAYS_PER_ROW - 4)
    fill = 0.0 if n == 0 else min(0.85, 0.25 + 0.03 * n)
    parked = []
    for s in (1, -1):
        for i in range(BAYS_PER_ROW):
            if (s, i) == (side, k):
                continue
            # From level 5 on, both neighbours of the bay are taken.
            if (n >= 5 and s == side and abs(i - k) == 1) or rng.random() < fill:
                parked.append((s, i))
    cones = []
    if n >= 1:  # the lot's far end
        cones += [(bay_x(BAYS_PER_ROW) + 2, z) for z in (-3, -1, 1, 3)]
    if n >= 8:  # cones narrowing the aisle before the bay, on both sides of the way in
        cx = (LOT_START[0] + bay_x(k)) / 2 - 4
        cones += [(cx, side * 1.8), (cx + 5, side * 1.8), (cx + 10, -side * 4.3)]
    return side, k, parked, cones


def parked_car(name, x, z, shade):
    return {"name": name, "tag": "Obstacle", "layer": LAYER_BUILDING, "position": rounded([x, 0.75, z]),
            "components": [{"class": "BoxCollider", "size": [1.8, 1.5, 4.3]}],
            "children": [look("Body", "Box", shade, position=[0, -0.15, 0], scale=[1.8, 0.8, 4.3]),
                         look("Cabin", "Box", "car_glass", position=[0, 0.5, -0.2], scale=[1.6, 0.55, 2.2])]}


def cone(name, x, z):
    return {"name": name, "tag": "Obstacle", "layer": LAYER_BUILDING, "position": rounded([x, 0.4, z]),
            "components": [{"class": "BoxCollider", "size": [0.5, 0.8, 0.5]}],
            "children": [look("Body", "Cylinder", "level_cone", position=[0, 0, 0], scale=[0.45, 0.4, 0.45]),
                         look("Band", "Cylinder", "level_cone_band", position=[0, 0.1, 0], scale=[0.4, 0.06, 0.4])]}


def parking_route(side, k):
    """Arrows on the lot from the start to the bay's mouth: along the aisle on the far side of
    it, then a wide turn in."""
    x = bay_x(k)
    return [[x - 9, 0, -side * 2.2], [x - 3.5, 0, -side * 0.5], [x - 0.5, 0, side * AISLE_HALF]]


def parking_start(n):
    """Where level n starts: level 0 in the opposite bay, facing its own bay straight ahead; the
    others at the aisle's end, facing along it."""
    if n == 0:
        return [bay_x(0), 0, -BAY_ROW], 0
    return list(LOT_START), 90


def parking_level(n):
    side, k, parked, cones = parking_layout(n)
    bx, bz = bay_x(k), side * BAY_ROW
    start, heading = parking_start(n)
    h = math.radians(heading)
    children = [{"name": "Start", "position": rounded(start), "rotation": [0, heading, 0]},
                gate_object([start[0] + 4 * math.sin(h), 0, start[2] + 4 * math.cos(h)], heading)]
    flight, end = opening_flight(start, heading, [bx, 0, bz], [(start[0] + bx) / 2, 0, (start[2] + bz) / 2])
    children += [flight, end]
    children.append({"name": "Bay", "position": rounded([bx, 0.03, bz]), "scale": [BAY_WIDTH - 0.2, 0.02, BAY_LENGTH],
                     "components": [{"class": "Model", "primitive": "Box", "material": "level_bay"}]})
    for i, (s, b) in enumerate(parked):
        children.append(parked_car(f"ParkedCar{i}", bay_x(b), s * BAY_ROW, "level_parked" if i % 2 else "level_parked2"))
    for i, (x, z) in enumerate(cones):
        children.append(cone(f"Cone{i}", x, z))
    for i, p in enumerate(parking_route(side, k) if n else []):
        children.append(look(f"Arrow{i}", "Box", "level_arrow", position=[p[0], 0.04, p[2]], scale=[0.6, 0.02, 0.6]))
    return {"name": f"Level{n}", "active": False, "children": children}


def lot_world():
    objs = [{"name": "Ground", "layer": LAYER_GROUND, "position": [0, -0.5, 0],
             "components": [{"class": "BoxCollider", "size": [160, 1, 80]}],
             "children": [look("Look", "Box", "level_ground", scale=[160, 1, 80])]}]
    for i, (c, s) in enumerate([((0, 1.5, 30), (160, 3, 1)), ((0, 1.5, -30), (160, 3, 1)),
                                ((60, 1.5, 0), (1, 3, 60)), ((-60, 1.5, 0), (1, 3, 60))]):
        objs.append(level_box(f"Wall{i}", c, s, "level_gate_post"))
    marks = [look("Lot", "Box", "level_lot", position=[0, 0.01, 0], scale=[110, 0.02, 2 * (AISLE_HALF + BAY_LENGTH) + 2])]
    for s in (1, -1):
        for i in range(BAYS_PER_ROW + 1):
            x = bay_x(i) - BAY_WIDTH / 2
            marks.append(look(f"Line{'N' if s > 0 else 'S'}{i}", "Box", "level_line",
                              position=[x, 0.03, s * BAY_ROW], scale=[0.12, 0.02, BAY_LENGTH]))
    lamps = [street_lamp(f"Lamp{i}", [x, 0, z]) for i, (x, z) in
             enumerate([(-40, 12), (-10, 16), (20, 16), (45, 12), (-25, -16), (5, -16), (35, -16)])]
    for i, (x, z) in enumerate([(-50, 22), (-20, 24), (15, 24), (48, 22), (-35, -24), (0, -24), (38, -24)]):
        objs.append(level_box(f"Building{i}", (x, 5, z), (14, 10, 8), "level_building" if i % 2 else "level_building2"))
    return objs, marks, lamps


PLAYUI = "UI:playuiController"
DRIVE = "Level:DriveLevel"


def drive_level_canvas(parking):
    next_op = "NextClickParking" if parking else "NextClick"
    close_pause = [show("Canvas/PauseCanvas", False), {"target": PLAYUI, "op": "Resume"}]
    skip = {"target": PLAYUI, "op": "SkipLevel", "arg": {"object": "Canvas/NoCoins"}}
    hud = [
        button("PauseBtn", "OnPauseClick", "", 860, 480, 100, 100, target=PLAYUI, face="pause"),
        text("Timer", "", 0, 480, 300, 80, 56),
        text("Goal", "", -640, 480, 560, 70, 36),
        {"name": "ControlBtn", "components": [rect(860, 330, 140, 100), {"class": "Image", "sprite": "button"},
            {"class": "Button", "onClick": [{"target": "Canvas/ControlBtn:playuiSteering", "op": "ChangeControl"},
                                            {"target": "Canvas/Hud/CarControls:CarControls", "op": "NextScheme"}]},
            {"class": "playuiSteering", "ChangeControlButton": "Canvas/ControlBtn:Image",
             "Steering": "button", "Tilt": "button", "Arrows": "button"}],
         "children": [caption("CONTROLS", 140, 100, 22)]},
        car_controls_ui(canvas_path="Canvas/Hud"),
    ]
    # The control button sits outside the HUD so the HUD can hide without losing its binding.
    control_btn = hud.pop(3)
    return [
        {"name": "Hud", "components": [rect(0, 0, 1920, 1080)], "children": hud},
        control_btn,
        # The opening's letterbox: the fly-through reads as a film, then play begins.
        {"name": "Fade", "active": False, "components": [rect(0, 0, 1920, 1080)], "children": [
            decoration("Top", 0, 490, 1920, 100, color=[0, 0, 0, 0.85]),
            decoration("Bottom", 0, -490, 1920, 100, color=[0, 0, 0, 0.85])]},
        menu_button("StartButton", [{"target": "IntroCam:LerpCameraAnimation", "op": "SetRccCam"}], "START",
                    0, -330, 400, 120, active=False),
        {"name": "Instruction", "active": False, "components": [rect(0, 280, 1300, 300),
                                                               {"class": "Image", "sprite": "panel",
                                                                "color": [0, 0, 0, DIALOG_DIM]}],
         "children": [text("Level", "", 0, 100, 1000, 80, 56, extra=[gradient()]),
                      text("Text", "", 0, 10, 1200, 100, 32),
                      menu_button("Ok", [{"target": PLAYUI, "op": "CloseGameObject",
                                          "arg": {"object": "Canvas/Instruction"}}], "OK", 0, -95, 240, 80)]},
        panel("PauseCanvas", [
            text("Title", "PAUSED", 0, 380, 800, 120, 72),
            menu_button("Resume", close_pause, "RESUME", 0, 180, 400, 110),
            menu_button("Restart", [{"target": PLAYUI, "op": "Restart"}], "RESTART", 0, 40, 400, 110),
            menu_button("Home", [{"target": PLAYUI, "op": "HomeClick"}], "HOME", 0, -100, 400, 110),
            menu_button("Skip", [skip], "SKIP (1000)", 0, -240, 400, 110),
            {"name": "Music", "components": [rect(-300, -400, 120, 90), {"class": "Image", "sprite": "music"},
                                             {"class": "Button", "onClick": [{"target": PLAYUI, "op": "MusicSetting"}]}]},
            {"name": "Sound", "components": [rect(300, -400, 120, 90), {"class": "Image", "sprite": "sound_on"},
                                             {"class": "Button", "onClick": [{"target": PLAYUI, "op": "SoundSetting"}]}]},
        ], extra=[slide_in()]),
        panel("CompleteLvlPart1", [
            text("Title", "LEVEL COMPLETE", 0, 250, 1200, 140, 80, extra=[gradient()]),
            coins_text(0, 60, 320, 70, 48),
            text("Reward", "", 0, -40, 600, 70, 44),
            menu_button("Continue", [{"target": PLAYUI, "op": "LvlCompleteProceedNext"}], "CONTINUE", 0, -220, 400, 110),
        ], extra=[slide_in()]),
        panel("CompleteLvlPart2", [
            text("Title", "WHAT NEXT?", 0, 300, 1000, 120, 72),
            menu_button("Next", [{"target": PLAYUI, "op": next_op}], "NEXT", 0, 120, 420, 120),
            menu_button("Restart", [{"target": PLAYUI, "op": "Restart"}], "RESTART", 0, -30, 420, 110),
            menu_button("Home", [{"target": PLAYUI, "op": "HomeClick"}], "HOME", 0, -170, 420, 110),
            menu_button("MoreGames", [{"target": PLAYUI, "op": "OpenUrl", "arg": COMPLETE_PROMOTION[1]}],
                        "MORE GAMES", 0, -310, 420, 110),
        ]),
        panel("FailPanel", [
            text("Title", "LEVEL FAILED", 0, 280, 1000, 120, 72),
            text("Why", "", 0, 150, 1200, 80, 44),
            menu_button("Restart", [{"target": PLAYUI, "op": "Restart"}], "RESTART", 0, 0, 420, 110),
            menu_button("Skip", [skip], "SKIP (1000)", 0, -140, 420, 110),
            menu_button("Home", [{"target": PLAYUI, "op": "HomeClick"}], "HOME", 0, -280, 420, 110),
        ], extra=[slide_in()]),
        panel("ListDone", [
            text("Title", "EVERY LEVEL DONE", 0, 250, 1300, 140, 80, extra=[gradient()]),
            text("Text", "You have driven every level of this list.", 0, 100, 1300, 80, 40),
            # Past the list's end, Next leads to the level lists.
            menu_button("Lists", [{"target": PLAYUI, "op": next_op}], "LEVEL LISTS", 0, -60, 460, 120),
            menu_button("Home", [{"target": PLAYUI, "op": "HomeClick"}], "HOME", 0, -210, 460, 110)]),
        panel("NoCoins", [text("Text", "Skipping a level costs 1000 coins", 0, 100, 1200, 100, 48),
                          menu_button("Close", [show("Canvas/NoCoins", False)], "CLOSE", 0, -120)]),
    ]


def drive_level_scene(parking):
    count = PARKING_LEVELS if parking else MODE_TWO_LEVELS
    levels = [parking_level(n) if parking else mode_two_level(n) for n in range(count)]
    world, looks_, lamps = lot_world() if parking else city_world()
    first = levels[0]["children"]
    start = next(c for c in first if c["name"] == "Start")
    car, chase = car_objects(position=start["position"], heading=start["rotation"][1],
                             controls="Canvas/Hud/CarControls:CarControls")
    car["components"].append({"class": "Nos_Particles"})
    next(c for c in car["components"] if c["class"] == "CarController")["onHit"] = [{"target": DRIVE, "op": "CarHit"}]
    flight = next(c for c in first if c["name"] == "Flight")
    intro = {"name": "IntroCam", "position": flight["position"], "components": [
        {"class": "Camera", "fieldOfView": 60, "nearClipPlane": 0.1, "farClipPlane": 500,
         "backgroundColor": LEVEL_SKY, "depth": 5},
        {"class": "LerpCameraAnimation", "waypoints": [f"Levels/Level0/Flight/Point{k}" for k in range(4)],
         "NextEnableObj": "Canvas/StartButton", "Fade": "Canvas/Fade", "animSpeedd": 1.6,
         "Bus": "Car", "Door": "Levels/Level0/Gate/Boom:Animator", "minStopDistance": 1.0,
         "finalPosition": "Levels/Level0/CameraEnd"}]}
    chase["components"][0]["backgroundColor"] = LEVEL_SKY
    level = {"name": "Level", "components": [{"class": "DriveLevel", "parking": parking,
        "Levels": [f"Levels/Level{n}" for n in range(count)],
        "TimeLimits": [0] * count if parking else [mode_two_time_limit(n) for n in range(count)],
        "Rewards": PARKING_REWARDS if parking else MODE_TWO_REWARDS,
        "Car": "Car:CarController", "Opening": "IntroCam:LerpCameraAnimation",
        "OpeningCamera": "IntroCam:Camera",
        "CompleteLvlPart1": "Canvas/CompleteLvlPart1", "RewardText": "Canvas/CompleteLvlPart1/Reward:Text",
        "FailPanel": "Canvas/FailPanel", "FailText": "Canvas/FailPanel/Why:Text",
        "TimerText": "Canvas/Hud/Timer:Text", "GoalText": "Canvas/Hud/Goal:Text",
        "LevelText": "Canvas/Instruction/Level:Text", "InstructionText": "Canvas/Instruction/Text:Text",
        "Hud": "Canvas/Hud", "ListDone": "Canvas/ListDone", "Sun": "Sun:Light", "Cameras": ["IntroCam:Camera", "ChaseCamera:Camera"],
        "StreetLamps": "StreetLamps"}]}
    ui = {"name": "UI", "components": [{"class": "playuiController",
        "PauseCanvas": "Canvas/PauseCanvas", "CompleteLvlPart1": "Canvas/CompleteLvlPart1",
        "CompleteLvlPart2": "Canvas/CompleteLvlPart2", "music_ON": "music", "music_Off": "sound_off",
        "soundOn": "sound_on", "soundOff": "sound_off", "btnSound": "Canvas/PauseCanvas/Sound:Image",
        "btnMusic": "Canvas/PauseCanvas/Music:Image", "BackgroundSound": "Music:AudioSource",
        "Instruction": "Canvas/Instruction"}]}
    return {"objects": [
        level,  # first: it places the car and sets up the opening before anything else wakes
        ui,
        clicky({"name": "Canvas", "components": [{"class": "Canvas"}], "children": drive_level_canvas(parking)}),
        {"name": "World", "children": world},
        {"name": "Marks", "children": looks_},
        {"name": "StreetLamps", "active": False, "children": lamps},
        {"name": "Levels", "children": levels},
        car, chase, intro,
        {"name": "Sun", "rotation": [50, -30, 0], "components": [
            {"class": "Light", "type": "Directional", "color": [1.0, 0.96, 0.88, 1], "intensity": 1}]},
        {"name": "Music", "components": [{"class": "AudioSource", "loop": True, "playOnAwake": True}]},
        {"name": "Button_Sound", "components": [{"class": "AudioSource", "clip": "click", "playOnAwake": False}]},
    ]}


def levels_outputs():
    """The family's files: {path: text}."""
    return {os.path.join(ROOT, LEVELS_SCENE + ".json"): json_text(level_select_scene()),
            os.path.join(ROOT, MODE_TWO_SCENE + ".json"): json_text(drive_level_scene(False)),
            os.path.join(ROOT, PARKING_SCENE + ".json"): json_text(drive_level_scene(True))}


# ---- the daily reward's panel ------------------------------------------------------------------

def daily_reward_panel(name="DailyReward", x=0, y=0, prize=100, on_claimed=(), active=True):
    """A small panel with the prize's text and a claim button, for under a Canvas at the top
    level of the scene (its paths start at `Canvas/`). `on_claimed`: listeners called after the
    coins are saved, e.g. [{"target": "LevelSelect:LevelSelect", "op": "UpdateCoinstext"}]."""
    at = f"Canvas/{name}"
    o = {"name": name,
         "components": [rect(x, y, 520, 220), {"class": "Image", "sprite": "panel", "color": [0.1, 0.12, 0.2, 0.85]},
                        {"class": "DailyReward", "prize": prize, "prizeText": f"{at}/Prize:Text",
                         "claimButton": f"{at}/Claim:Button", "onClaimed": list(on_claimed)}],
         "children": [text("Prize", f"Daily reward: {prize} coins", 0, 50, 480, 60, 34),
                      button("Claim", "Claim", "Claim", 0, -50, 260, 80, target=f"{at}:DailyReward")]}
    if not active:
        o["active"] = False
    return o


def squad_script():
    """A driver script of the squad's mission as a player would meet it: from the squad's blind
    street, turned and aimed by the look axes, one pistol shot at the barrel takes the three
    guards round it; then, anew, a player who shoots it from too close is hurt by the blast."""
    m = SQUAD_MISSION
    env_name = MISSION_ENV[m % 5]
    env = ENVS[env_name]
    c = squad_centre(env, enemy_layout(m)[1])
    level = f"/Levels/Level{m}"
    barrel = f"{level}/SquadBarrel"
    start_yaw = 45  # the level's Start faces the block
    sensitivity = 2  # degrees a frame per unit of a look axis, the look script's own
    eye = 1.79  # the camera's height, the walk's bob included
    aim = 0.55  # the barrel's middle
    lines = [f"# generated by {GENERATOR}",
             f"# Mission {m}: the squad round the fuel barrel at a crossing of {env_name}."]

    def shot_from(back, hurt):
        at = (c[0], round(c[2] - back, 2))  # down the blind street (-z), facing the barrel
        pitch = math.degrees(math.atan2(eye - aim, back))
        lines.extend(["boot", f"pref set SelectedLevel int {m}", f"load {env_name}", "load GameScene additive",
                      "frames 1", "wait-until shown /Canvas/InstructionPenal 5",
                      "click /Canvas/InstructionPenal/OK",
                      f"expect {barrel}/Crate.position.y < 0.3",
                      f"set /PlayerRoot/Player.position \"{at[0]}, 0.05, {at[1]}\"", "frames 1",
                      f"expect /PlayerRoot/Player.rotation.y > {start_yaw - 0.1}",
                      f"expect /PlayerRoot/Player.rotation.y < {start_yaw + 0.1}",
                      "# Three short swipes left to face up the street, one down onto the barrel (a look axis is",
                      "# the movement since the last frame: each setting turns the view once).",
                      *[w for _ in range(3) for w in (f"input axis \"Mouse X\" {-start_yaw / 3 / sensitivity}", "frames 1")],
                      "input axis \"Mouse X\" 0",
                      f"input axis \"Mouse Y\" {round(-pitch / sensitivity, 2)}", "frames 1", "input axis \"Mouse Y\" 0",
                      "input button Fire1 down", f"wait-until gone {barrel}/Barrel 2", "input button Fire1 up",
                      # The blast shows as the barrel goes, and goes off as its first frame starts.
                      "frames 1", f"expect shown {barrel}/Blast/Fireball", f"expect shown {barrel}/Blast/Flash",
                      f"expect playing {barrel}/Blast",
                      "# One shot, the whole squad: nobody else is near.",
                      f"expect Level_Manager.EnemiesCount = {len(SQUAD)}"]
                     + [f"expect {level}/Enemy{i}:Enemy.state = Dead" for i in SQUAD] +
                     [f"expect {level}/Enemy0:Enemy.state != Dead",
                      "# The crate beside it is thrown.", "frames 10", f"expect {barrel}/Crate.position.y > 0.5"])
        if hurt:
            lines.extend(["# Three metres off, the blast reaches the player too.",
                          "expect /PlayerRoot/Player:playercontroller.hitpoints < 1000",
                          "expect /PlayerRoot/Player:playercontroller.hitpoints > 0", "expect hidden /Canvas/MissionFailed"])
        else:
            lines.extend(["# Nine metres off, out of its reach.", "expect /PlayerRoot/Player:playercontroller.hitpoints = 1000"])
        lines.extend(["wait 1.5", f"expect gone {barrel}/Blast"])

    shot_from(SQUAD_VIEW, hurt=False)
    shot_from(3, hurt=True)
    return "\n".join(lines) + "\n"

# ---- the vehicle menus and the garage --------------------------------------------------------------
#
# Two vehicle menu scenes, one per controller class (MainMenuController: the rate-us prompt and a
# free mode that counts its own bar; MainUiController: opens on the car last chosen), and the
# garage. They are not in the build list yet: the build order decides where they sit.

VEHICLE_MENU_SCENES = {"Cars_Menu": "MainMenuController", "Cars_Menu_Two": "MainUiController"}
CAR_PRICES = {2: 5000, 3: 8500}
CAR_HANDLING = ["Hatch  -  nimble, grips well", "Coupe  -  fastest, light at the back",
                "Pickup  -  sure-footed, slow to turn"]
VEHICLE_LINKS = {"RateUsUrl": "https://sortie.example/store/rate", "MoreGamesUrl": "https://sortie.example/store/developer",
                 "PrivacyUrl": "https://sortie.example/privacy"}
VEHICLE_LEVELS = 5  # buttons in each mode's level list
GARAGE_PAINTS = 4
GARAGE_PLATES = ["plate_white", "plate_yellow", "plate_blue"]
GARAGE_RIMS = 5
GARAGE_SIRENS = [("siren_0", 2.0), ("siren_1", 2.0), ("siren_2", 2.0)]
GARAGE_EYE = [0, 1.7, -7]
GARAGE_HEADING = 150  # the car on the turntable, its front turned towards the viewer's left
STAND = [0, 0.2, 0]  # the turntable's top, where the car stands


def garage_assets():
    """The pictures and sounds of the vehicle menus and the garage, for assets.json."""
    pictures = ([(f"car_paint_{k}", "texture", 128, 128) for k in range(GARAGE_PAINTS)] +
                [(f"paint_swatch_{k}", "sprite", 120, 120) for k in range(GARAGE_PAINTS)] +
                [(p, "sprite", 320, 80) for p in GARAGE_PLATES] +
                [(f"rim_{k}", "sprite", 128, 128) for k in range(GARAGE_RIMS)])
    return ([{"name": n, "kind": k, "width": w, "height": h, "file": f"sprites/{n}.png"} for n, k, w, h in pictures] +
            [{"name": n, "kind": "clip", "length": l, "file": f"sounds/{n}.wav"} for n, l in GARAGE_SIRENS])


def car_on_stand(name, model, active=True, parent_path=""):
    """A car of the kit standing still on the turntable: frozen, driven by nothing."""
    car = car_objects(name, model=model, position=STAND, heading=GARAGE_HEADING, controls=None, kinematic=True,
                      parent_path=parent_path)[0]
    if not active:
        car["active"] = False
    return car


def turntable():
    return [look("Turntable", "Cylinder", "menu_building", position=[0, 0.1, 0], scale=[7, 0.1, 7]),
            look("Floor", "Plane", "menu_ground", position=[0, 0, 10], scale=[6, 1, 6]),
            {"name": "Sun", "rotation": [45, -30, 0], "components": [
                {"class": "Light", "type": "Directional", "color": [1.0, 0.95, 0.88, 1], "intensity": 1.0}]}]


def screen(name, children, active=False, dim=None):
    """A screen of the vehicle menus: the whole canvas, see-through unless `dim` shades it."""
    comps = [rect(0, 0, 1920, 1080)]
    if dim is not None:
        comps.append({"class": "Image", "sprite": "panel", "color": [0, 0, 0, dim]})
    o = {"name": name, "components": comps, "children": children}
    if not active:
        o["active"] = False
    return o


def vehicle_menu_scene(controller):
    menu = "VehicleMenu:" + controller
    first = controller == "MainMenuController"

    def op(name, arg=None):
        listener = {"target": menu, "op": name}
        if arg is not None:
            listener["arg"] = arg
        return listener

    def go(frm, to):
        return [show(f"Canvas/{frm}", False), show(f"Canvas/{to}")]

    backgrounds = [decoration(f"BG{k + 1}", 0, 0, 1920, 1080, active=k == 0, sprite=f"env_{e}")
                   for k, e in enumerate(["SandCity", "ShipReck", "Brazil"])]
    main = screen("MainScreen", [
        {"name": "Background", "components": [rect(0, 0, 1920, 1080),
                                              {"class": "MainBackGroundChage", "BG1": "./BG1", "BG2": "./BG2",
                                               "BG3": "./BG3"}], "children": backgrounds},
        text("Title", "CARS", 0, 360, 1000, 160, 110, extra=[gradient()]),
        menu_button("Play", go("MainScreen", "CarSelection"), "PLAY", 0, 80, 420, 120),
        menu_button("RateUs", [op("RateUs")], "RATE US", -480, -330, 300, 90),
        menu_button("MoreGames", [op("MoreGames")], "MORE GAMES", -160, -330, 300, 90),
        menu_button("Privacy", [op("ClickPrivacy")], "PRIVACY", 160, -330, 300, 90),
        menu_button("Controls", [op("MainContrller")], "CONTROLS", 480, -330, 300, 90),
        menu_button("Quit", [op("QuitGame")], "QUIT", 0, -80, 300, 90),
        *vehicle_menu_exits(),
    ], active=True)

    locks = []
    for car, price in CAR_PRICES.items():
        locks.append({"name": f"Lock{car}", "active": False,
                      "components": [rect(0, 120, 140, 140), {"class": "Image", "sprite": "lock", **NO_TAPS}]})
        locks.append(menu_button(f"Buy{car}", [op("UnlockCar")], f"BUY  {price}", 0, -250, 360, 100, active=False,
                                 face="button_buy"))
    car_panel = screen("CarSelection", [
        text("Heading", "CHOOSE YOUR CAR", 0, 440, 1200, 100, 64, extra=[gradient()]),
        *[text(f"Handling{k}", CAR_HANDLING[k], 0, 340, 1200, 60, 36, active=k == 0, color=[1, 1, 1, 1])
          for k in range(3)],
        menu_button("Back", [op("BackClick")], "", -760, 0, 160, 160, face="button_back"),
        menu_button("Next", [op("NextClick")], "", 760, 0, 160, 160, face="button_next"),
        *locks,
        menu_button("Select", [op("SelectClick")], "SELECT", 0, -400, 360, 100),
        menu_button("Home", [op("CarPanelBackButton"), show("Canvas/CarSelection", False)], "HOME", -760, -400, 240, 90),
    ])
    modes = screen("ModeSelection", [
        text("Heading", "CHOOSE A MODE", 0, 380, 1200, 100, 64, extra=[gradient()]),
        menu_button("Free", [op("OnFreeMoodClick")], "FREE DRIVE", -520, 0, 440, 160),
        menu_button("Checkpoint", [op("OnCheckPointClick")], "CHECKPOINTS", 0, 0, 440, 160),
        menu_button("Radar", [op("OnRadarPointClick")], "RADAR", 520, 0, 440, 160),
        menu_button("Home", go("ModeSelection", "MainScreen"), "HOME", -760, -400, 240, 90),
    ], dim=0.3)

    def level_list(name, title):
        return screen(name, [
            text("Heading", title, 0, 380, 1200, 100, 64, extra=[gradient()]),
            *[menu_button(f"Level{k}", [op("OnLevelClick", k)], str(k + 1), -560 + 280 * k, 0, 220, 160)
              for k in range(VEHICLE_LEVELS)],
            menu_button("Home", [op("LevelPanelBackButton")], "HOME", -760, -400, 240, 90),
        ], dim=0.3)

    # The first menu's free mode only shows this panel: a bar of its own (counting to 100) goes
    # on to the drive scene.
    bar_children = [text("Label", "LOADING", 0, 70, 600, 60, 40, color=[1, 1, 1, 1])]
    if first:
        bar_children.append({"name": "Progress", "components": [
            rect(0, -70, 400, 50), {"class": "Text", "text": "0%", "fontSize": 34, "alignment": "MiddleCenter", **NO_TAPS},
            {"class": "LoadingProgress", "PeakValue": 100, "nextScene": build_index(DRIVE_SCENE),
             "LoadingLine": "Canvas/Loading:Slider"}]})
    loading = {"name": "Loading", "active": False,
               "components": [rect(0, -300, 900, 40), {"class": "Image", "sprite": "bar", "fill": 0}]
                             + ([{"class": "Slider", "min": 0, "max": 1, "value": 0}] if first else []),
               "children": bar_children}
    coins_panel = screen("WatchVideo", [
        text("Message", "Not enough coins for this car", 0, 80, 1200, 80, 48, color=[1, 1, 1, 1]),
        menu_button("Close", [show("Canvas/WatchVideo", False)], "CLOSE", 0, -120, 300, 90),
    ], dim=0.6)
    canvas = [main, car_panel, modes, level_list("LevelPanel", "CHECKPOINT LEVELS"),
              level_list("LevelPanelRadar", "RADAR LEVELS"), coins_panel]
    fields = {"class": controller,
              "LevelPanel": "Canvas/LevelPanel", "LevelPanelRadar": "Canvas/LevelPanelRadar",
              "MainScreenPanel": "Canvas/MainScreen", "ModeSelection": "Canvas/ModeSelection",
              "CarSelectionPanel": "Canvas/CarSelection",
              "Cars": [f"Cars/Car{k + 1}" for k in range(3)],
              "HandlingImage": [f"Canvas/CarSelection/Handling{k}" for k in range(3)],
              "LoadingPanel": "Canvas/Loading",
              "PurchaseCar2Button": "Canvas/CarSelection/Buy2", "LockCar2": "Canvas/CarSelection/Lock2",
              "PurchaseCar3Button": "Canvas/CarSelection/Buy3", "LockCar3": "Canvas/CarSelection/Lock3",
              "WatchVideoToGetCoinsPenal": "Canvas/WatchVideo", **VEHICLE_LINKS}
    if first:
        fields["RateUsStartPenal"] = "Canvas/RateUsPrompt"
        canvas.append(screen("RateUsPrompt", [
            text("Message", "Enjoying the drive? Rate us!", 0, 80, 1200, 80, 52, color=[1, 1, 1, 1]),
            menu_button("Rate", [op("RateUs"), show("Canvas/RateUsPrompt", False)], "RATE", -200, -120, 300, 90),
            menu_button("Later", [show("Canvas/RateUsPrompt", False)], "LATER", 200, -120, 300, 90),
        ], dim=0.6))
    canvas.append(loading)
    canvas += vehicle_menu_exit_panels()
    return {"objects": [
        {"name": "VehicleMenu", "components": [fields]},
        cars_menu_return(remember=True),
        clicky({"name": "Canvas", "components": [{"class": "Canvas"}], "children": canvas}),
        {"name": "MenuCamera", "tag": "MainCamera", "position": [0, 1.8, -7.5], "rotation": [8, 0, 0], "components": [
            {"class": "Camera", "fieldOfView": 50, "nearClipPlane": 0.1, "farClipPlane": 200,
             "backgroundColor": MENU_SKY}]},
        {"name": "Stand", "children": turntable()},
        {"name": "Cars", "children": [car_on_stand(f"Car{k + 1}", k, active=k == 0, parent_path="Cars") for k in range(3)]},
        {"name": "Button_Sound", "components": [{"class": "AudioSource", "clip": "click", "playOnAwake": False}]},
    ]}


def primer(o, paint):
    """Gives every part of `o` painted `paint` the garage's primer instead."""
    for c in o.get("components", []):
        if c.get("class") == "Model" and c.get("material") == paint:
            c["material"] = "garage_primer"
    for child in o.get("children", []):
        primer(child, paint)


def garage_scene():
    """The garage: the car on its turntable, the orbiting car view, and the customisation."""
    model = CAR_MODELS[0]
    car = car_on_stand("Car", 0)
    w, _, l = model["body"]
    r = model["wheel"]
    track = w / 2 - 0.12
    # The rim's picture on the outer face of the front left wheel (the side the garage looks at).
    for wheel in car["children"]:
        if wheel["name"] == "WheelFL":
            wheel.setdefault("children", []).append(
                {"name": "Rim", "position": [-0.18, 0, 0], "rotation": [0, 90, 0], "scale": [r * 1.6, r * 1.6, 1],
                 "components": [{"class": "SpriteRenderer", "sprite": "rim_0"},
                                {"class": "Wheel_Rim_Assistance", "Rim_Png": [f"rim_{k}" for k in range(GARAGE_RIMS)]}]})
    primer(car, model["paint"])
    cust = "Customizer:Car_Customization"
    focus = "Focus:Upgrade_Focus"

    def option_row(name, op, pictures, label=None):
        return screen(name, [
            menu_button(f"Option{k}", [{"target": op[0], "op": op[1], "arg": k}], label(k) if label else "",
                        -480 + 240 * k, -380, 200, 200 if not label else 90,
                        children=[] if label else [decoration("Picture", 0, 0, 160, 160, sprite=p)])
            for k, p in enumerate(pictures)])

    # The viewpoints follow the car as it stands: turned by GARAGE_HEADING on the turntable.
    h = math.radians(GARAGE_HEADING)
    fwd, right = (math.sin(h), 0, math.cos(h)), (math.cos(h), 0, -math.sin(h))

    def at_car(side, ahead, up):
        return rounded([STAND[0] + right[0] * side + fwd[0] * ahead, STAND[1] + up,
                        STAND[2] + right[2] * side + fwd[2] * ahead])

    views = [
        {"name": "Rim", "position": at_car(-(track + 2.0), model["axle"], r + 0.15), "rotation": [4, GARAGE_HEADING + 90, 0]},
        {"name": "Body", "position": at_car(5.5, 0.5, 1.9), "rotation": [12, GARAGE_HEADING - 90, 0]},
        {"name": "Plate", "position": at_car(0, -(l / 2 + 2.4), 1.0), "rotation": [8, GARAGE_HEADING, 0]},
        {"name": "Siren", "position": at_car(0, -3.0, 4.4), "rotation": [45, GARAGE_HEADING, 0]},
        {"name": "Default", "position": GARAGE_EYE, "rotation": [8, 0, 0]},
    ]
    focus_buttons = [("RIMS", "Rim", "RimOptions"), ("BODY", "BodyTexture", "BodyOptions"),
                     ("PLATE", "NamePlate", "PlateOptions"), ("SIREN", "Siren", "SirenOptions")]
    panels = [k[2] for k in focus_buttons]
    left = [menu_button(f"Focus{label.title()}",
                        [{"target": focus, "op": "ButtonFocus", "arg": kind}] +
                        [show(f"Canvas/{p}", p == panel) for p in panels],
                        label, -800, 300 - 130 * i, 260, 100)
            for i, (label, kind, panel) in enumerate(focus_buttons)]
    left.append(menu_button("Done", [{"target": focus, "op": "ResetToDefaultPosition"}] +
                            [show(f"Canvas/{p}", False) for p in panels], "DONE", -800, -260, 260, 100))
    left.append(garage_back_button())
    plate = lambda side, y: {"name": side, "components": [rect(620, y, 400, 100), {"class": "Image", "sprite": GARAGE_PLATES[0], **NO_TAPS}],
                             "children": [text("Text", "", 20, 0, 340, 90, 56, color=[0.08, 0.08, 0.1, 1])]}
    plates = option_row("PlateOptions", (cust, "ChangeNumberPlateBackground"), GARAGE_PLATES)
    plates["children"].append({"name": "PlateField", "components": [
        rect(0, -230, 600, 90), {"class": "Image", "sprite": "panel", "color": [1, 1, 1, 0.9]},
        {"class": "InputField", "textComponent": "Canvas/PlateOptions/PlateField/Text",
         "onEndEdit": [{"target": cust, "op": "StoreNumberText"}]}],
        "children": [text("Text", "", 0, 0, 560, 80, 48, color=[0.08, 0.08, 0.1, 1])]})
    canvas = left + [
        text("Title", "GARAGE", 0, 470, 800, 110, 80, extra=[gradient()]),
        plate("FrontPlate", 430), plate("BackPlate", 310),
        decoration("SoundPlaying", 620, 190, 100, 80, active=False, sprite="sound_on"),
        option_row("RimOptions", ("Car/WheelFL/Rim:Wheel_Rim_Assistance", "SelectWheelRim"),
                   [f"rim_{k}" for k in range(GARAGE_RIMS)]),
        option_row("BodyOptions", (cust, "ChangeTex"), [f"paint_swatch_{k}" for k in range(GARAGE_PAINTS)]),
        plates,
        option_row("SirenOptions", (cust, "ChangeSirenSound"), [None] * len(GARAGE_SIRENS),
                   label=lambda k: ["WAIL", "YELP", "HI-LO"][k]),
    ]
    for o in canvas:
        if o["name"] in panels:
            o["active"] = False
    return {"objects": [
        {"name": "CarRoot", "position": [0, 0, 0]},
        car,
        {"name": "Stand", "children": turntable()},
        {"name": "CarView", "tag": "MainCamera", "position": GARAGE_EYE, "rotation": [8, 0, 0], "components": [
            {"class": "Camera", "fieldOfView": 60, "nearClipPlane": 0.1, "farClipPlane": 200, "backgroundColor": MENU_SKY},
            {"class": "CameraMove2", "vehicleRoot": "CarRoot"}]},
        {"name": "Views", "children": views},
        {"name": "Focus", "components": [{"class": "Upgrade_Focus", "CarViewCamera": "CarView:Camera",
                                          "RimPosition": "Views/Rim", "BodyTexturePosition": "Views/Body",
                                          "NamePlatePosition": "Views/Plate", "defaultPosition": "Views/Default",
                                          "SirenPosition": "Views/Siren", "Cam_Move": "CarView:CameraMove2"}]},
        {"name": "Customizer", "components": [
            {"class": "AudioSource", "playOnAwake": False},
            {"class": "Car_Customization", "NumberPlateText": "SORTIE",
             "FrontNumberPlateDisplayText": "Canvas/FrontPlate/Text", "BackNumberPlateDisplayText": "Canvas/BackPlate/Text",
             "FrontNumberPlate": "Canvas/FrontPlate:Image", "BackNumberPlate": "Canvas/BackPlate:Image",
             "NumberPlateBg": GARAGE_PLATES, "CarBodyMat": "garage_primer",
             "BodyText": [f"car_paint_{k}" for k in range(GARAGE_PAINTS)],
             "PliceSirenSound": [n for n, _ in GARAGE_SIRENS],
             "SoundPlayingPng": "Canvas/SoundPlaying", "MagicParticle": "Magic"}]},
        # Fast enough that the sparkle leaves the car's body, which would hide a slower one.
        {"name": "Magic", "position": [0, 1.2, 0], "active": False, "components": [
            {"class": "ParticleBurst", "count": 40, "speed": 7, "size": 0.2, "duration": 1.0}]},
        cars_menu_return(),
        clicky({"name": "Canvas", "components": [{"class": "Canvas"}], "children": canvas}),
        {"name": "Button_Sound", "components": [{"class": "AudioSource", "clip": "click", "playOnAwake": False}]},
    ]}


def garage_outputs():
    """The vehicle menus' and the garage's scene files: {path: text}."""
    out = {os.path.join(ROOT, f"{name}.json"): json_text(vehicle_menu_scene(c)) for name, c in VEHICLE_MENU_SCENES.items()}
    out[os.path.join(ROOT, "Garage.json")] = json_text(garage_scene())
    return out


# ---- the build order, the drive scene, the truck test menu and the ways between them ---------

DRIVE_SCENE = "Drive"
GARAGE_SCENE = "Garage"
TRUCK_TEST_SCENE = "TruckTest"
CLASSIC_MENU, CARS_MENU = "Cars_Menu", "Cars_Menu_Two"


def build_order():
    """Build index = position. The vehicle menus load index 2 and the truck test menu index 1, so
    the drive scene sits at 2; everything after it is loaded by name or by an index read from
    here."""
    return (["Splash", LEVELS_SCENE, DRIVE_SCENE, MODE_TWO_SCENE, PARKING_SCENE, "Main_Menu", "GameScene"]
            + list(MISSION_ENV) + [CLASSIC_MENU, CARS_MENU, GARAGE_SCENE, TRUCK_TEST_SCENE])


def build_index(name):
    return build_order().index(name)


def cars_menu_return(remember=False):
    """The object that remembers which vehicle menu the player is in (on the menus) and goes back
    to it (elsewhere)."""
    return {"name": "MenuReturn", "components": [{"class": "CarsMenuReturn", "remember": remember,
                                                  "fallbackScene": build_index(CLASSIC_MENU)}]}


def cars_menu_buttons():
    """The main menu's mode selection: the two vehicle menus, under the missions and the levels."""
    return [menu_button("Cars", [show("Canvas/ModeSelection", False), show("Canvas/CarsLoading")], "CARS",
                        -300, -200, 500, 140),
            menu_button("CarsClassic", [show("Canvas/ModeSelection", False), show("Canvas/CarsClassicLoading")],
                        "CARS (CLASSIC)", 300, -200, 500, 140)]


def cars_loading_panels():
    return [levels_loading_panel("CarsLoading", build_index(CARS_MENU)),
            levels_loading_panel("CarsClassicLoading", build_index(CLASSIC_MENU))]


def vehicle_menu_exits():
    """The vehicle menu's main screen: the garage and the truck test menu."""
    return [menu_button("Garage", [show("Canvas/MainScreen", False), show("Canvas/GarageLoading")], "GARAGE",
                        -520, 80, 360, 110),
            menu_button("TruckTest", [show("Canvas/MainScreen", False), show("Canvas/TruckLoading")], "TRUCK TEST",
                        520, 80, 360, 110)]


def vehicle_menu_exit_panels():
    return [levels_loading_panel("GarageLoading", build_index(GARAGE_SCENE)),
            levels_loading_panel("TruckLoading", build_index(TRUCK_TEST_SCENE))]


def garage_back_button():
    return menu_button("Back", [{"target": "MenuReturn:CarsMenuReturn", "op": "Return"}], "BACK",
                       -800, -400, 260, 100)


DRIVE_COURSES = 5  # one per level button of the vehicle menus' lists
DRIVE_CHECKPOINT_REWARDS = [400 + 100 * n for n in range(DRIVE_COURSES)]
DRIVE_RADAR_REWARDS = [600 + 150 * n for n in range(DRIVE_COURSES)]
SPEED_LIMIT_KMH = 50
SPEED_FINE = 250
DRIVE_TARGET = "Drive:DriveScene"


def drive_checkpoint_course(n):
    """Checkpoint level n: gates at the crossings of a course up and across the city."""
    start, d, nodes = mode_two_course(2 * n)
    return start, d, nodes


def drive_radar_course(n):
    """Radar level n: a longer route; a speed camera watches the middle of each of its legs."""
    start, d, nodes = mode_two_course(9 + 2 * n)
    return start, d, nodes


def drive_gate(k, p):
    o = checkpoint_object(k, p)
    o["name"] = f"Gate{k}"
    o["active"] = False
    return o


def speed_camera(k, p):
    return {"name": f"SpeedCamera{k}", "position": rounded(p), "children": [
        look("Post", "Cylinder", "level_lamp_post", position=[6.5, 2, 0], scale=[0.25, 2, 0.25]),
        look("Box", "Box", "level_gate_post", position=[6.5, 4.2, 0], scale=[0.6, 0.5, 0.8]),
        {"name": "Flash", "active": False, "position": [6.5, 4.2, 0], "children": [
            look("Bulb", "Sphere", "lamp_bulb", scale=[0.8, 0.8, 0.8]),
            point_light("Light", [1, 1, 1], 4, 20)]}]}


def drive_course(name, course, radar):
    start, d, nodes = course
    sp = node_point(start)
    sp[2] += 6
    gates = [node_point(nd) for nd in nodes]
    children = [{"name": "Start", "position": rounded(sp), "rotation": [0, heading_of(d), 0]}]
    children += [drive_gate(k, p) for k, p in enumerate(gates)]
    if radar:
        prev = sp
        for k, p in enumerate(gates):
            mid = [(prev[0] + p[0]) / 2, 0, (prev[2] + p[2]) / 2]
            children.append(speed_camera(k, mid))
            prev = p
    return {"name": name, "active": False, "children": children}


def plate_letters(name, position):
    """The plate's letters standing in the world just out from the plate's face, read from behind
    the car; the drive writes the player's plate into them. Unscaled, so the letters keep their
    shape on a plate stretched to its size."""
    return {"name": name, "position": rounded(position),
            "components": [{"class": "WorldText", "text": "SORTIE", "size": 0.11, "color": [0.08, 0.08, 0.1, 1]}]}


def drive_car(k):
    """Car k of the drive: the kit's model with the garage's rim on every wheel and its plate at
    the back; the scene shows the one the player chose."""
    car, chase = car_objects(f"Car{k}", model=k, camera_name=f"ChaseCamera{k}",
                             controls="Canvas/Hud/CarControls:CarControls")
    m = CAR_MODELS[k]
    w, h, l = m["body"]
    r = m["wheel"]
    for wheel in car["children"]:
        if wheel["name"].startswith("Wheel"):
            out = -0.16 if wheel["name"].endswith("L") else 0.16
            wheel.setdefault("children", []).append(
                {"name": "Rim", "position": [out, 0, 0], "rotation": [0, 90 if out < 0 else -90, 0],
                 "scale": [r * 1.6, r * 1.6, 1],
                 "components": [{"class": "SpriteRenderer", "sprite": "rim_0"},
                                {"class": "Wheel_Rim_Assistance", "Rim_Png": [f"rim_{i}" for i in range(GARAGE_RIMS)]}]})
    # Clear of the rear bumper (0.23 m tall from the clearance), which would hide the plate's
    # lower edge on a low body.
    plate_y = m["clearance"] + max(h * 0.35, 0.33)
    # A picture faces -z, which is the car's back: it reads unmirrored from behind as it stands.
    car["children"].append({"name": "Plate", "position": rounded([0, plate_y, -l / 2 - 0.05]),
                            "scale": [0.6, 0.15, 1],
                            "components": [{"class": "SpriteRenderer", "sprite": GARAGE_PLATES[0]}]})
    car["children"].append(plate_letters("BackPlateText", [0, plate_y, -l / 2 - 0.07]))
    car["active"] = False
    chase["active"] = False
    return car, chase


def drive_canvas():
    hud = [
        text("Mode", "", -640, 480, 560, 70, 36),
        text("Timer", "", 0, 480, 300, 80, 56),
        text("Goal", "", 640, 480, 560, 70, 36),
        text("Speed", "", 0, -470, 400, 70, 44),
        text("Fine", "", 0, 360, 1200, 70, 44, active=False, color=[1, 0.25, 0.2, 1]),
        {"name": "Plate", "components": [rect(-760, 380, 300, 76), {"class": "Image", "sprite": GARAGE_PLATES[0], **NO_TAPS}],
         "children": [text("Text", "", 0, 0, 280, 70, 44, color=[0.08, 0.08, 0.1, 1])]},
        menu_button("Finish", [{"target": DRIVE_TARGET, "op": "Finish"}], "FINISH", 760, 380, 260, 100, active=False),
        # Leaving a drive before its end pays nothing.
        menu_button("Menu", [{"target": "MenuReturn:CarsMenuReturn", "op": "Return"}], "MENU", 760, 250, 260, 90),
        car_controls_ui(canvas_path="Canvas/Hud"),
    ]
    return [
        {"name": "Hud", "components": [rect(0, 0, 1920, 1080)], "children": hud},
        decoration("Flash", 0, 0, 1920, 1080, active=False, color=[1, 1, 1, 0.6]),
        decoration("Fade", 0, 0, 1920, 1080, active=False, color=[0, 0, 0, 0.0]),
        panel("Complete", [
            text("Title", "DRIVE COMPLETE", 0, 250, 1200, 140, 80, extra=[gradient()]),
            text("Reward", "", 0, 60, 800, 70, 48),
            menu_button("Continue", [{"target": "MenuReturn:CarsMenuReturn", "op": "Return"}], "CONTINUE",
                        0, -160, 420, 120)], extra=[slide_in()]),
        panel("Fail", [
            text("Title", "DRIVE FAILED", 0, 250, 1200, 140, 80),
            text("Why", "", 0, 100, 1200, 80, 44),
            menu_button("Retry", [{"target": DRIVE_TARGET, "op": "Retry"}], "RETRY", 0, -60, 420, 110),
            menu_button("Menu", [{"target": "MenuReturn:CarsMenuReturn", "op": "Return"}], "MENU", 0, -200, 420, 110)],
              extra=[slide_in()]),
    ]


def drive_scene():
    world, looks_, _ = city_world()
    free = drive_course("Free", (mode_two_course(0)[0], (0, 1), []), False)
    checkpoint = [drive_course(f"Checkpoint{n}", drive_checkpoint_course(n), False) for n in range(DRIVE_COURSES)]
    radar = [drive_course(f"Radar{n}", drive_radar_course(n), True) for n in range(DRIVE_COURSES)]
    cars = [drive_car(k) for k in range(3)]
    fields = {"class": "DriveScene", "ClassicMenu": build_index(CLASSIC_MENU),
              "Cars": [f"Car{k}:CarController" for k in range(3)],
              "ChaseCameras": [f"ChaseCamera{k}:Camera" for k in range(3)],
              "CarPlates": [f"Car{k}/BackPlateText:WorldText" for k in range(3)],
              "Intro": "IntroCam:StartLerpCameraMove",
              "FlyFrom": "IntroStart", "FlyTo": "IntroEnd",
              "FreeRoam": "Courses/Free",
              "CheckpointCourses": [f"Courses/Checkpoint{n}" for n in range(DRIVE_COURSES)],
              "RadarCourses": [f"Courses/Radar{n}" for n in range(DRIVE_COURSES)],
              "TimeLimits": [mode_two_time_limit(2 * n) + 10 for n in range(DRIVE_COURSES)],
              "CheckpointRewards": DRIVE_CHECKPOINT_REWARDS, "RadarRewards": DRIVE_RADAR_REWARDS,
              "SpeedLimitKmh": SPEED_LIMIT_KMH, "Fine": SPEED_FINE,
              "ModeText": "Canvas/Hud/Mode:Text", "TimerText": "Canvas/Hud/Timer:Text",
              "GoalText": "Canvas/Hud/Goal:Text", "SpeedText": "Canvas/Hud/Speed:Text",
              "FineText": "Canvas/Hud/Fine:Text", "PlateText": "Canvas/Hud/Plate/Text:Text",
              "FinishButton": "Canvas/Hud/Finish", "Flash": "Canvas/Flash",
              "CompletePanel": "Canvas/Complete", "RewardText": "Canvas/Complete/Reward:Text",
              "FailPanel": "Canvas/Fail", "FailText": "Canvas/Fail/Why:Text"}
    intro = {"name": "IntroCam", "position": [0, 40, -80], "components": [
        {"class": "Camera", "fieldOfView": 60, "nearClipPlane": 0.1, "farClipPlane": 500,
         "backgroundColor": LEVEL_SKY, "depth": 5},
        {"class": "StartLerpCameraMove", "repeatable": True, "speed": 1, "duration": 3,
         "FadeImage": "Canvas/Fade", "Controls": "Canvas/Hud"}]}
    return {"objects": [
        {"name": "Drive", "components": [fields]},  # first: it picks the car and the course before the fly-in wakes
        cars_menu_return(),
        clicky({"name": "Canvas", "components": [{"class": "Canvas"}], "children": drive_canvas()}),
        {"name": "World", "children": world},
        {"name": "Marks", "children": looks_},
        {"name": "Courses", "children": [free] + checkpoint + radar},
        {"name": "IntroStart", "tag": "StartCamPos1", "position": [0, 45, -60], "rotation": [35, 0, 0]},
        {"name": "IntroEnd", "tag": "StartCamPos2", "position": [0, 12, -20], "rotation": [20, 0, 0]},
        *[o for pair in cars for o in pair],
        intro,
        {"name": "Sun", "rotation": [50, -30, 0], "components": [
            {"class": "Light", "type": "Directional", "color": [1.0, 0.96, 0.88, 1], "intensity": 1}]},
        {"name": "Button_Sound", "components": [{"class": "AudioSource", "clip": "click", "playOnAwake": False}]},
    ]}


def truck_test_scene():
    """The truck test menu: three trucks on the turntable, a level panel whose buttons go to the
    level select at once."""
    tt = "TruckMenu:ManuTest"
    trucks = [car_on_stand(f"Truck{k + 1}", k, active=k == 0, parent_path="Trucks")
              for k in range(3)]
    canvas = [
        screen("MainPenal", [
            text("Title", "TRUCK TEST", 0, 420, 1000, 140, 96, extra=[gradient()]),
            menu_button("Next", [{"target": tt, "op": "nextTruck"}], "NEXT TRUCK", 0, -250, 420, 110),
            menu_button("Play", [{"target": tt, "op": "Play"}], "PLAY", 0, -390, 420, 110),
            menu_button("Back", [{"target": "MenuReturn:CarsMenuReturn", "op": "Return"}], "BACK", -760, -400, 260, 100),
        ], active=True),
        screen("LevelPenal", [
            text("Heading", "CHOOSE A LEVEL", 0, 380, 1200, 100, 64, extra=[gradient()]),
            *[menu_button(f"Level{k}", [{"target": tt, "op": "SelectLevel", "arg": k}], str(k + 1),
                          -560 + 280 * k, 0, 220, 160) for k in range(VEHICLE_LEVELS)],
        ], dim=0.3),
        screen("Loading", [text("Text", "LOADING", 0, 0, 800, 120, 64, color=[1, 1, 1, 1])], dim=0.8),
    ]
    return {"objects": [
        {"name": "TruckMenu", "components": [{"class": "ManuTest", "Truck1": "Trucks/Truck1", "Truck2": "Trucks/Truck2",
                                               "truck3": "Trucks/Truck3", "MainPenal": "Canvas/MainPenal",
                                               "LevelPenal": "Canvas/LevelPenal", "Loading": "Canvas/Loading"}]},
        cars_menu_return(),
        clicky({"name": "Canvas", "components": [{"class": "Canvas"}], "children": canvas}),
        {"name": "MenuCamera", "tag": "MainCamera", "position": [0, 1.8, -7.5], "rotation": [8, 0, 0], "components": [
            {"class": "Camera", "fieldOfView": 50, "nearClipPlane": 0.1, "farClipPlane": 200,
             "backgroundColor": MENU_SKY}]},
        {"name": "Stand", "children": turntable()},
        {"name": "Trucks", "children": trucks},
        {"name": "Button_Sound", "components": [{"class": "AudioSource", "clip": "click", "playOnAwake": False}]},
    ]}


def drive_outputs():
    return {os.path.join(ROOT, DRIVE_SCENE + ".json"): json_text(drive_scene()),
            os.path.join(ROOT, TRUCK_TEST_SCENE + ".json"): json_text(truck_test_scene())}


def json_text(doc, indent=1):
    """A JSON file's text, marked at its top with the tool that wrote it."""
    return json.dumps({"generated_by": GENERATOR, **doc}, indent=indent) + "\n"


def outputs():
    """Every file the generator writes: {path: text}."""
    out = {}
    for name, m in VANTAGE.items():
        plan_climbs(ENVS[name], m)
    for name, env in ENVS.items():
        out[os.path.join(ROOT, name + ".json")] = json_text(env.scene())
    out[os.path.join(ROOT, "GameScene.json")] = json_text(game_scene())
    out[os.path.join(ROOT, "Splash.json")] = json_text(startup_scene())
    out[os.path.join(ROOT, "Main_Menu.json")] = json_text(menu_scene())
    out[os.path.join(ROOT, "build.json")] = json_text({"scenes": build_order()}, indent=None)
    for name, doc in prefabs().items():
        out[os.path.join(ROOT, "prefabs", name + ".json")] = json_text(doc)
    out[os.path.join(ROOT, "assets.json")] = json_text(assets())
    out.update(levels_outputs())
    for m in range(20):
        out[os.path.join(TESTS, f"mission_{m:02d}.drive")] = replay_script(m)
    for name in VANTAGE:
        out[os.path.join(TESTS, f"climbs_{name}.drive")] = climb_script(name)
    out[os.path.join(TESTS, "barrel_squad.drive")] = squad_script()
    out.update(garage_outputs())
    out.update(drive_outputs())
    return out


def stale(files):
    """A line for each file whose text on disk is not what the generator writes."""
    differ = []
    for path, text in files.items():
        try:
            with open(path, encoding="utf-8", newline="") as f:
                if f.read() == text:
                    continue
                why = f"differs from what {GENERATOR} writes"
        except OSError:
            why = f"is missing ({GENERATOR} writes it)"
        differ.append(f"{os.path.relpath(path, REPO)}: {why}")
    return differ


def main(args):
    if args not in ([], ["--check"]):
        print("usage: python3 tools/scenegen.py [--check]", file=sys.stderr)
        return 2
    files = outputs()
    if args == ["--check"]:
        differ = stale(files)
        for line in differ:
            print(line, file=sys.stderr)
        if differ:
            print(f"run python3 {GENERATOR} and commit its output (edit the generator, not the files)",
                  file=sys.stderr)
            return 1
        return 0
    for path, text in files.items():
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
