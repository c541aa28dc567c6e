#!/bin/sh
# Makes the 10,000 x 14,000 JPEG that the large-map benchmarks open (large_map_bench.cpp):
# the xplanet earth enlarged, with noise added so that it compresses like a scanned
# sheet. The file is made where the benchmark looks for it and is never checked in.
set -e
out=${1:-/tmp/vrkgeo-large-scan.jpg}
[ -s "$out" ] && exit 0
/usr/bin/python3 - "$out.part" <<'PY'
import sys
from PIL import Image, ImageChops
Image.MAX_IMAGE_PIXELS = None
earth = Image.open("/usr/share/xplanet/images/earth.jpg").convert("RGB")
scan = earth.resize((10000, 14000), Image.BICUBIC)
noise = Image.effect_noise((10000, 14000), 24).convert("RGB")
ImageChops.add(scan, noise, 1.0, -128).save(sys.argv[1], "JPEG", quality=90)
PY
mv "$out.part" "$out"
