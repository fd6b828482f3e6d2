"""Draws docs/frame.svg, the sketch of the frame: python3 utils/draw_frame.py.

The torus seen obliquely (an orthographic view from above), its axes, the
angle theta, and one section circle with its centre C, the centre line's
tangent t, n = V x t and the two points C - r n/|n| and C + r n/|n|. The
construction is the calculator's; only the labels are placed by hand.
"""

import math
import sys

R, r = 3.0, 1.1  # a bull-nose cutter's proportions, for a readable sketch
THETA = math.radians(30)
V = (1.0, 0.0, 0.3)  # the feed of the sketch: mostly along X, a little down
SCALE = 56.0
WIDTH, HEIGHT = 760, 560
CALLOUT = 540  # where the callouts begin
ORIGIN = (300.0, 250.0)

# The view: from azimuth -20 degrees and 28 degrees above the XY plane.
AZIMUTH, ELEVATION = math.radians(-20), math.radians(28)
RIGHT = (-math.sin(AZIMUTH), math.cos(AZIMUTH), 0.0)
UP = (
    -math.sin(ELEVATION) * math.cos(AZIMUTH),
    -math.sin(ELEVATION) * math.sin(AZIMUTH),
    math.cos(ELEVATION),
)


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def add(a, b, s=1.0):
    return tuple(x + s * y for x, y in zip(a, b))


def cross(a, b):
    return (
        a[1] * b[2] - a[2] * b[1],
        a[2] * b[0] - a[0] * b[2],
        a[0] * b[1] - a[1] * b[0],
    )


def unit(a):
    length = math.sqrt(dot(a, a))
    return tuple(x / length for x in a)


def screen(p):
    return (ORIGIN[0] + SCALE * dot(p, RIGHT), ORIGIN[1] - SCALE * dot(p, UP))


def polyline(points, closed=False):
    text = " ".join(f"{x:.1f},{y:.1f}" for x, y in map(screen, points))
    return f'points="{text}"', "polygon" if closed else "polyline"


def curve(points, style, closed=False):
    attributes, tag = polyline(points, closed)
    return f'<{tag} {attributes} fill="none" {style}/>'


def circle_points(centre, a, b, radius, count=96, start=0.0, end=2 * math.pi):
    """Points of centre + radius (cos s a + sin s b) for s in [start, end]."""
    return [
        add(add(centre, a, radius * math.cos(s)), b, radius * math.sin(s))
        for s in (start + (end - start) * k / count for k in range(count + 1))
    ]


def arrow(tail, head, colour, width=2.0):
    """A line with a filled head, in screen terms so every viewer draws it."""
    (x0, y0), (x1, y1) = screen(tail), screen(head)
    length = math.hypot(x1 - x0, y1 - y0)
    ux, uy = (x1 - x0) / length, (y1 - y0) / length
    bx, by = x1 - 11 * ux, y1 - 11 * uy
    left = (bx - 4.5 * uy, by + 4.5 * ux)
    right = (bx + 4.5 * uy, by - 4.5 * ux)
    return (
        f'<line x1="{x0:.1f}" y1="{y0:.1f}" x2="{bx:.1f}" y2="{by:.1f}" '
        f'stroke="{colour}" stroke-width="{width}"/>'
        f'<polygon points="{x1:.1f},{y1:.1f} {left[0]:.1f},{left[1]:.1f} '
        f'{right[0]:.1f},{right[1]:.1f}" fill="{colour}"/>'
    )


def label(p, text, dx=0, dy=0, colour="#000", anchor="start", size=15):
    x, y = screen(p)
    return (
        f'<text x="{x + dx:.1f}" y="{y + dy:.1f}" fill="{colour}" '
        f'font-size="{size}" text-anchor="{anchor}">{text}</text>'
    )


def dot_at(p, colour):
    x, y = screen(p)
    return f'<circle cx="{x:.1f}" cy="{y:.1f}" r="4" fill="{colour}"/>'


def italic(text):
    return f'<tspan font-style="italic">{text}</tspan>'


def main():
    out = []
    X, Y, Z, zero = (1, 0, 0), (0, 1, 0), (0, 0, 1), (0, 0, 0)
    grey, dark = 'stroke="#c9ced6" stroke-width="1"', "#39424e"
    # The torus as a wire frame: sections every 15 degrees, and four
    # parallels (outer, inner, top and bottom).
    for k in range(24):
        a = 2 * math.pi * k / 24
        radial, centre = (math.cos(a), math.sin(a), 0), (R * math.cos(a),
                                                         R * math.sin(a), 0)
        out.append(curve(circle_points(centre, radial, Z, r), grey))
    for radius, z in ((R + r, 0), (R - r, 0), (R, r), (R, -r)):
        out.append(curve(circle_points((0, 0, z), X, Y, radius), grey))
    # Its outline seen from the view: the silhouette along the view
    # direction, by the same construction as the calculator's.
    view = cross(RIGHT, UP)
    for sign in (-1, 1):
        points = []
        for k in range(361):
            a = math.radians(k)
            t = (-math.sin(a), math.cos(a), 0)
            n = unit(cross(view, t))
            points.append(add((R * math.cos(a), R * math.sin(a), 0), n,
                              sign * r))
        out.append(curve(points, f'stroke="{dark}" stroke-width="1.6"'))
    # The tube's centre circle, in z = 0.
    out.append(curve(circle_points(zero, X, Y, R), 'stroke="#8a6d00" '
                     'stroke-width="1.4" stroke-dasharray="6 4"'))
    far = (R * math.cos(AZIMUTH + math.pi), R * math.sin(AZIMUTH + math.pi), 0)
    out.append(label(far, "centre circle, " + italic("z") + " = 0", dy=-8,
                     colour="#8a6d00", anchor="middle", size=14))

    # The axes.
    for axis, length, name, dx, dy in ((X, 5.0, "X", -4, 20),
                                       (Y, 5.3, "Y", 8, 6),
                                       (Z, 3.0, "Z (tool axis)", 8, 4)):
        out.append(arrow(zero, tuple(length * c for c in axis), "#000", 1.6))
        out.append(label(tuple(length * c for c in axis), name, dx, dy))

    # The angle: from the X axis toward Y, in z = 0; the section's centre.
    radial = (math.cos(THETA), math.sin(THETA), 0)
    C = tuple(R * c for c in radial)
    out.append(curve([zero, C], 'stroke="#8a6d00" stroke-width="1.4"'))
    out.append(curve(circle_points(zero, X, Y, 1.3, 32, 0, THETA),
                     'stroke="#000" stroke-width="1.4"'))
    out.append(label(circle_points(zero, X, Y, 1.3, 2, 0, THETA)[1], "θ",
                     dx=4, dy=14, size=17))
    out.append(label(add(zero, C, 0.5), italic("R"), dx=-2, dy=-8,
                     colour="#8a6d00"))

    # The section circle at theta, and its two points for the feed V.
    blue, red, green, purple = "#1f5fbf", "#c0392b", "#1e8449", "#6c3483"
    out.append(curve(circle_points(C, radial, Z, r), f'stroke="{blue}" '
                     'stroke-width="2.6"'))
    t = (-math.sin(THETA), math.cos(THETA), 0)
    n = unit(cross(V, t))
    P, Q = add(C, n, -r), add(C, n, r)
    out.append(curve([C, P], f'stroke="{red}" stroke-width="1.4" '
                     'stroke-dasharray="4 3"'))
    out.append(label(add(C, n, -0.5 * r), italic("r"), dx=6, dy=2,
                     colour=red))
    out.append(arrow(C, add(C, t, 1.2), blue))
    out.append(label(add(C, t, 1.2), italic("t"), dx=4, dy=16, colour=blue,
                     size=17))
    out.append(arrow(C, Q, green))
    out.append(label(add(C, n, 0.55), italic("n"), dx=-16, dy=0,
                     colour=green, size=17))
    out.append(arrow(P, add(P, unit(V), 2.6), purple))
    out.append(label(add(P, unit(V), 2.6), italic("V") + " (feed)", dx=8,
                     dy=4, colour=purple))
    # The height is the Y of the point: its distance from the XZ plane.
    foot = (P[0], 0.0, P[2])
    out.append(curve([foot, P], 'stroke="#000" stroke-width="1.2" '
                     'stroke-dasharray="2 3"'))
    middle = add(foot, add(P, foot, -1), 0.5)
    out.append(label(middle, italic("Y"), dx=0, dy=-6, size=14))
    out.append(dot_at(C, blue))
    out.append(label(C, italic("C"), dx=-6, dy=20, colour=blue, size=17,
                     anchor="end"))
    # The two points, named in callouts in the free space on the right.
    for point, colour, y, lines in (
        (Q, green, 70, [italic("P′") + " = " + italic("C") + " + "
                        + italic("r") + " " + italic("n") + "/|"
                        + italic("n") + "|", "the opposite point"]),
        (P, red, 425, [italic("P") + " = " + italic("C") + " − "
                       + italic("r") + " " + italic("n") + "/|"
                       + italic("n") + "|",
                       "the window’s silhouette point;",
                       "its " + italic("Y") + " is the height"]),
    ):
        x0, y0 = screen(point)
        out.append(f'<line x1="{x0:.1f}" y1="{y0:.1f}" x2="{CALLOUT - 6}" '
                   f'y2="{y - 5}" stroke="{colour}" stroke-width="0.8"/>')
        for k, text in enumerate(lines):
            out.append(f'<text x="{CALLOUT}" y="{y + 19 * k}" '
                       f'font-size="{15 if k == 0 else 14}" '
                       f'fill="{colour}">{text}</text>')
        out.append(dot_at(point, colour))

    legend = [
        "The tube's centre circle has radius " + italic("R") + " in "
        + italic("z")
        + " = 0; θ runs from X toward Y; the section circle at θ,",
        "of radius " + italic("r") + " and centre " + italic("C")
        + ", lies in the plane of Z and the radius at θ; " + italic("t")
        + " is the centre circle's tangent.",
        italic("n") + " = " + italic("V") + " × " + italic("t")
        + ": at both points the torus's normal is perpendicular to the feed.",
    ]
    for k, text in enumerate(legend):
        out.append(f'<text x="16" y="{HEIGHT - 62 + 20 * k}" font-size="14" '
                   f'fill="#000">{text}</text>')

    sys.stdout.write(
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" '
        f'height="{HEIGHT}" viewBox="0 0 {WIDTH} {HEIGHT}" '
        'font-family="DejaVu Sans, Arial, sans-serif">\n'
        '<title>The frame of the torus</title>\n'
        f'<rect width="{WIDTH}" height="{HEIGHT}" fill="#fff"/>\n'
        + "\n".join(out) + "\n</svg>\n"
    )


if __name__ == "__main__":
    main()
