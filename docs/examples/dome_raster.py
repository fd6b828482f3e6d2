"""Writes the README's finishing example: a dome as a binary STL, and the
zig-zag raster a ball end mill finishes it with as APT CL source.

The dome is z = 4 - ((x - 15)^2 + (y - 10)^2) / 100 over x in [0, 30] and
y in [0, 20], in triangles 1 mm on a side. The cutter is a ball end of
diameter 6; its tip stands where the ball touches the dome, r along the
dome's normal from the contact, less r down the axis. Passes along x, 1 mm
apart, points every 0.5 mm::

    python3 docs/examples/dome_raster.py docs/examples
"""

import math
import os
import struct
import sys

RADIUS = 3.0
STEPOVER = 1.0
STEP = 0.5


def height(x, y):
    return 4 - ((x - 15) ** 2 + (y - 10) ** 2) / 100


def normal(x, y):
    gx, gy = -(x - 15) / 50, -(y - 10) / 50
    length = math.sqrt(gx * gx + gy * gy + 1)
    return -gx / length, -gy / length, 1 / length


def write_design(path):
    triangles = []
    for j in range(20):
        for i in range(30):
            corners = [(i + di, j + dj, height(i + di, j + dj))
                       for di, dj in ((0, 0), (1, 0), (1, 1), (0, 1))]
            triangles.append((corners[0], corners[1], corners[2]))
            triangles.append((corners[0], corners[2], corners[3]))
    with open(path, "wb") as f:
        f.write(b"a dome, z = 4 - ((x - 15)^2 + (y - 10)^2) / 100".ljust(80))
        f.write(struct.pack("<I", len(triangles)))
        for t in triangles:
            f.write(struct.pack("<3f", 0, 0, 1))
            for p in t:
                f.write(struct.pack("<3f", *p))
            f.write(b"\0\0")


def write_path(path):
    lines = ["PARTNO DOME FINISHING",
             "$$ A ball end mill, D 6, in a zig-zag raster over the dome.",
             "CUTTER/6, 3", "FROM/0, 0, 20", "RAPID", "GOTO/-4, 0, 10"]
    passes = int(round(20 / STEPOVER)) + 1
    for k in range(passes):
        y = k * STEPOVER
        xs = [STEP * n for n in range(int(round(30 / STEP)) + 1)]
        if k % 2:
            xs.reverse()
        for x in xs:
            nx, ny, nz = normal(x, y)
            tip = (x + RADIUS * nx, y + RADIUS * ny,
                   height(x, y) + RADIUS * nz - RADIUS)
            lines.append("GOTO/%.4f, %.4f, %.4f" % tip)
    lines += ["RAPID", "GOTO/30, 20, 20", "FINI"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    write_design(os.path.join(folder, "dome.stl"))
    write_path(os.path.join(folder, "dome_raster.cl"))


if __name__ == "__main__":
    main()
