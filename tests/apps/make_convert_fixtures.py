#!/usr/bin/env python3
"""Writes the expected values of the `vrkgeo convert` tests with PROJ's cs2cs (Debian
proj-bin), an independent implementation. Run once and check the output in; the tests
need no tools:

    /usr/bin/python3 tests/apps/make_convert_fixtures.py

Each file under tests/data/apps/convert/ holds the tool's options on its first line
("# options: ..."), the cs2cs command as comments, then one case a line:
INPUT<TAB>EXPECTED, both as the tool reads and writes them.
"""

import csv
import pathlib
import subprocess

HERE = pathlib.Path(__file__).resolve().parent
OUT = HERE.parent / "data" / "apps" / "convert"
ROOT = HERE.parent.parent
WGS84 = ["+a=6378137", "+b=6356752.314245"]


def cs2cs(args, lines):
    res = subprocess.run(["cs2cs", *args], input="\n".join(lines) + "\n", capture_output=True,
                         text=True, check=True).stdout.strip().split("\n")
    assert len(res) == len(lines), (args, res)
    return [r.split() for r in res]


def utm_zone(lat, lon):
    """The UTM zone with the Norway and Svalbard exceptions (standard rule)."""
    zone = int((lon + 180) // 6) + 1
    if 56 <= lat < 64 and 3 <= lon < 12:
        zone = 32
    if lat >= 72 and 0 <= lon < 42:
        zone = 31 if lon < 9 else 33 if lon < 21 else 35 if lon < 33 else 37
    return zone


def write(name, options, commands, cases):
    text = "# options: " + " ".join(options) + "\n"
    text += "".join("# " + c + "\n" for c in commands)
    text += "".join(i + "\t" + e + "\n" for i, e in cases)
    (OUT / name).write_text(text)


def datum_row(number):
    with open(ROOT / "geobasics" / "data" / "datums.csv") as f:
        for row in csv.DictReader(f):
            if int(row["row"]) == number:
                return row
    raise KeyError(number)


AXES = {"gelWGS84": WGS84, "gelAiry30": ["+a=6377563.396", "+b=6356256.91"],
        "gelBess41": ["+a=6377397.155", "+b=6356078.96284"]}


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    utm_points = [(47.5, 8.25), (-33.9, 18.4), (60.0, 5.0), (78.0, 40.0), (40.7, -74.0),
                  (-79.9, -179.5), (83.9, 0.5), (35.6, 139.7), (-45.0, 170.0), (10.0, 179.9),
                  (51.5, -0.12), (47.0, 5.99), (-12.345678, -77.0), (0.5, 3.0)]
    cases, inverse, cmds = [], [], []
    for lat, lon in utm_points:
        zone = utm_zone(lat, lon)
        south = lat < 0
        args = ["-f", "%.4f", "+proj=longlat", *WGS84, "+to", "+proj=utm", "+zone=%d" % zone,
                *(["+south"] if south else []), *WGS84]
        cmds.append("echo '%r %r' | cs2cs %s" % (lon, lat, " ".join(args)))
        e, n = cs2cs(args, ["%r %r" % (lon, lat)])[0][:2]
        grid = "%d%s %s %s" % (zone, "s" if south else "n", e, n)
        cases.append(("%r %r" % (lat, lon), grid))
        inv = ["-I", "-f", "%.10f", *args[2:]]
        glon, glat = cs2cs(inv, ["%s %s" % (e, n)])[0][:2]
        inverse.append((grid, "%s %s" % (glat, glon)))
    write("geo_utm.txt", ["--out", "utm", "--precision", "3"], cmds, cases)
    write("utm_geo.txt", ["--in", "utm", "--out", "geo", "--precision", "4"],
          ["inverse: cs2cs -I of each grid position, zone as above"], inverse)

    ups_points = [(85.0, 10.0), (-85.0, -45.0), (89.9, 135.0), (-80.5, 100.0), (87.25, -170.5)]
    cases, cmds = [], []
    for lat, lon in ups_points:
        args = ["-f", "%.4f", "+proj=longlat", *WGS84, "+to", "+proj=ups",
                *(["+south"] if lat < 0 else []), *WGS84]
        cmds.append("echo '%r %r' | cs2cs %s" % (lon, lat, " ".join(args)))
        x, y = cs2cs(args, ["%r %r" % (lon, lat)])[0][:2]
        cases.append(("%r %r" % (lat, lon), "%s %s %s" % ("s" if lat < 0 else "n", x, y)))
    write("ups.txt", ["--out", "ups", "--precision", "3"], cmds, cases)

    geo_points = [(0.0, 0.0, 0.0), (47.5, 8.25, 500.0), (-33.9, 151.2, -20.0), (89.0, -120.0, 1000.0),
                  (10.0, 170.0, 0.0)]
    cases, cmds = [], []
    args = ["-f", "%.4f", "+proj=longlat", *WGS84, "+to", "+proj=geocent", *WGS84]
    cmds.append("echo 'lon lat h' | cs2cs " + " ".join(args))
    res = cs2cs(args, ["%r %r %r" % (lon, lat, h) for lat, lon, h in geo_points])
    for (lat, lon, h), (x, y, z) in zip(geo_points, res):
        cases.append(("%r %r %r" % (lat, lon, h), "%s %s %s" % (x, y, z)))
    write("geocentric.txt", ["--out", "xyz", "--precision", "3"], cmds, cases)

    for number, name, points in [(183, "datum_osgb.txt", [(51.5, -0.12, 0.0), (57.15, -2.1, 100.0), (50.1, -5.5, 0.0)]),
                                 (13, "datum_amersfoort.txt", [(52.0, 5.0, 0.0), (53.2, 6.5, 50.0)])]:
        row = datum_row(number)
        towgs84 = ",".join(row[k] for k in ("tX", "tY", "tZ", "rX", "rY", "rZ", "s"))
        src = ["+proj=longlat", *AXES[row["ellipsoid"]], "+towgs84=" + towgs84]
        dst = ["+proj=longlat", *WGS84, "+towgs84=0,0,0,0,0,0,0"]
        args = ["--3d", "-f", "%.10f", *src, "+to", *dst]
        res = cs2cs(args, ["%r %r %r" % (lon, lat, h) for lat, lon, h in points])
        cases = [("%r %r %r" % (lat, lon, h), "%s %s %s" % (r[1], r[0], r[2])) for (lat, lon, h), r in zip(points, res)]
        write(name, ["--in", "geo", "--out", "geo", "--from", str(number), "--to", "269", "--precision", "4"],
              ["echo 'lon lat h' | cs2cs " + " ".join(args)], cases)


if __name__ == "__main__":
    main()
