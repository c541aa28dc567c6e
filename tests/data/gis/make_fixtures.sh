#!/bin/sh
# Makes the georeferenced rasters of the gis tests with GDAL's own tools, and the
# positions GDAL gives for a grid of their pixels (<fixture>.expected: pixel, line,
# longitude, latitude on WGS 84), which the tests take as truth.
# Run from this folder; needs gdal-bin and python3.
set -eu
cd "$(dirname "$0")"
rm -f ./*.tif ./*.png ./*.pgw ./*.prj ./*.vrt ./*.points ./*.expected ./*.aux.xml

# A 40 x 30 RGB picture of gradients, so that misplaced pixels show.
python3 - <<'PY'
w, h = 40, 30
px = bytes(v for y in range(h) for x in range(w) for v in (x * 6, y * 8, (x + y) * 3))
open("pattern.ppm", "wb").write(b"P6\n%d %d\n255\n" % (w, h) + px)
PY
t() { gdal_translate -q "$@"; }
t -a_srs EPSG:4326 -a_ullr 7 48 11 46 pattern.ppm geo.tif
t -a_srs EPSG:32632 -a_ullr 440000 5270000 444000 5267000 pattern.ppm utm.tif
t -a_srs EPSG:32733 -a_ullr 300000 7000000 304000 6997000 pattern.ppm utm_south.tif
# UTM on GRS 80 (ETRS89) is WGS 84's to a millimetre, so exact on that ellipsoid; on
# ED50 (International 1924, about 100 m off) only a fitted model holds it.
t -a_srs EPSG:25832 -a_ullr 440000 5270000 444000 5267000 pattern.ppm utm_etrs.tif
t -a_srs EPSG:23032 -a_ullr 440000 5270000 440400 5269700 pattern.ppm utm_ed50.tif
gdalwarp -q -t_srs EPSG:2154 -ts 40 30 geo.tif lcc.tif
gdalwarp -q -t_srs EPSG:3857 -ts 40 30 geo.tif merc.tif
t -a_srs EPSG:4326 -gcp 0 0 7 48 -gcp 40 0 11 48.1 -gcp 0 30 7 46 -gcp 40 30 11 46.2 pattern.ppm gcp.tif
# A geotransform turned by about 10 degrees, in a VRT over geo.tif.
t -of VRT geo.tif rotated.vrt
sed -i 's|<GeoTransform>.*</GeoTransform>|<GeoTransform> 7.0, 0.0985, 0.0116, 48.0, 0.0174, -0.0657</GeoTransform>|' rotated.vrt
# One band: grey (the green gradient), and a palette over the red gradient whose
# entry i is (255 - i, i, 0).
t -b 2 geo.tif grey.tif
t -of VRT -b 1 geo.tif palette.vrt
entries=$(i=0; while [ $i -lt 256 ]; do printf '<Entry c1="%d" c2="%d" c3="0" c4="255"/>' $((255 - i)) $i; i=$((i + 1)); done)
sed -i "s|<ColorInterp>Red</ColorInterp>|<ColorInterp>Palette</ColorInterp><ColorTable>$entries</ColorTable>|" palette.vrt
# A PNG with a world file and a .prj.
t -of PNG -co WORLDFILE=YES geo.tif world.png
mv world.wld world.pgw
gdalsrsinfo -o wkt_esri EPSG:4326 > world.prj
# Control points in a .points file beside a plain picture; points.tif holds the same
# points as GCPs for gdaltransform.
t -of PNG pattern.ppm points.png
printf 'mapX,mapY,pixelX,pixelY,enable\n7,48,0,0,1\n11,48.1,40,0,1\n7,46,0,-30,1\n11,46.2,40,-30,1\n5,5,20,-20,0\n' \
  > points.png.points
t -a_srs EPSG:4326 -gcp 0 0 7 48 -gcp 40 0 11 48.1 -gcp 0 30 7 46 -gcp 40 30 11 46.2 pattern.ppm points.tif
# Faults: no georeferencing, no CRS, too many pixels, 16-bit, truncated.
t -of PNG pattern.ppm plain.png
t -a_ullr 7 48 11 46 pattern.ppm nosrs.tif
gdal_create -q -of GTiff -outsize 2000 1600 -bands 1 -co COMPRESS=DEFLATE -a_srs EPSG:4326 -a_ullr 0 10 10 0 big.tif
t -ot UInt16 -a_srs EPSG:4326 -a_ullr 7 48 11 46 pattern.ppm u16.tif
head -c 2000 geo.tif > truncated.tif
rm -f ./*.aux.xml pattern.ppm
# A PNG with a world file whose CRS is in the .aux.xml beside it.
t -of PNG -co WORLDFILE=YES geo.tif aux.png
mv aux.wld aux.pgw

for f in geo.tif utm.tif utm_south.tif utm_etrs.tif utm_ed50.tif lcc.tif merc.tif gcp.tif rotated.vrt world.png aux.png points.tif; do
  for y in 0 5 10 15 20 25 30; do
    for x in 0 5 10 15 20 25 30 35 40; do
      printf '%s %s ' "$x" "$y"
      echo "$x $y" | gdaltransform -output_xy -t_srs EPSG:4326 "$f"
    done
  done > "${f%.*}.expected"
done
