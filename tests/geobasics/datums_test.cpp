/*
 * Checks the geodesy routines and tables: conversions between latitude/longitude/height and
 * earth-centred coordinates on each ellipsoid, against reference cases from tool_fixtures; Helmert
 * shifts between datums together with their status codes; and the datum and country tables row by
 * row. Positions are compared through Distance, a flat approximation on a sphere of radius 6371000
 * m, which is accurate enough for the millimetre and centimetre tolerances over such tiny offsets.
 * The datum table is described as runs of rows sharing name and ellipsoid. These runs are expanded
 * into one row per region, counting from 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "geobasics/geobasics.h"
#include "tool_fixtures.h"

using namespace vrk;
using namespace geobasics_fixtures;

namespace {

constexpr double Rad = std::numbers::pi / 180.0;
constexpr double EarthRadius = 6371000.0;

// Ground distance in metres between two nearby positions given in degrees.
double Distance(double lat1, double long1, double lat2, double long2) {
  // Wraps the longitude difference into −180 to 180. For example, from 179.9 to −179.9 the raw
  // −359.8 becomes +0.2.
  double dLong = long2 - long1;
  if (dLong > 180.0) dLong -= 360.0;
  if (dLong < -180.0) dLong += 360.0;
  // North offset comes from the latitude difference; east offset from the longitude difference
  // shrunk by cos(lat1). Near a pole the east term vanishes, so any longitude difference counts as
  // no distance there.
  return std::hypot((lat2 - lat1) * Rad * EarthRadius,
                    dLong * Rad * EarthRadius * std::cos(lat1 * Rad));
}

TEST(Geocentric, ExactPoints) {
  double x, y, z;
  // On the equator at longitude 0 the point lies on the x axis at exactly the semi-major axis.
  GeoToCartesian(0, 0, 0, gelWGS84, x, y, z);
  EXPECT_EQ(x, 6378137.0);
  EXPECT_EQ(y, 0.0);
  EXPECT_EQ(z, 0.0);
  // At the pole z is the semi-minor axis. x and y are checked within 1e-6 rather than exactly,
  // because cos of 90 degrees is not exactly zero in double arithmetic.
  GeoToCartesian(90, 0, 0, gelWGS84, x, y, z);
  EXPECT_NEAR(z, 6356752.314245, 1e-6);
  EXPECT_NEAR(x, 0.0, 1e-6);
  EXPECT_NEAR(y, 0.0, 1e-6);
}

TEST(Geocentric, AgreesWithCartConvertBothWays) {
  // Forward results must lie within 0.1 mm of the reference. The reverse is checked by ground
  // distance (1 mm) and height (1 mm).
  for (const GeocentricCase& c : GeocentricCases) {
    SCOPED_TRACE(testing::Message() << GeoEllipsoidId[c.Ellipsoid] << " " << c.Lat << " "
                                    << c.Long << " " << c.Height);
    double x, y, z;
    GeoToCartesian(c.Lat, c.Long, c.Height, c.Ellipsoid, x, y, z);
    EXPECT_NEAR(x, c.X, 1e-4);
    EXPECT_NEAR(y, c.Y, 1e-4);
    EXPECT_NEAR(z, c.Z, 1e-4);
    double lat, lon, h;
    CartesianToGeo(c.X, c.Y, c.Z, c.Ellipsoid, lat, lon, h);
    EXPECT_LE(Distance(c.Lat, c.Long, lat, lon), 1e-3);
    EXPECT_NEAR(h, c.Height, 1e-3);
  }
}

TEST(Geocentric, RoundTripOnEveryEllipsoid) {
  const double points[][3] = {{47.3, 100.5, 300.0}, {-12.0, 135.0, 0.0}, {60.1, -95.2, 2000.0},
                              {-70.7, -170.0, 10.0}, {0.0, -135.0, -50.0}, {89.5, 170.0, 5.0}};
  // Every ellipsoid, from index 0 to GeoEllipsoidCount − 1, converts out and back. The points
  // include both hemispheres, a negative height and one at 89.5 degrees.
  for (std::size_t i = 0; i < GeoEllipsoidCount; ++i) {
    const auto ell = static_cast<TGeoEllipsoid>(i);
    for (const auto& p : points) {
      double x, y, z, lat, lon, h;
      GeoToCartesian(p[0], p[1], p[2], ell, x, y, z);
      CartesianToGeo(x, y, z, ell, lat, lon, h);
      EXPECT_LE(Distance(p[0], p[1], lat, lon), 1e-3) << GeoEllipsoidId[ell] << " " << p[0];
      EXPECT_NEAR(h, p[2], 1e-3) << GeoEllipsoidId[ell] << " " << p[0];
    }
  }
}

TEST(Geocentric, PolarAxis) {
  const double b = GeoEllipsoidData[gelWGS84].b;
  double lat, lon, h;
  // On the polar axis latitude is exactly ±90 and longitude is exactly 0. Height is measured from
  // the pole: b + 100 gives 100, and −b + 25, which is 25 m inside, gives −25.
  CartesianToGeo(0, 0, b + 100.0, gelWGS84, lat, lon, h);
  EXPECT_EQ(lat, 90.0);
  EXPECT_EQ(lon, 0.0);
  EXPECT_NEAR(h, 100.0, 1e-6);
  CartesianToGeo(0, 0, -b + 25.0, gelWGS84, lat, lon, h);
  EXPECT_EQ(lat, -90.0);
  EXPECT_EQ(lon, 0.0);
  EXPECT_NEAR(h, -25.0, 1e-6);
  // At the origin the result is taken as the north pole with height −b.
  CartesianToGeo(0, 0, 0, gelWGS84, lat, lon, h);
  EXPECT_EQ(lat, 90.0);
  EXPECT_NEAR(h, -b, 1e-6);
  // The sphere's radius is 6370997 m, so z = 7000000 gives height 629003 m.
  CartesianToGeo(0, 0, 7000000.0, gelSphere, lat, lon, h);
  EXPECT_EQ(lat, 90.0);
  EXPECT_NEAR(h, 7000000.0 - 6370997.0, 1e-6);
}

// Both ways between Ordnance Survey 1936 (row 183) and WGS 84 (row 269). The way back
// uses a first-order reverse of the datum's transformation, which here leaves about
// 4 mm horizontally and 12 mm in height against the exact reverse.
TEST(Helmert, AgreesWithCs2csBetweenOSGB36AndWGS84) {
  for (const HelmertCase& c : HelmertCases) {
    SCOPED_TRACE(testing::Message() << (c.ToWGS84 ? "to WGS 84 " : "from WGS 84 ") << c.Lat << " "
                                    << c.Long);
    double lat, lon, h;
    // Status 0 means the shift was done.
    const int status = c.ToWGS84 ? HelmertTransform(183, c.Lat, c.Long, c.Height, 269, lat, lon, h)
                                 : HelmertTransform(269, c.Lat, c.Long, c.Height, 183, lat, lon, h);
    EXPECT_EQ(status, 0);
    if (c.ToWGS84) {
      EXPECT_LE(Distance(c.LatOut, c.LongOut, lat, lon), 1e-3);
      EXPECT_NEAR(h, c.HeightOut, 1e-3);
      // A shift of the order of a hundred metres, which the way back undoes.
      EXPECT_GT(Distance(c.Lat, c.Long, lat, lon), 50.0);
      double lat2, lon2, h2;
      EXPECT_EQ(HelmertTransform(269, lat, lon, h, 183, lat2, lon2, h2), 0);
      // The tolerances of 1 cm and 2 cm cover the residue of the first-order way back.
      EXPECT_LE(Distance(c.Lat, c.Long, lat2, lon2), 1e-2);
      EXPECT_NEAR(h2, c.Height, 2e-2);
    } else {
      EXPECT_LE(Distance(c.LatOut, c.LongOut, lat, lon), 1e-2);
      EXPECT_NEAR(h, c.HeightOut, 2e-2);
    }
  }
}

TEST(Helmert, SameDatumKeepsThePosition) {
  // Each datum is shifted to itself. 269 and 86 have all-zero parameters (see PublishedRows); 1
  // has translations only; 13, 183 and 268 have scale or rotation as well.
  for (int datum : {269, 86, 183, 13, 268, 1}) {
    double lat, lon, h;
    EXPECT_EQ(HelmertTransform(datum, 51.5, -0.1, 75.0, datum, lat, lon, h), 0);
    // Three-parameter rows reverse exactly; seven-parameter rows to first order.
    EXPECT_LE(Distance(51.5, -0.1, lat, lon), 1e-2) << datum;
    EXPECT_NEAR(h, 75.0, 3e-2) << datum;
  }
  double lat, lon, h;
  // WGS 84 to itself on the other side of the globe is held to 0.1 mm and 0.1 mm.
  EXPECT_EQ(HelmertTransform(269, -33.9, 151.2, 40.0, 269, lat, lon, h), 0);
  EXPECT_LE(Distance(-33.9, 151.2, lat, lon), 1e-4);
  EXPECT_NEAR(h, 40.0, 1e-4);
}

TEST(Helmert, StatusCodesLastFailingTestWins) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    int Source;
    double Lat, Long;
    int Target;
    int Status;
    bool Transformed;
  };
  // Traced through the cases, the status comes from four checks: source outside the table −1,
  // target −2, latitude outside ±90 (NaN included) −3, longitude outside ±180 (NaN included) −4. A
  // later failure replaces an earlier one. For example, source 0 with latitude 91 gives −3, and
  // all four failing gives −4. The bounds 90 and −180 pass. Rows 0, 272, −3 and 300 are outside
  // the table. A bad position alone still gets transformed.
  const Case cases[] = {
      {269, 45, 10, 183, 0, true},       {0, 45, 10, 269, -1, false},
      {272, 45, 10, 269, -1, false},     {269, 45, 10, 0, -2, false},
      {-3, 45, 10, 272, -2, false},      {0, 91, 10, 269, -3, false},
      {269, -90.5, 10, 183, -3, true},   {269, 45, 180.5, 183, -4, true},
      {0, 91, -181, 300, -4, false},     {269, 90, -180, 1, 0, true},
      {269, nan, 10, 183, -3, true},     {269, 45, nan, 183, -4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Source << " " << c.Lat << " " << c.Long << " " << c.Target);
    // The outputs start at −1, so an untouched output would show up in the checks below.
    double lat = -1, lon = -1, h = -1;
    EXPECT_EQ(HelmertTransform(c.Source, c.Lat, c.Long, 100.0, c.Target, lat, lon, h), c.Status);
    if (!c.Transformed) {
      // With a datum outside the table the position comes back unchanged.
      EXPECT_TRUE(lat == c.Lat || (std::isnan(lat) && std::isnan(c.Lat)));
      EXPECT_TRUE(lon == c.Long || (std::isnan(lon) && std::isnan(c.Long)));
      EXPECT_EQ(h, 100.0);
    } else if (!std::isnan(c.Lat) && !std::isnan(c.Long)) {
      EXPECT_NE(h, 100.0);
    }
  }
}

// One run of consecutive table rows sharing Name and Ellipsoid. Regions holds one entry per row,
// so a run covers rows First to First + Regions.size() − 1. For example, ADINDAN starts at 2 with
// seven regions, covering rows 2–8, so the next run must start at 9.
struct DatumGroup {
  int First;
  std::string_view Name;
  TGeoEllipsoid Ellipsoid;
  std::vector<std::string_view> Regions;
};

// Names, ellipsoids and regions of all rows as the interface defines them, in runs of
// consecutive rows with the same name and ellipsoid.
const std::vector<DatumGroup>& DatumGroups() {
  // Built once on first use. Names and regions are copied character for character, spaces and
  // punctuation included, because the test compares them exactly.
  static const std::vector<DatumGroup> groups = {
      {1, "ACCRA", gelWarOffice, {"Ghana"}},
      {2, "ADINDAN", gelClrk80,
       {"Burkina Faso", "Cameroon", "Ethiopa", "Mali", "Mean", "Senegal", "Sudan"}},
      {9, "ANTIGUA ISLAND ASTRO 1943", gelClrk80, {"Antigua"}},
      {10, "AIN EL ABD 1970", gelInt24, {"Bahrain", "Saudi Arabia"}},
      {12, "AMERICAN SAMOA 1962", gelClrk66, {"Samoa Islands"}},
      {13, "RD, AMERSFOORT", gelBess41, {"Netherlands"}},
      {14, "ANNA 1 ASTRO 1965", gelAuNat65, {"Cocos Islands"}},
      {15, "ARC 1950", gelClrk80,
       {"Southern Africa", "Botswana", "Burundi", "Lesotho", "Malawi", "Swaziland", "Zaire",
        "Zambia", "Zimbabwe"}},
      {24, "ARC 1960", gelClrk80, {"Kenya", "Tanzania"}},
      {26, "ASCENSION ISLAND 1958", gelInt24, {"Ascension"}},
      {27, "MONTSERRAT IS. ASTRO 1958", gelClrk80, {"Montserrat"}},
      {28, "ASTRO STATION 1952", gelInt24, {"Marcus Islands"}},
      {29, "ASTRO BACON E 1845", gelInt24, {"Iwo Jima"}},
      {30, "AUSTRALIAN GEODETIC 1966", gelAuNat65, {"Australia"}},
      {31, "AUSTRALIAN GEODETIC 1984", gelAuNat65, {"Australia"}},
      {32, "DJAKARTA", gelBess41, {"Indonesia"}},
      {33, "BEKAA BASE SOUTH END", gelClrk80IGN, {"Lebanon"}},
      {34, "BERMUDA 1957", gelClrk66, {"Bermuda"}},
      {35, "BISSAU", gelInt24, {"Guinea Bissau"}},
      {36, "BOGOTA OBSERVATORY", gelInt24, {"Colombia"}},
      {37, "BERNE (1898),", gelBess41, {"Switzerland"}},
      {38, "BUKIT RIMPAH", gelBess41, {"Indonesia"}},
      {39, "CAPE CANAVERAL", gelClrk66, {"Florida & Bahamas"}},
      {40, "CAMPO INCHAUSPE 1969", gelInt24, {"Argentina"}},
      {41, "CANTON ASTRO 1966", gelInt24, {"Phoenix Islands"}},
      {42, "CAPE", gelClrk80, {"South Africa"}},
      {43, "CAMP AREA ASTRO", gelInt24, {"Antarctica"}},
      {44, "S-JTSK", gelBess41, {"Czech Republic", "Slovakia"}},
      {46, "CARTHAGE", gelClrk80IGN, {"Tunisia"}},
      {47, "CHATHAM ISLAND ASTRO 1971", gelInt24, {"New Zealand"}},
      {48, "CHUA ASTRO", gelInt24, {"Paraguay"}},
      {49, "CH1903+", gelBess41, {"Switzerland"}},
      {50, "CORREGO ALEGRE", gelInt24, {"Brazil"}},
      {51, "OBSERVATOROI", gelClrk66, {"Mozambique South"}},
      {52, "CYPRUS 1935", gelHongKong63, {"Cyprus"}},
      {53, "ESTONIA 1937", gelBess41, {"Estonia"}},
      {54, "DABOLA", gelClrk80, {"Guinea"}},
      {55, "DECEPTION ISLAND", gelClrk80, {"Antarctica"}},
      {56, "GUX 1 ASTRO", gelInt24, {"Guadalcanal Island"}},
      {57, "EASTER ISLAND 1967", gelInt24, {"Easter Island"}},
      {58, "WAKE-ENIWETOK 1960", gelHough60, {"Marshall Islands"}},
      {59, "EUROPEAN DATUM 1950", gelInt24,
       {"Europe", "Western Europe", "Norway & Finland", "Denmark", "Channel Islands",
        "Portugal and Spain", "Portugal", "Balearic Islands", "Spain (except NW),", "Spain NW",
        "Gibraltar", "Italy - Sardinia", "Italy - Sicily", "Malta", "Former Yugoslavia N", "Greece",
        "Cyprus", "Turkey", "Algeria", "Tunisia", "Egypt", "Lebanon", "Iran", "Middle East",
        "Oman"}},
      {84, "EUROPEAN 1979", gelInt24, {"Europe", "Portugal"}},
      {86, "ETRF89", gelWGS84, {"Europe"}},
      {87, "FAHUD", gelClrk80, {"Oman"}},
      {88, "OBSERVATORIO MET. 1939", gelInt24, {"Flores"}},
      {89, "FORT THOMAS 1955", gelClrk80, {"St Kitts-Nevis"}},
      {90, "GAN 1970", gelInt24, {"Rep. of Maldives"}},
      {91, "GEOCENTRIC DATUM AUSTRALIA", gelWGS84, {"Australia"}},
      {92, "GEODETIC DATUM 1949", gelInt24, {"New Zealand"}},
      {93, "DOS 1968", gelInt24, {"Gizo Islands"}},
      {94, "GRACIOSA BASE SW 1948", gelInt24, {"Azores"}},
      {95, "GGRS87", gelWGS84, {"Greece"}},
      {96, "GUNUNG SEGARA", gelBess41, {"Indonesia"}},
      {97, "GUAM 1963", gelClrk66, {"Guam"}},
      {98, "HARTEBEESTHOCK 1994", gelWGS84, {"South Africa"}},
      {99, "HELSINKI, KALLIO CHURCH", gelInt24, {"Finland"}},
      {100, "HERAT NORTH", gelInt24, {"Afghanistan"}},
      {101, "MGI DATUM/HERMANNSKOGEL", gelBess41, {"Austria"}},
      {102, "HERMANNSKOGEL", gelBess41, {"Former Yugoslavia"}},
      {103, "HITO XVIII 1963", gelInt24, {"Chile"}},
      {104, "HJORSEY 1955", gelInt24, {"Iceland"}},
      {105, "HONG KONG 1963", gelInt24, {"Hong Kong"}},
      {106, "HONG KONG 1980", gelInt24, {"Hong Kong"}},
      {107, "HU-TZU-SHAN", gelInt24, {"Taiwan"}},
      {108, "HUNGARIAN DATUM 1972", gelGRS67, {"Hungary"}},
      {109, "BELLEVUE (IGN),", gelInt24, {"Efate Island"}},
      {110, "INDONESIAN 1974", gelIndo74, {"Indonesia"}},
      {111, "IRAQ-KUWAIT BOUNDARY 1992", gelWGS84, {"Iraq/ Kuwait"}},
      {112, "INDIAN", gelEver30, {"Bangladesh"}},
      {113, "INDIAN", gelEver56, {"India & Nepal"}},
      {114, "INDIAN", gelEverPak, {"Pakistan"}},
      {115, "INDIAN 1954", gelEver30, {"Thailand"}},
      {116, "INDIAN 1960", gelEver30, {"Con Son Island", "Vietnam"}},
      {118, "1 INDIAN 1975", gelEver30, {"Thailand"}},
      {119, "IRELAND 1965", gelModifAiry, {"Ireland"}},
      {120, "ISTS 061 ASTRO 1968", gelInt24, {"South Georgia"}},
      {121, "ISTS 073 ASTRO 1969", gelInt24, {"Diego Garcia"}},
      {122, "JOHNSTON ISLAND 1961", gelInt24, {"Johnston Island"}},
      {123, "KANDAWALA JACKSON?", gelEver30, {"Sri Lanka"}},
      {124, "KERTAU 1948", gelEver48, {"Malaysia W & Sing."}},
      {125, "KERGUELEN ISLAND 1949", gelInt24, {"Kerguelen Island"}},
      {126, "KOREAN GEODETIC SYSTEM 1995", gelWGS84, {"South Korea"}},
      {127, "KKJ", gelInt24, {"Finland"}},
      {128, "KUSAIE ASTRO 1951", gelInt24, {"Caroline Island"}},
      {129, "LC5 ASTRO 1961", gelClrk66, {"Cayman Brac"}},
      {130, "LEIGON", gelClrk80, {"Ghana"}},
      {131, "LIBERIA 1964", gelClrk80, {"Liberia"}},
      {132, "LISBON (Castelo di Sao Jorge), D7", gelInt24, {"Portugal"}},
      {133, "LKS94", gelWGS84, {"Lithuania"}},
      {134, "LUXEMBOURG NT", gelInt24, {"Luxembourg"}},
      {135, "LUZON", gelClrk66, {"Philipines - Mindanao", "Philipines"}},
      {137, "MASSAWA", gelBess41, {"Eritrea"}},
      {138, "MERCHICH", gelClrk80, {"Morroco"}},
      {139, "MIDWAY ASTRO 1961", gelInt24, {"Midway Islands"}},
      {140, "MAHE 1971", gelClrk80, {"Seychelles - Mahe Is."}},
      {141, "MINNA", gelClrk80, {"Cameroon", "Nigeria"}},
      {143, "ROME 1940", gelInt24, {"Italy mainland", "Italy - Sardinia", "Italy - Sicily"}},
      {146, "M'PORALOKO", gelClrk80, {"Gabon"}},
      {147, "VITI LEVU 1916", gelClrk80, {"Fiji - Viti Levu"}},
      {148, "NAHRWAN", gelClrk80,
       {"Oman - Masirah Island", "Saudi Arabia", "United Arab Emirates"}},
      {151, "NAPARIMA", gelInt24, {"Trinidad & Tobago"}},
      {152, "NORTH AMERICAN 1983", gelWGS84,
       {"US - Alaska", "US - Aleutian", "Canada", "US - CONUS", "US - Hawaii", "Mexico"}},
      {158, "NORTH AMERICAN 1927", gelClrk66,
       {"US - Alaska", "Canada", "Canada-Alberta/British Columbia", "US - Aleutian East",
        "US - Aleutian West", "Bahamas", "Canal Zone", "Caribbean", "Central America", "US - CONUS",
        "Cuba", "CanadaEast", "US - Eastern", "Greenland", "Canada - Manitoba/Ontario", "Mexico",
        "Canada - NW Territory", "San Salvador", "US - Western", "Canada - Yukon"}},
      {178, "NTF", gelClrk80IGN, {"France"}},
      {179, "NGO 1948", gelBesselMod, {"Norway"}},
      {180, "NORTH SAHARA 1959", gelClrk80, {"Algeria"}},
      {181, "BELGIUM DATUM 1972", gelInt24, {"Belgium"}},
      {182, "OLD EGYPTIAN 1907", gelHelm06, {"Egypt"}},
      {183, "ORDNANCE GB 1936", gelAiry30, {"GB - Great Britain"}},
      {184, "OLD HAWAI'IAN", gelClrk66,
       {"US - Hawaii Mean", "US - Hawaii", "US - Kauai", "US - Maui", "US - Oahu"}},
      {189, "OLD HAWAI'IAN", gelInt24,
       {"US - Hawaii", "US - Hawaii", "US - Kauai", "US - Maui", "US - Oahu"}},
      {194, "PALESTINE 1928", gelNahrwan29, {"Israel"}},
      {195, "AYABELLA LIGHTHOUSE", gelClrk80, {"Djibouti"}},
      {196, "PITCAIRN ASTRO 1967", gelInt24, {"Pitcairn Island"}},
      {197, "PICO DE LAS NIEVES.", gelInt24, {"Spain - Canary Islands"}},
      {198, "PORTO SANTO 1936.", gelInt24, {"Portugal - Maderia"}},
      {199, "PROV. S AMERICAN 1956", gelInt24,
       {"Bolivia", "Colombia", "Ecuador", "Guyana", "Chile North", "Peru", "South America",
        "Chile South", "Venezuela"}},
      {208, "POINT 58", gelClrk80, {"Burkina Faso & Niger"}},
      {209, "POINT NOIRE 1948", gelClrk80, {"Congo"}},
      {210, "PULKOVO 1942", gelKrass40, {"Russia", "Germany", "Estonia"}},
      {213, "PUERTO RICO & Virgin Is.", gelClrk66, {"Puerto Rico & Virgin Islands"}},
      {214, "QATAR NATIONAL 1974", gelInt24, {"Qatar"}},
      {215, "QATAR NATIONAL 1995", gelInt24, {"Qatar"}},
      {216, "QORNOQ ", gelInt24, {"Greenland South"}},
      {217, "DHDN (RAUENBERG),", gelBess41, {"Germany"}},
      {218, "REUNION ", gelInt24, {"Mascarene Is"}},
      {219, "RT90", gelBess41, {"Sweden"}},
      {220, "SANTO(DOS), 1965", gelInt24, {"Vanuatu - Espirito Santo"}},
      {221, "SOUTH AMERICAN 1969", gelSAm69,
       {"Argentina", "Galapagos", "Bolivia", "Brazil", "Chile", "Colombia", "Ecuador", "Guyana",
        "Paraguay", "Peru", "South America", "Trinidad", "Venezuela"}},
      {234, "SAO BRAZ", gelInt24, {"Santa Maria Islands"}},
      {235, "SAPPER HILL 1943 (2000 adj),", gelInt24, {"Falkland Islands"}},
      {236, "SCHWARZECK", gelBess41Nam, {"Namibia"}},
      {237, "SOUTH EAST ISLAND", gelClrk80, {"Seychelles"}},
      {238, "SOVIET GEODETIC SYSTEM 85", gelSGS85, {"Russia"}},
      {239, "PZ90 (GLONASS),", gelPZ90, {"Russia"}},
      {240, "SELVAGEM GRANDE 1938", gelInt24, {"Salvage Island"}},
      {241, "DOS 71/4", gelInt24, {"St Helena"}},
      {242, "SIERRA LEONE DATUM 1960", gelClrk80, {"Sierra Leone"}},
      {243, "SIRGAS", gelWGS84, {"South America"}},
      {244, "SOUTH ASIA", gelModifFish60, {"Singapore"}},
      {245, "S-42 (PULKOVO 1942),", gelKrass40, {"Albania"}},
      {246, "S-42 (PK42),", gelKrass40, {"Czechoslavakia"}},
      {247, "S-42 (PULKOVO 1942),", gelKrass40, {"Hungary", "Latvia"}},
      {249, "S-42 (PK 1942),", gelKrass40, {"Kazakhstan"}},
      {250, "SYSTEM 1942/58 (PULKOVO 1942),", gelKrass40, {"Poland"}},
      {251, "S-42 (PULKOVO 1942),", gelKrass40, {"Poland", "Romania", "Romania", "Afghanistan"}},
      {255, "TANANARIVE OBSERVATORY", gelInt24, {"Madagascar"}},
      {256, "TRISTAN ASTRO 1968", gelInt24, {"Tristan da Cunha"}},
      {257, "TETE", gelClrk66, {"Mozambique"}},
      {258, "TIMBALAI 1948 (Everest),", gelEverest, {"Malaysia E & Brunei"}},
      {259, "TIMBALAI 1968,Adj of 1948", gelBess41, {"Malaysia E & Brunei"}},
      {260, "TIMBALAI 1968, Adj of 1948", gelEverest, {"Malaysia E & Brunei"}},
      {261, "TIMBALAI 1948 (Bessel),", gelBess41, {"Malaysia E & Brunei"}},
      {262, "TOKYO", gelBess41, {"Japan", "South Korea", "Japan - Okinawa"}},
      {265, "TERN ISLAND (FRIG), 1961", gelInt24, {"Antarctica"}},
      {266, "VOIROL 1875", gelClrk80IGN, {"Algeria"}},
      {267, "WAKE ISLAND ASTRO 1952", gelInt24, {"Wake Island"}},
      {268, "WORLD GEODETIC SYSTEM 1972", gelWGS72, {"World"}},
      {269, "WORLD GEODETIC SYSTEM 1984", gelWGS84, {"World"}},
      {270, "YACARE ", gelInt24, {"Uruguay"}},
      {271, "ZANDERIJ", gelInt24, {"Suriname"}},
  };
  return groups;
}

TEST(DatumTable, NamesRegionsAndEllipsoids) {
  // Counts expanded rows. After each run it equals that run's last row.
  int row = 0;
  for (const DatumGroup& g : DatumGroups()) {
    // A gap or overlap between runs is reported with the name of the run that fails to start in
    // sequence.
    ASSERT_EQ(g.First, row + 1) << g.Name;
    for (std::string_view region : g.Regions) {
      ++row;
      // Checked before indexing, so a run that goes past the table stops the test instead of
      // reading beyond it.
      ASSERT_LE(row, GeoDatumCount);
      // Rows are numbered from 1, and row 0 is not compared here.
      const TGeoDatum& d = GeoDatumData[static_cast<std::size_t>(row)];
      EXPECT_EQ(d.Name, g.Name) << row;
      EXPECT_EQ(d.Region, region) << row;
      EXPECT_EQ(d.Ellipsoid, g.Ellipsoid) << row;
    }
  }
  // The runs together must cover the table exactly.
  EXPECT_EQ(row, GeoDatumCount);
  EXPECT_EQ(GeoDatumData[GeoDatumWGS84].Name, "WORLD GEODETIC SYSTEM 1984");
}

TEST(DatumTable, PublishedRows) {
  // Parameters are compared exactly as stored. The 86 and 269 rows are all zero, and 268 has only
  // tZ, s and rZ set.
  struct Row {
    int Nr;
    double tX, tY, tZ, s, rX, rY, rZ;
  };
  const Row rows[] = {
      {1, -199, 32, 322, 0, 0, 0, 0},
      {13, 565, 49.9, 465.8, 4.08, -0.409, 0.36, -1.869},
      {86, 0, 0, 0, 0, 0, 0, 0},
      {183, 446.448, -125.157, 542.06, -20.49, 0.15, 0.247, 0.8421},
      {268, 0, 0, 4.5, 0.219, 0, 0, 0.554},
      {269, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    const TGeoDatum& d = GeoDatumData[static_cast<std::size_t>(r.Nr)];
    EXPECT_EQ(d.tX, r.tX) << r.Nr;
    EXPECT_EQ(d.tY, r.tY) << r.Nr;
    EXPECT_EQ(d.tZ, r.tZ) << r.Nr;
    EXPECT_EQ(d.s, r.s) << r.Nr;
    EXPECT_EQ(d.rX, r.rX) << r.Nr;
    EXPECT_EQ(d.rY, r.rY) << r.Nr;
    EXPECT_EQ(d.rZ, r.rZ) << r.Nr;
  }
}

std::string Lower(std::string_view s) {
  std::string r(s);
  // The char is cast to unsigned char first, because tolower with a negative argument other than
  // EOF is undefined.
  for (char& ch : r) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return r;
}

bool LowerLetters(std::string_view s, std::size_t length) {
  // True only for exactly length characters, all in a–z. Capitals, digits or a wrong length fail.
  return s.size() == length &&
         std::all_of(s.begin(), s.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; });
}

TEST(CountryTable, OrderCodesAndCapitals) {
  EXPECT_EQ(CountryData[1].Name, "Afghanistan");
  EXPECT_EQ(CountryData[CountryCount].Name, "Zimbabwe");
  std::set<std::string> fips, iso2, iso3;
  // CountryData is indexed from 1 to its size, as the first and last checks above show.
  for (std::size_t i = 1; i <= CountryData.size(); ++i) {
    const TCountryRec& c = CountryData[i];
    SCOPED_TRACE(c.Name.str());
    if (i > 1) {
      // Strictly ascending ignoring case, so names are both sorted and distinct.
      EXPECT_LT(Lower(CountryData[i - 1].Name), Lower(c.Name));
    }
    EXPECT_TRUE(LowerLetters(c.FIPS, 2));
    EXPECT_TRUE(LowerLetters(c.ISO2, 2));
    EXPECT_TRUE(LowerLetters(c.ISO3, 3));
    fips.insert(c.FIPS.str());
    iso2.insert(c.ISO2.str());
    iso3.insert(c.ISO3.str());
    // Antarctica, and only Antarctica, has an empty capital.
    EXPECT_EQ(c.Capital.empty(), c.Name == "Antarctica");
    EXPECT_TRUE(std::fabs(c.Lat) <= 90 && std::fabs(c.CapLat) <= 90);
    EXPECT_TRUE(std::fabs(c.Long) <= 180 && std::fabs(c.CapLong) <= 180);
  }
  // Each code names one country.
  EXPECT_EQ(fips.size(), CountryData.size());
  EXPECT_EQ(iso2.size(), CountryData.size());
  EXPECT_EQ(iso3.size(), CountryData.size());
}

TEST(CountryTable, PublishedRows) {
  struct Row {
    std::size_t Index;
    const char *Name, *FIPS, *ISO2, *ISO3;
    double Lat, Long;
    const char* Capital;
    double CapLat, CapLong;
    int CapElevation;
  };
  // Antarctica's capital is empty, with coordinates (−90, 0). Netherlands shows a negative capital
  // elevation, −1.
  const Row rows[] = {
      {1, "Afghanistan", "af", "af", "afg", 33, 65, "Kabul", 34.5309, 69.1368, 1807},
      {3, "Algeria", "ag", "dz", "dza", 28, 3, "Algiers", 36.7658, 3.0319, 0},
      {8, "Antarctica", "ay", "aq", "ata", -90, 0, "", -90, 0, 0},
      {26, "Bolivia", "bl", "bo", "bol", -17, -65, "Sucre", -19.0421, -65.2559, 2783},
      {148, "Netherlands", "nl", "nl", "nld", 52.5, 5.75, "Amsterdam", 52.373, 4.8948, -1},
      {231, "Zimbabwe", "zi", "zw", "zwe", -20, 30, "Harare", -17.8292, 31.054, 1480},
  };
  for (const Row& r : rows) {
    const TCountryRec& c = CountryData[r.Index];
    EXPECT_EQ(c.Name, r.Name);
    EXPECT_EQ(c.FIPS, r.FIPS);
    EXPECT_EQ(c.ISO2, r.ISO2);
    EXPECT_EQ(c.ISO3, r.ISO3);
    EXPECT_EQ(c.Lat, r.Lat);
    EXPECT_EQ(c.Long, r.Long);
    EXPECT_EQ(c.Capital, r.Capital);
    EXPECT_EQ(c.CapLat, r.CapLat);
    EXPECT_EQ(c.CapLong, r.CapLong);
    EXPECT_EQ(c.CapElevation, r.CapElevation);
  }
}

}  // namespace
