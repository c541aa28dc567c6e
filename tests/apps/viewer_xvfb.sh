#!/bin/sh
# Runs vrkgeo-view on a virtual display, drives it with xdotool (graticule on, wheel
# zoom, a drag) and takes a screenshot. Not part of CI; needs xvfb, xdotool and
# python3-pil. Keep the screenshot out of the repository.
#   tests/apps/viewer_xvfb.sh [BUILD_DIR] [SCREENSHOT.png]
set -eu
build=${1:-build/release}
shot=${2:-/tmp/vrkgeo-view.png}
display=:77
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp &
xvfb=$!
viewer=
trap 'if [ -n "$viewer" ]; then kill "$viewer" 2>/dev/null || true; fi; kill "$xvfb" 2>/dev/null || true' EXIT
export DISPLAY="$display"
sleep 1
"$build/apps/vrkgeo-view" --capitals --size 1200x800 &
viewer=$!
win=$(xdotool search --sync --name vrkgeo-view | head -n 1)
sleep 2
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove $((X + 500)) $((Y + 250)) key --window "$win" g
xdotool click 4 click 4
sleep 0.5
xdotool mousedown 1 mousemove $((X + 450)) $((Y + 220)) mousemove $((X + 400)) $((Y + 200)) mouseup 1
sleep 1
/usr/bin/python3 -c "from PIL import ImageGrab; ImageGrab.grab(xdisplay='$display').save('$shot')"
echo "screenshot: $shot"
