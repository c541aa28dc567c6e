#!/usr/bin/env python3
"""Writes tool_fixtures.h: expected values for the geodesy tests computed by independent
tools, GeographicLib's GeoConvert, TransverseMercatorProj and CartConvert (Debian
geographiclib-tools) and PROJ's cs2cs (Debian proj-bin). Run once and check the result
in; the tests do not need the tools:

    python3 tests/geobasics/make_fixtures.py

The exact command of each table is written above it in the output.
"""

import pathlib
import subprocess

OUTPUT = pathlib.Path(__file__).resolve().parent / "tool_fixtures.h"

# Catalogue axes (a, b) of the ellipsoids used below, in metres.
AXES = {
    "gelWGS84": (6378137.0, 6356752.314245),
    "gelInt24": (6378388.0, 6356911.94613),
    "gelClrk66": (6378206.4, 6356583.8),
    "gelClrk80": (6378249.1448, 6356514.966196),
    "gelAiry30": (6377563.396, 6356256.91),
    "gelBess41": (6377397.155, 6356078.96284),
    "gelKrass40": (6378245.0, 6356863.0188),
    "gelSphere": (6370997.0, 6370997.0),
}

# Ordnance Survey 1936 (Airy 1830) to WGS 84: tX, tY, tZ (m), rX, rY, rZ (arc seconds,
# position vector), s (ppm).
OSGB_TOWGS84 = "446.448,-125.157,542.06,0.15,0.247,0.8421,-20.49"


def run(cmd, lines):
    out = subprocess.run(cmd, input="\n".join(lines) + "\n", capture_output=True, text=True,
                         check=True).stdout.split("\n")
    out = [l for l in out if l.strip()]
    assert len(out) == len(lines), (cmd, out)
    return out


def flattening(ell):
    a, b = AXES[ell]
    return repr((a - b) / a)


def band_range(index):
    lower = -80 + 8 * index
    return lower, 84 if index == 19 else lower + 8


def utm_points():
    fracs = [0.01, 0.37, 0.5, 0.83, 0.99, 0.23, 0.66]
    offsets = [-2.999, -2.2, -1.1, 0.0, 0.4, 1.7, 2.5, 2.999]
    pts = []
    for z in range(1, 61):
        cm = -183 + 6 * z
        for k, band in enumerate(((7 * z) % 20, (7 * z + 10) % 20)):
            lo, hi = band_range(band)
            lat = round(lo + fracs[(z + k) % len(fracs)] * (hi - lo - 0.0001), 6)
            lon = round(cm + offsets[(2 * z + k) % len(offsets)], 6)
            pts.append((lat, lon))
    pts += [
        # Either side of the equator and on zone edges.
        (-0.000001, 3.5), (0.000001, -75.3), (45.5, 5.9999999), (45.5, 6.0),
        (-33.0, -72.0), (-33.0, -72.0000001), (10.0, 179.9999999), (-10.0, -180.0),
        (-80.0, -180.0), (-79.99, 100.0), (83.9999, -177.0), (71.9999, 100.0),
        # Norway: zone 32 widened over 3..12 degrees east, 31 narrowed to 0..3.
        (56.0, 3.0), (60.0, 3.0001), (63.999, 11.999), (58.0, 7.5), (61.0, 12.0), (60.0, 1.5),
        (60.0, 2.999), (55.999, 3.5), (64.0, 3.5),
        # Svalbard: zones 31, 33, 35 and 37 widened, 32, 34 and 36 unused.
        (72.0, 0.0), (78.0, 8.999), (83.9, 4.0), (72.0, 9.0), (72.0, 20.999), (80.0, 15.0),
        (72.0, 21.0), (75.0, 32.999), (81.0, 27.0), (72.0, 33.0), (72.0, 41.999),
        (79.0, 39.0), (76.0, 42.0), (76.0, -0.5),
    ]
    return pts


def ups_points():
    lats = [60.0, 60.5, 63.2, 66.0, 70.0, 72.5, 75.0, 78.8, 80.0, 82.1, 84.0, 85.0, 87.3,
            89.0, 89.9, 89.999999]
    lons = [-180.0, -135.5, -90.0, -45.0, -0.001, 0.0, 30.0, 90.0, 123.4, 179.999, 57.3]
    north = [(lat, lons[i % len(lons)]) for i, lat in enumerate(lats)]
    north += [(61.0, lon) for lon in lons[:5]]
    south = [(-lat, lons[(i + 3) % len(lons)]) for i, lat in enumerate(lats)]
    south += [(-61.0, lon) for lon in lons[5:]]
    return north, south


def tm_cases():
    # (ellipsoid, central meridian, latitude, longitude), degrees.
    return [
        ("gelInt24", 9.0, 50.0, 10.0), ("gelInt24", 15.0, -41.7, 12.1),
        ("gelInt24", -3.0, 0.5, -5.9), ("gelClrk66", -117.0, 34.0, -114.2),
        ("gelClrk66", -75.0, 72.3, -77.95), ("gelClrk80", 33.0, -15.5, 35.99),
        ("gelAiry30", -2.0, 57.1, 1.0), ("gelAiry30", -2.0, 49.9, -5.2),
        ("gelBess41", 21.0, -60.0, 18.0), ("gelKrass40", 123.0, 41.2, 124.5),
        ("gelKrass40", 27.0, 81.0, 29.7), ("gelWGS84", -57.0, -25.3, -54.1),
    ]


def geocentric_cases():
    pts = [(-89.9, -179.5, 120.0), (-45.0, -120.0, 0.0), (0.0, -90.5, 1500.0),
           (12.3, -30.0, -100.0), (45.0, 0.0, 250.0), (67.8, 45.0, 9000.0),
           (89.99, 95.0, 35.0), (-33.3, 150.0, 2500.0), (51.5, 179.9, 0.0),
           (-0.001, 100.0, 4.0), (23.4, -150.0, 8848.0), (-78.1, -10.0, 3000.0)]
    return [(ell, *p) for ell in ("gelWGS84", "gelInt24", "gelClrk80", "gelSphere")
            for p in pts]


def helmert_points():
    osgb = [(50.07, -5.7, 20.0), (51.5, -0.12, 45.0), (52.95, 1.3, 0.0), (53.8, -1.55, 120.0),
            (55.95, -3.19, 80.0), (57.48, -4.22, 10.0), (58.6, -3.0, 300.0), (54.5, -6.5, 50.0)]
    wgs = [(50.0, -5.0, 70.0), (51.0, -2.5, 110.0), (52.5, -4.0, 600.0), (53.3, 0.2, 40.0),
           (55.0, -2.0, 250.0), (56.6, -6.1, 60.0), (57.9, -2.0, 90.0), (60.15, -1.15, 55.0)]
    return osgb, wgs


def fmt(v, digits=9):
    s = f"{v:.{digits}f}".rstrip("0")
    return s + "0" if s.endswith(".") else s


def main():
    out = ["// Generated by tests/geobasics/make_fixtures.py with GeographicLib 2.1 and PROJ 9.1;",
           "// do not edit. Each table names the command whose answers it holds.",
           "#pragma once", "", '#include "geobasics/ellipsoids.h"', "",
           "namespace geobasics_fixtures {", ""]

    # UTM: zone, band letter (from the grid reference), easting and northing.
    pts = utm_points()
    lines = [f"{fmt(lat, 7)} {fmt(lon, 7)}" for lat, lon in pts]
    utm = run(["GeoConvert", "-u", "-p", "9"], lines)
    mgrs = run(["GeoConvert", "-m", "-p", "0"], lines)
    out += ["// echo 'lat long' | GeoConvert -u -p 9   (zone, easting, northing)",
            "// echo 'lat long' | GeoConvert -m -p 0   (band letter of the grid reference)",
            "struct UTMCase { double Lat, Long; int Zone; char Band; double Easting, Northing; };",
            "inline constexpr UTMCase UTMCases[] = {"]
    for (lat, lon), u, m in zip(pts, utm, mgrs):
        zone_hemi, e, n = u.split()
        zone = int(zone_hemi[:-1])
        band = m[2]
        assert zone_hemi[-1] == ("s" if lat < 0 else "n") and m[:2] == f"{zone:02d}", (u, m)
        out.append(f"    {{{fmt(lat, 7)}, {fmt(lon, 7)}, {zone}, '{band}', {e}, {n}}},")
    out += ["};", ""]

    # UPS through PROJ's polar stereographic grid.
    north, south = ups_points()
    out += ["// echo 'long lat' | cs2cs -f %.9f +proj=longlat +a=6378137 +b=6356752.314245",
            "//     +to +proj=ups [+south] +a=6378137 +b=6356752.314245",
            "struct UPSCase { double Lat, Long; double X, Y; };",
            "inline constexpr UPSCase UPSCases[] = {"]
    for pole, flag in ((north, []), (south, ["+south"])):
        lines = [f"{fmt(lon, 7)} {fmt(lat, 7)}" for lat, lon in pole]
        res = run(["cs2cs", "-f", "%.9f", "+proj=longlat", "+a=6378137", "+b=6356752.314245",
                   "+to", "+proj=ups", *flag, "+a=6378137", "+b=6356752.314245"], lines)
        for (lat, lon), r in zip(pole, res):
            x, y, _ = r.split()
            out.append(f"    {{{fmt(lat, 7)}, {fmt(lon, 7)}, {x}, {y}}},")
    out += ["};", ""]

    # Unscaled Transverse Mercator on other ellipsoids.
    out += ["// echo 'lat long' | TransverseMercatorProj -k 1 -l <central meridian>",
            "//     -e <a> <(a - b) / a> -p 9",
            "struct TMCase { vrk::TGeoEllipsoid Ellipsoid; double CentralMeridian, Lat, Long, X, Y; };",
            "inline constexpr TMCase TMCases[] = {"]
    for ell, cm, lat, lon in tm_cases():
        r = run(["TransverseMercatorProj", "-k", "1", "-l", fmt(cm), "-e", fmt(AXES[ell][0]),
                 flattening(ell), "-p", "9"], [f"{fmt(lat)} {fmt(lon)}"])[0].split()
        out.append(f"    {{vrk::{ell}, {fmt(cm)}, {fmt(lat)}, {fmt(lon)}, {r[0]}, {r[1]}}},")
    out += ["};", ""]

    # Geocentric coordinates.
    out += ["// echo 'lat long height' | CartConvert -e <a> <(a - b) / a> -p 9",
            "struct GeocentricCase { vrk::TGeoEllipsoid Ellipsoid; double Lat, Long, Height, X, Y, Z; };",
            "inline constexpr GeocentricCase GeocentricCases[] = {"]
    for ell, lat, lon, h in geocentric_cases():
        r = run(["CartConvert", "-e", fmt(AXES[ell][0]), flattening(ell), "-p", "9"],
                [f"{fmt(lat)} {fmt(lon)} {fmt(h)}"])[0].split()
        out.append(f"    {{vrk::{ell}, {fmt(lat)}, {fmt(lon)}, {fmt(h)}, {r[0]}, {r[1]}, {r[2]}}},")
    out += ["};", ""]

    # Datum shift Ordnance Survey 1936 <-> WGS 84 with the seven parameters of the table.
    osgb, wgs = helmert_points()
    airy = ["+proj=longlat", "+a=6377563.396", "+b=6356256.91",
            "+towgs84=" + OSGB_TOWGS84]
    wgs84 = ["+proj=longlat", "+a=6378137", "+b=6356752.314245", "+towgs84=0,0,0,0,0,0,0"]
    out += ["// echo 'long lat height' | cs2cs --3d -f %.10f " + " ".join(airy),
            "//     +to " + " ".join(wgs84) + "   (ToWGS84 true; the other way with the",
            "//     two coordinate systems exchanged)",
            "struct HelmertCase { bool ToWGS84; double Lat, Long, Height, LatOut, LongOut, HeightOut; };",
            "inline constexpr HelmertCase HelmertCases[] = {"]
    for to_wgs, pts, src, dst in ((True, osgb, airy, wgs84), (False, wgs, wgs84, airy)):
        res = run(["cs2cs", "--3d", "-f", "%.10f", *src, "+to", *dst],
                  [f"{fmt(lon)} {fmt(lat)} {fmt(h)}" for lat, lon, h in pts])
        for (lat, lon, h), r in zip(pts, res):
            lon2, lat2, h2 = r.split()
            out.append(f"    {{{'true' if to_wgs else 'false'}, {fmt(lat)}, {fmt(lon)}, {fmt(h)}, "
                       f"{lat2}, {lon2}, {h2}}},")
    out += ["};", "", "}  // namespace geobasics_fixtures", ""]
    OUTPUT.write_text("\n".join(out), encoding="ascii")


if __name__ == "__main__":
    main()
