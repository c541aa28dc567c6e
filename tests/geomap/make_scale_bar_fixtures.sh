#!/bin/sh
# The distance behind the scale bar's expected lengths in scale_bar_test.cpp: the
# geodesic on WGS 84 between the two pixels of the test view's central row that the
# bar is measured between, (47.5 N, 8.5 E) and (47.5 N, 9.5 E). Needs GeodSolve
# (Debian package geographiclib-tools); the test itself does not.
echo "47.5 8.5 47.5 9.5" | GeodSolve -i -p 9
# Prints: 89.63135704731984 90.36864295268016 75343.047496953
