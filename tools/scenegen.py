#!/usr/bin/env python3
"""Writes the game's generated scene data: the five environment scenes (a walkable city block
each), and the mission scene with its twenty missions. Run from the repository root:

    python3 tools/scenegen.py

The output is committed; the game never runs this. Layouts are deterministic."""

import json
import math
import os
import random

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenes")

# Layer numbers the scene data uses.
LAYER_DEFAULT = 0
LAYER_GROUND = 8
LAYER_BUILDING = 9


class Env:
    """One city block: streets on a square grid, buildings in the cells between them."""

    def __init__(self, name, seed, cell, street, half, height, style):
        self.name, self.cell, self.street, self.half = name, cell, street, half
        self.height, self.style = height, style
        self.rng = random.Random(seed)
        self.boxes = []  # (name, centre, size)
        self.open_cells = set()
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
            objs.append({"name": name, "layer": layer, "position": [round(v, 2) for v in c],
                         "components": [{"class": "BoxCollider", "size": [round(v, 2) for v in s]}]})
        return {"objects": [
            {"name": "Environment", "children": objs},
            {"name": "Sun", "rotation": [50, -30, 0]},
        ]}


ENVS = {
    "SandCity": Env("SandCity", 11, cell=24, street=9, half=72, height=(4, 9), style={"plaza": 0.15, "split": 1}),
    "Industrail": Env("Industrail", 22, cell=30, street=10, half=75, height=(8, 14), style={"plaza": 0.1, "split": 1}),
    "Mid_West": Env("Mid_West", 33, cell=20, street=10, half=70, height=(3, 6), style={"plaza": 0.2, "split": 2}),
    "ShipReck": Env("ShipReck", 44, cell=26, street=8, half=78, height=(5, 12), style={"plaza": 0.05, "split": 1}),
    "Brazil": Env("Brazil", 55, cell=18, street=7, half=72, height=(3, 12), style={"plaza": 0.1, "split": 2}),
}


def write(name, doc):
    path = os.path.join(ROOT, name + ".json")
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def main():
    for name, env in ENVS.items():
        write(name, env.scene())


if __name__ == "__main__":
    main()
