#!/usr/bin/python3
"""Makes the expected values of the calibration tests.

Run with Debian's python3 (numpy) and the command-line tools of geographiclib-tools
(GeoConvert) and proj-bin (cs2cs):

    /usr/bin/python3 tests/geomap/make_cal_fixtures.py [models] [grid]

"models" (GeoConvert and cs2cs) writes the first two files, "grid" (cs2cs only) the
third; without arguments all are written.

Writes tests/data/geomap/cal_svd_cases.txt, tests/data/geomap/cal_models.txt and
tests/data/geomap/cal_grid.txt.
Every line is a keyword followed by numbers; lines starting with # are comments.
"""
import math
import os
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "geomap")


def fmt(v):
    return repr(float(v))


def run(cmd, lines):
    res = subprocess.run(cmd, input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    return [ln.split() for ln in res.stdout.strip().splitlines()]


# ---------------------------------------------------------------- SVD and least squares

def svd_cases():
    cases = []
    # well-conditioned: eight points, three coefficients (first-order pixel design)
    xs = [12, 250, 498, 731, 60, 402, 905, 640]
    ys = [33, 480, 95, 310, 702, 611, 150, 845]
    A = np.array([[1.0, x, y] for x, y in zip(xs, ys)])
    yv = np.array([47.0 + 0.0021 * x - 0.0013 * y + 0.0003 * ((7 * i) % 5 - 2) for i, (x, y) in enumerate(zip(xs, ys))])
    cases.append(("wellcond3", A, yv))
    # well-conditioned, six coefficients (second-order pixel design)
    A6 = np.array([[1.0, x, y, x * x, x * y, y * y] for x, y in zip(xs, ys)])
    y6 = np.array([10.0 + 0.001 * x + 0.002 * y + 1e-7 * x * y + 0.01 * ((3 * i) % 4) for i, (x, y) in enumerate(zip(xs, ys))])
    cases.append(("wellcond6", A6, y6))
    # rank-deficient: three points on one image row
    Ar = np.array([[1.0, 100.0, 50.0], [1.0, 300.0, 50.0], [1.0, 700.0, 50.0]])
    yr = np.array([48.0, 48.5, 49.5])
    cases.append(("onerow", Ar, yr))
    # under-determined: one point, three coefficients
    cases.append(("onepoint", np.array([[1.0, 120.0, 80.0]]), np.array([47.25])))
    # under-determined: five points, six coefficients
    x5 = [10, 400, 800, 220, 610]
    y5 = [20, 90, 300, 500, 640]
    A5 = np.array([[1.0, x, y, x * x, x * y, y * y] for x, y in zip(x5, y5)])
    y5v = np.array([46.0, 46.4, 46.9, 45.7, 45.9])
    cases.append(("fivepoints6", A5, y5v))
    lines = ["# SVD cases: A (rows), y, singular values sorted descending and padded with",
             "# zeros to n, numpy.linalg.lstsq(A, y, rcond=1e-14) minimum-norm solution."]
    for name, A, y in cases:
        m, n = A.shape
        s = np.linalg.svd(A, compute_uv=False)
        s = np.concatenate([np.sort(s)[::-1], np.zeros(n - len(s))])
        x = np.linalg.lstsq(A, y, rcond=1e-14)[0]
        lines.append(f"case {name} {m} {n}")
        for row in A:
            lines.append("A " + " ".join(fmt(v) for v in row))
        lines.append("y " + " ".join(fmt(v) for v in y))
        lines.append("s " + " ".join(fmt(v) for v in s))
        lines.append("x " + " ".join(fmt(v) for v in x))
    return lines


# ---------------------------------------------------------------- models end to end

def lstsq(A, y):
    return np.linalg.lstsq(np.array(A), np.array(y), rcond=1e-14)[0]


def polynomial_section(name, order):
    """Noisy points; expected conversions are the lstsq fit's predictions."""
    pts = []
    for i, (x, y) in enumerate([(15, 22), (480, 40), (950, 31), (20, 505), (470, 470), (930, 520),
                                (40, 980), (510, 960), (990, 990), (260, 240), (720, 760)]):
        noise = 0.0004 * ((i * 7) % 5 - 2)
        lat = 52.0 - 0.004 * y + 2e-7 * x * y + noise
        lon = 8.0 + 0.006 * x - 1e-7 * x * x + noise
        pts.append((lat, lon, x, y))
    if order == 1:
        pix = lambda x, y: [1.0, x, y]
        geo = lambda la, lo: [1.0, la, lo]
    else:
        pix = lambda x, y: [1.0, x, y, x * x, x * y, y * y]
        geo = lambda la, lo: [1.0, la, lo, la * la, la * lo, lo * lo]
    c_lat = lstsq([pix(p[2], p[3]) for p in pts], [p[0] for p in pts])
    c_lon = lstsq([pix(p[2], p[3]) for p in pts], [p[1] for p in pts])
    c_x = lstsq([geo(p[0], p[1]) for p in pts], [p[2] for p in pts])
    c_y = lstsq([geo(p[0], p[1]) for p in pts], [p[3] for p in pts])
    out = [f"# {name}: points (lat long x y), then pixel -> lat long and position -> pixel",
           "# (unrounded) predicted by numpy.linalg.lstsq fits of the same design matrices."]
    for p in pts:
        out.append(f"{name}_point " + " ".join(fmt(v) for v in p))
    for x, y in [(100, 100), (333, 777), (800, 200), (1500, -300)]:
        out.append(f"{name}_pix2geo {x} {y} {fmt(np.dot(pix(x, y), c_lat))} {fmt(np.dot(pix(x, y), c_lon))}")
    for la, lo in [(51.5, 9.0), (49.0, 11.5), (50.2, 10.1)]:
        fx, fy = np.dot(geo(la, lo), c_x), np.dot(geo(la, lo), c_y)
        out.append(f"{name}_geo2pix {fmt(la)} {fmt(lo)} {fmt(fx)} {fmt(fy)}")
    return out


def miller_section():
    # Miller cylindrical: X = 1000 + 2000 * lambda, Y = 3000 - 2000 * 1.25 ln tan(pi/4 + 0.4 phi).
    def geo(x, y):
        ym = (3000.0 - y) / 2000.0
        phi = (math.atan(math.exp(0.8 * ym)) - math.pi / 4) / 0.4
        return math.degrees(phi), math.degrees((x - 1000.0) / 2000.0)
    out = ["# Miller cylindrical: X = 1000 + 2000*lambda, Y = 3000 - 2500*ln(tan(pi/4 + 0.4*phi))"]
    for x, y in [(100, 900), (1800, 950), (300, 2600), (1900, 2500), (1000, 1700)]:
        la, lo = geo(x, y)
        out.append(f"miller_point {fmt(la)} {fmt(lo)} {x} {y}")
    for x, y in [(500, 1200), (1500, 2100), (4000, -500)]:
        la, lo = geo(x, y)
        out.append(f"miller_check {x} {y} {fmt(la)} {fmt(lo)}")
    return out


def eqconic_section():
    # A conic on which latitude is linear in the distance from the apex and longitude in
    # the angle: the model is exact. Apex (1200, -8000).
    x0, y0 = 1200, -8000
    def geo(x, y):
        r = math.hypot(x - x0, y - y0)
        th = math.atan((x - x0) / (y - y0))
        return 58.0 - 0.001 * r, 10.0 + math.degrees(th) / 0.7
    out = ["# Equidistant conic, apex (1200, -8000): lat = 58 - 0.001 r, long = 10 + deg(theta) / 0.7"]
    for x, y in [(50, 40), (1150, 10), (2300, 60), (80, 1500), (1250, 1450), (2350, 1520), (600, 800), (1800, 700)]:
        la, lo = geo(x, y)
        out.append(f"eqconic_point {fmt(la)} {fmt(lo)} {x} {y}")
    for x, y in [(700, 300), (2000, 1200), (1200, 900)]:
        la, lo = geo(x, y)
        out.append(f"eqconic_check {x} {y} {fmt(la)} {fmt(lo)}")
    return out


def lambert_section():
    # Lambert conformal conic from cs2cs, 1 km per pixel, pixel = (500 + x/1000, 500 - y/1000).
    proj = ["cs2cs", "+proj=longlat", "+ellps=WGS84", "+to", "+proj=lcc", "+lat_1=45", "+lat_2=55",
            "+lat_0=50", "+lon_0=10", "+ellps=WGS84", "-f", "%.6f"]
    inv = ["cs2cs", "+proj=lcc", "+lat_1=45", "+lat_2=55", "+lat_0=50", "+lon_0=10", "+ellps=WGS84",
           "+to", "+proj=longlat", "+ellps=WGS84", "-f", "%.12f"]
    pix = [(380, 390), (500, 385), (620, 392), (385, 500), (500, 500), (615, 505), (390, 610), (500, 615),
           (612, 608), (450, 450), (560, 560)]
    res = run(inv, [f"{(x - 500) * 1000.0} {(500 - y) * 1000.0}" for x, y in pix])
    out = ["# Lambert conformal conic (lat_1 45, lat_2 55, lat_0 50, lon_0 10, WGS84) by cs2cs,",
           "# 1 km per pixel: X = 500 + x / 1000, Y = 500 - y / 1000"]
    for (x, y), r in zip(pix, res):
        out.append(f"lambert_point {r[1]} {r[0]} {x} {y}")
    checks = [(49.6, 9.2), (50.4, 10.9), (50.0, 10.0)]
    res = run(proj, [f"{lo} {la}" for la, lo in checks])
    for (la, lo), r in zip(checks, res):
        out.append(f"lambert_check {fmt(la)} {fmt(lo)} {fmt(500 + float(r[0]) / 1000)} {fmt(500 - float(r[1]) / 1000)}")
    return out


def utm_section():
    # Zone 32 north, 10 m per pixel: E = 600000 + 10 X, N = 5300000 - 10 Y.
    e0, n0 = 600000.0, 5300000.0
    pix = [(0, 0), (2000, 0), (0, 2000), (2000, 2000), (1000, 1000), (300, 1700)]
    out = ["# UTM zone 32 north, 10 m per pixel: E = 600000 + 10 X, N = 5300000 - 10 Y;",
           "# positions by GeoConvert (geographiclib-tools)"]
    for x, y in pix:
        out.append(f"utm_point {fmt(n0 - 10 * y)} {fmt(e0 + 10 * x)} {x} {y}")
    checks = [(150, 250), (1900, 1200), (777, 1555)]
    res = run(["GeoConvert", "-g", "-p", "9"], [f"32n {e0 + 10 * x} {n0 - 10 * y}" for x, y in checks])
    for (x, y), r in zip(checks, res):
        out.append(f"utm_check {x} {y} {r[0]} {r[1]}")
    # A position in zone 33, projected into the map's zone 32.
    border = [(47.5, 12.5), (47.2, 12.1)]
    res = run(["GeoConvert", "-u", "-z", "32n", "-p", "4"], [f"{la} {lo}" for la, lo in border])
    for (la, lo), r in zip(border, res):
        x, y = (float(r[1]) - e0) / 10, (n0 - float(r[2])) / 10
        out.append(f"utm_border {fmt(la)} {fmt(lo)} {int(round(x))} {int(round(y))} {fmt(x)} {fmt(y)}")
    # A map of zone 32 north reaching south of the equator: E = 450000 + 10 X,
    # N = 60000 - 10 Y; cs2cs keeps the northern zone (negative northing).
    e1, n1 = 450000.0, 60000.0
    out.append("# equator map: E = 450000 + 10 X, N = 60000 - 10 Y")
    for x, y in [(0, 0), (2000, 0), (0, 2000), (2000, 2000), (1000, 1000)]:
        out.append(f"utmeq_point {fmt(n1 - 10 * y)} {fmt(e1 + 10 * x)} {x} {y}")
    south = [(-0.5, 9.0), (-0.1, 8.4)]
    res = run(["cs2cs", "+proj=longlat", "+datum=WGS84", "+to", "+proj=utm", "+zone=32", "+datum=WGS84",
               "-f", "%.4f"], [f"{lo} {la}" for la, lo in south])
    for (la, lo), r in zip(south, res):
        x, y = (float(r[0]) - e1) / 10, (n1 - float(r[1])) / 10
        out.append(f"utmeq_south {fmt(la)} {fmt(lo)} {int(round(x))} {int(round(y))} {fmt(x)} {fmt(y)}")
    return out


def grid_section():
    # A zone 32 north map reaching into zone 33: E = 707000 + 1000 X, N = 5401000 - 1000 Y,
    # 200 x 150 pixels. Corners (TCorners order) and, in the map's zone, the vertices of
    # the 13 degree meridian and of the 48 degree parallel east of 12 degrees.
    e0, n0, w, h = 707000.0, 5401000.0, 200, 150
    utm = ["+proj=utm", "+zone=32", "+ellps=WGS84"]
    inv = ["cs2cs"] + utm + ["+to", "+proj=longlat", "+ellps=WGS84", "-f", "%.12f"]
    fwd = ["cs2cs", "+proj=longlat", "+ellps=WGS84", "+to"] + utm + ["-f", "%.6f"]
    pix = [(0, 0), (0, h), (w, h), (w, 0)]
    res = run(inv, [f"{e0 + 1000.0 * x} {n0 - 1000.0 * y}" for x, y in pix])
    corners = [(float(r[1]), float(r[0])) for r in res]
    out = ["# zone 32 map into zone 33 (cs2cs): corner index lat long northing easting"]
    for c, ((x, y), (la, lo)) in enumerate(zip(pix, corners)):
        out.append(f"zone_corner {c} {fmt(la)} {fmt(lo)} {fmt(n0 - 1000.0 * y)} {fmt(e0 + 1000.0 * x)}")
    south = min(corners[1][0], corners[2][0])
    north = max(corners[0][0], corners[3][0])
    west = min(corners[0][1], corners[1][1])
    east = max(corners[3][1], corners[2][1])
    pts = []
    for i in range(11):
        pts.append((south + (north - south) * i / 10, 13.0, i < 10))
    for i in range(11):
        lo = west + (east - west) * i / 10
        if lo > 12.0:
            pts.append((48.0, lo, i < 10))
    res = run(fwd, [f"{lo!r} {la!r}" for la, lo, _ in pts])
    out.append("# vertices: lat long x y drawn(1 unless the polyline's last vertex), pixel rounded by hand")
    for (la, lo, drawn), r in zip(pts, res):
        x, y = (float(r[0]) - e0) / 1000.0, (n0 - float(r[1])) / 1000.0
        # A vertex too near a half pixel would test rounding noise, not the projection.
        if abs(x - math.floor(x) - 0.5) < 1e-3 or abs(y - math.floor(y) - 0.5) < 1e-3:
            continue
        out.append(f"zone_vertex {fmt(la)} {fmt(lo)} {int(round(x))} {int(round(y))} {int(drawn)}")
    return out


def main(which):
    if "models" in which:
        with open(os.path.join(OUT, "cal_svd_cases.txt"), "w") as f:
            f.write("\n".join(svd_cases()) + "\n")
        lines = ["# Calibration models end to end; made by tests/geomap/make_cal_fixtures.py"]
        lines += polynomial_section("equirect", 1)
        lines += polynomial_section("biquad", 2)
        lines += miller_section()
        lines += eqconic_section()
        lines += lambert_section()
        lines += utm_section()
        with open(os.path.join(OUT, "cal_models.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
    if "grid" in which:
        grid = ["# Graticule layer across a UTM zone border; made by tests/geomap/make_cal_fixtures.py"]
        grid += grid_section()
        with open(os.path.join(OUT, "cal_grid.txt"), "w") as f:
            f.write("\n".join(grid) + "\n")


if __name__ == "__main__":
    main(sys.argv[1:] or ["models", "grid"])
