// The catalogue of reference ellipsoids and the ellipsoid parameters derived from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "geobasics/geoerror.h"

namespace vrk {

// The catalogue's ellipsoids; the ordinal indexes the three tables below and is what
// calibrations store.
enum TGeoEllipsoid : uint8_t {
  gelWGS84,
  gelWGS72,
  gelWGS66,
  gelWGS60,
  gelClrk80RGS,
  gelClrk66,
  gelBess41,
  gelBess41Jap,
  gelBess41Nam,
  gelNewInt67,
  gelInt24,
  gelEver69,
  gelEver56,
  gelEver48,
  gelEver30Ind,
  gelEverPak,
  gelEverest,
  gelGRS80,
  gelAiry30,
  gelModifAiry,
  gelFish68,
  gelFish60,
  gelModifFish60,
  gelAuNat65,
  gelKrass40,
  gelHough60,
  gelSphere,
  gelIndo74,
  gelHelm06,
  gelSGS85,
  gelSAm69,
  gelATS77,
  gelAuthSph,
  gelBesselMod,
  gelCGCS2000,
  gelClrk58,
  gelClrk66Mich,
  gelClrk80,
  gelClrk80Arc,
  gelClrk80Benoit,
  gelClrk80IGN,
  gelClrk80intfoot,
  gelClrk80SGA22,
  gelDan76,
  gelEver30,
  gelEver75,
  gelGEM10C,
  gelGRS67,
  gelGRS67Mod,
  gelHughes80,
  gelIAG75,
  gelInt24AuthSph,
  gelOSU86F,
  gelOSU91A,
  gelPlessis17,
  gelPopVisSphere,
  gelPZ90,
  gelStruve60,
  gelWarOffice,
  gelHongKong63,
  gelNahrwan29
};

inline constexpr std::size_t GeoEllipsoidCount = 61;

enum THemisphere : uint8_t { hemiNorth, hemiSouth };

// Semi-major axis a and semi-minor axis b in metres; a sphere has a = b.
struct TEllipsoidAxes {
  double a;
  double b;
};

// The identifier of each ellipsoid, spelled as its enumeration value.
inline constexpr std::array<std::string_view, GeoEllipsoidCount> GeoEllipsoidId = {
    "gelWGS84",
    "gelWGS72",
    "gelWGS66",
    "gelWGS60",
    "gelClrk80RGS",
    "gelClrk66",
    "gelBess41",
    "gelBess41Jap",
    "gelBess41Nam",
    "gelNewInt67",
    "gelInt24",
    "gelEver69",
    "gelEver56",
    "gelEver48",
    "gelEver30Ind",
    "gelEverPak",
    "gelEverest",
    "gelGRS80",
    "gelAiry30",
    "gelModifAiry",
    "gelFish68",
    "gelFish60",
    "gelModifFish60",
    "gelAuNat65",
    "gelKrass40",
    "gelHough60",
    "gelSphere",
    "gelIndo74",
    "gelHelm06",
    "gelSGS85",
    "gelSAm69",
    "gelATS77",
    "gelAuthSph",
    "gelBesselMod",
    "gelCGCS2000",
    "gelClrk58",
    "gelClrk66Mich",
    "gelClrk80",
    "gelClrk80Arc",
    "gelClrk80Benoit",
    "gelClrk80IGN",
    "gelClrk80intfoot",
    "gelClrk80SGA22",
    "gelDan76",
    "gelEver30",
    "gelEver75",
    "gelGEM10C",
    "gelGRS67",
    "gelGRS67Mod",
    "gelHughes80",
    "gelIAG75",
    "gelInt24AuthSph",
    "gelOSU86F",
    "gelOSU91A",
    "gelPlessis17",
    "gelPopVisSphere",
    "gelPZ90",
    "gelStruve60",
    "gelWarOffice",
    "gelHongKong63",
    "gelNahrwan29",
};

inline constexpr std::array<std::string_view, GeoEllipsoidCount> GeoEllipsoidName = {
    "WGS 1984",
    "WGS 1972",
    "WGS 1966",
    "WGS 1960",
    "Clarke 1880 RGS",
    "Clarke 1866",
    "Bessel 1841",
    "Bessel 1841 (Japan)",
    "Bessel 1841 (Namibia)",
    "New International 1967",
    "International 1924",
    "Everest 1969 (Malaysia)",
    "Everest 1956 (India)",
    "Everest 1948",
    "Everest 1830 (India 1937 adj.)",
    "Everest (Pakistan)",
    "Everest (1967 Definition)",
    "GRS 1980",
    "Airy 1830",
    "Modified Airy",
    "Fisher 1968",
    "Fisher 1960",
    "Modified Fisher 1960",
    "Australian Nat 1965",
    "Krassovsky 1940",
    "Hough 1960",
    "Normal Sphere",
    "Indonesian 1974",
    "Helmert 1906",
    "SGS 1985",
    "South American 1969",
    "ATS77",
    "Authalic Sphere",
    "Bessel Modified",
    "CGCS2000",
    "Clarke 1858",
    "Clarke 1866 Michigan",
    "Clarke 1880",
    "Clarke 1880 (Arc)",
    "Clarke 1880 (Benoit)",
    "Clarke 1880 (IGN)",
    "Clarke 1880 (international foot)",
    "Clarke 1880 (SGA 1922)",
    "Danish 1876",
    "Everest (1830 Definition)",
    "Everest 1830 (1975 Definition)",
    "GEM 10C",
    "GRS 1967",
    "GRS 1967 Modified",
    "Hughes 1980",
    "IAG 1975",
    "International 1924 Authalic Sphere",
    "OSU86F",
    "OSU91A",
    "Plessis 1817",
    "Popular Visualisation Sphere",
    "PZ-90",
    "Struve 1860",
    "War Office",
    "Hong Kong 1963",
    "Nahrwan 1929",
};

// Only the axes are stored; flattening and eccentricity are derived from them.
inline constexpr std::array<TEllipsoidAxes, GeoEllipsoidCount> GeoEllipsoidData = {
    TEllipsoidAxes{6378137.0, 6356752.314245},  // gelWGS84
    TEllipsoidAxes{6378135.0, 6356750.519915},  // gelWGS72
    TEllipsoidAxes{6378145.0, 6356759.769356},  // gelWGS66
    TEllipsoidAxes{6378165.0, 6356783.286959},  // gelWGS60
    TEllipsoidAxes{6378249.145, 6356514.86955},  // gelClrk80RGS
    TEllipsoidAxes{6378206.4, 6356583.8},  // gelClrk66
    TEllipsoidAxes{6377397.155, 6356078.96284},  // gelBess41
    TEllipsoidAxes{6377397.155, 6356078.963},  // gelBess41Jap
    TEllipsoidAxes{6377483.865, 6356165.382966},  // gelBess41Nam
    TEllipsoidAxes{6378157.5, 6356772.2},  // gelNewInt67
    TEllipsoidAxes{6378388.0, 6356911.94613},  // gelInt24
    TEllipsoidAxes{6377295.664, 6356094.667915},  // gelEver69
    TEllipsoidAxes{6377301.243, 6356100.228368},  // gelEver56
    TEllipsoidAxes{6377304.063, 6356103.039},  // gelEver48
    TEllipsoidAxes{6377276.3452, 6356075.4133},  // gelEver30Ind
    TEllipsoidAxes{6377309.613, 6356108.570542},  // gelEverPak
    TEllipsoidAxes{6377298.556, 6356097.550301},  // gelEverest
    TEllipsoidAxes{6378137.0, 6356752.31414},  // gelGRS80
    TEllipsoidAxes{6377563.396, 6356256.91},  // gelAiry30
    TEllipsoidAxes{6377340.189, 6356034.448},  // gelModifAiry
    TEllipsoidAxes{6378150.0, 6356768.337303},  // gelFish68
    TEllipsoidAxes{6378166.0, 6356784.283666},  // gelFish60
    TEllipsoidAxes{6378155.0, 6356773.3205},  // gelModifFish60
    TEllipsoidAxes{6378160.0, 6356774.719},  // gelAuNat65
    TEllipsoidAxes{6378245.0, 6356863.0188},  // gelKrass40
    TEllipsoidAxes{6378270.0, 6356794.343479},  // gelHough60
    TEllipsoidAxes{6370997.0, 6370997.0},  // gelSphere
    TEllipsoidAxes{6378160.0, 6356774.504086},  // gelIndo74
    TEllipsoidAxes{6378200.0, 6356818.169628},  // gelHelm06
    TEllipsoidAxes{6378136.0, 6356751.301569},  // gelSGS85
    TEllipsoidAxes{6378160.0, 6356774.719},  // gelSAm69
    TEllipsoidAxes{6378135.0, 6356750.304922},  // gelATS77
    TEllipsoidAxes{6371000.0, 6371000.0},  // gelAuthSph
    TEllipsoidAxes{6377492.018, 6356173.508713},  // gelBesselMod
    TEllipsoidAxes{6378137.0, 6356752.31414},  // gelCGCS2000
    TEllipsoidAxes{6378293.6452, 6356617.987671},  // gelClrk58
    TEllipsoidAxes{6378450.0475, 6356826.62144},  // gelClrk66Mich
    TEllipsoidAxes{6378249.1448, 6356514.966196},  // gelClrk80
    TEllipsoidAxes{6378249.145, 6356514.966399},  // gelClrk80Arc
    TEllipsoidAxes{6378300.789, 6356566.435},  // gelClrk80Benoit
    TEllipsoidAxes{6378249.2, 6356515.0},  // gelClrk80IGN
    TEllipsoidAxes{6378306.3696, 6356571.996},  // gelClrk80intfoot
    TEllipsoidAxes{6378249.2, 6356514.996942},  // gelClrk80SGA22
    TEllipsoidAxes{6377019.2567, 6355762.525844},  // gelDan76
    TEllipsoidAxes{6377299.3656, 6356098.35901},  // gelEver30
    TEllipsoidAxes{6377299.151, 6356098.14512},  // gelEver75
    TEllipsoidAxes{6378137.0, 6356752.314245},  // gelGEM10C
    TEllipsoidAxes{6378160.0, 6356774.516091},  // gelGRS67
    TEllipsoidAxes{6378160.0, 6356774.719195},  // gelGRS67Mod
    TEllipsoidAxes{6378273.0, 6356889.449},  // gelHughes80
    TEllipsoidAxes{6378140.0, 6356755.288158},  // gelIAG75
    TEllipsoidAxes{6371228.0, 6371228.0},  // gelInt24AuthSph
    TEllipsoidAxes{6378136.2, 6356751.516927},  // gelOSU86F
    TEllipsoidAxes{6378136.3, 6356751.616592},  // gelOSU91A
    TEllipsoidAxes{6376523.0, 6355862.933256},  // gelPlessis17
    TEllipsoidAxes{6378137.0, 6378137.0},  // gelPopVisSphere
    TEllipsoidAxes{6378136.0, 6356751.361746},  // gelPZ90
    TEllipsoidAxes{6378298.3, 6356657.14267},  // gelStruve60
    TEllipsoidAxes{6378300.0, 6356751.689189},  // gelWarOffice
    TEllipsoidAxes{6378235.6, 6356560.13971},  // gelHongKong63
    TEllipsoidAxes{6378300.782, 6356566.42744},  // gelNahrwan29
};

// A reciprocal flattening of 0 stands for a sphere, in results and in arguments.
// The functions that take an ellipsoid raise "invalid ellipsoid" for a value outside
// the catalogue.

// 1/f of a catalogue entry.
double RecipFlattening(TGeoEllipsoid Ellipsoid);
// 1/f from the semi-major axis a and the semi-minor axis b.
double RecipFlattening(double a, double b);
// 1/f from the squared eccentricity; raises "invalid eccentricity" outside 0..1.
double RecipFlattening(double EccSquared);

// Squared first eccentricity of a catalogue entry.
double GeoEllEccSquared(TGeoEllipsoid Ellipsoid);
// Squared first eccentricity from the two axes, given in either order.
double GeoEllEccSquared(double Axis1, double Axis2);
// Squared first eccentricity from the reciprocal flattening.
double GeoEllEccSquared(double RecipFlat);

// Semi-minor axis from the semi-major axis and the reciprocal flattening; raises
// "invalid reciprocal flattening" for a value that gives no ellipsoid (below 1, except
// 0 for a sphere).
double EllipsoidMinAxFlat(double a, double RecipFlat);
// Semi-minor axis from the semi-major axis and the squared eccentricity; raises
// "invalid eccentricity" outside 0..1.
double EllipsoidMinAxEcc(double a, double EccSquared);

}  // namespace vrk
