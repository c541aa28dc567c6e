#!/usr/bin/env python3
"""Writes mgrs_cases.txt: MGRS references of random positions by GeographicLib's
GeoConvert (Debian geographiclib-tools), and the positions GeoConvert reads back from
references of every precision. Run once and check the result in; the tests do not need
the tool:

    python3 tests/data/geobasics/make_mgrs_fixtures.py

Lines:
    F lat long precision reference   echo 'lat long' | GeoConvert -m -p <precision - 5>
    R reference lat long             echo 'reference' | GeoConvert -p 9 (centre of the square)
The positions favour the hard places: latitude band edges (80 S, 72 N, 84 N and the
others), the Norway and Svalbard zone exceptions, the antimeridian, the equator and the
polar caps.
"""

import pathlib
import random
import subprocess

OUTPUT = pathlib.Path(__file__).resolve().parent / "mgrs_cases.txt"


def run(args, lines):
    out = subprocess.run(["GeoConvert", *args], input="\n".join(lines) + "\n",
                         capture_output=True, text=True, check=True).stdout.split("\n")
    out = [l for l in out if l.strip()]
    assert len(out) == len(lines), (args, len(out), len(lines))
    return out


def positions(rng):
    pts = []
    u = rng.uniform
    # Anywhere on the sphere, and with extra weight near the poles.
    pts += [(u(-90, 90), u(-180, 180)) for _ in range(700)]
    pts += [(u(80, 90) * rng.choice((-1, 1)), u(-180, 180)) for _ in range(200)]
    # Just either side of every band edge, the UTM limits among them.
    for edge in range(-80, 85, 8):
        for _ in range(12):
            lon = u(-180, 180)
            pts += [(edge - 1e-7, lon), (edge + 1e-7, lon), (float(edge), lon)]
    for edge in (-80.0, 84.0):
        for _ in range(12):
            lon = u(-180, 180)
            pts += [(edge - 1e-9, lon), (edge, lon), (edge + 1e-9, lon)]
    # Norway (56..64 N, 0..12 E) and Svalbard (72..84 N, 0..42 E), and the meridians
    # that bound their zones.
    pts += [(u(56, 64), u(0, 12)) for _ in range(150)]
    pts += [(u(72, 84), u(0, 42)) for _ in range(200)]
    for lon in (0.0, 3.0, 6.0, 9.0, 12.0, 18.0, 21.0, 24.0, 30.0, 33.0, 36.0, 42.0):
        for d in (-1e-7, 0.0, 1e-7):
            pts += [(u(56, 64), lon + d), (u(72, 84), lon + d)]
    # The antimeridian and the equator.
    for _ in range(60):
        lat = u(-80, 84)
        pts += [(lat, -180.0), (lat, 179.9999999), (lat, u(179, 180)), (lat, u(-180, -179))]
    pts += [(d, u(-180, 180)) for d in (1e-9, -1e-9, 1e-7, -1e-7) for _ in range(10)]
    return pts


def main():
    rng = random.Random(20261217)
    pts = positions(rng)
    lines = [f"{lat:.10f} {lon:.10f}" for lat, lon in pts]
    out = []
    refs = []
    # Mostly 1 m squares, and every coarser precision.
    precs = [5 if rng.random() < 0.7 else rng.randint(0, 4) for _ in pts]
    for prec in sorted(set(precs)):
        idx = [i for i, p in enumerate(precs) if p == prec]
        res = run(["-m", "-p", str(prec - 5)], [lines[i] for i in idx])
        for i, ref in zip(idx, res):
            out.append(f"F {lines[i]} {prec} {ref}")
    # References of every precision up to 10 digits read back.
    fine = run(["-m", "-p", "5"], lines)
    for ref in fine:
        digits = (len(ref) - ref.find(next(c for c in ref[3:] if c.isdigit()), 3)) // 2 \
            if any(c.isdigit() for c in ref[3:]) else 0
        head = ref[: len(ref) - 2 * digits]
        prec = rng.randint(0, 10)
        refs.append(head + ref[len(head):len(head) + prec] + ref[len(head) + digits:len(head) + digits + prec])
    back = run(["-p", "9"], refs)
    for ref, r in zip(refs, back):
        lat, lon = r.split()
        out.append(f"R {ref} {lat} {lon}")
    OUTPUT.write_text("\n".join(out) + "\n", encoding="ascii")


if __name__ == "__main__":
    main()
