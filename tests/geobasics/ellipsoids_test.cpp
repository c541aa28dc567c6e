/*
 * Checks the ellipsoid catalogue and the parameter helpers of the geobasics unit. The catalogue is
 * a set of parallel identifier, name and axis tables indexed by TGeoEllipsoid. The helpers derive
 * the reciprocal flattening and squared eccentricity from catalogue entries or from free numbers,
 * and recover the semi-minor axis from either. The invalid-argument cases go through
 * ExpectGeoError, so each error is checked by its exact message text and not only by its type.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "geobasics/geobasics.h"

using namespace vrk;

namespace {

// Raises with exactly this text, as the unit's error class.
template <typename F>
void ExpectGeoError(F f, const std::string& text) {
  // Only EVrkGeoBasicsError is caught here, so an exception of any other type escapes and gtest
  // reports it as a failure of the test.
  try {
    f();
    // This is reached only when f returns normally, so a missing throw is reported instead of
    // passing silently.
    ADD_FAILURE() << "no exception, expected \"" << text << "\"";
  } catch (const EVrkGeoBasicsError& e) {
    // The whole what() text is compared, so a reworded message fails as surely as a missing one.
    EXPECT_EQ(std::string(e.what()), text);
  }
}

TEST(EllipsoidCatalogue, IdentifiersNamesAndAxes) {
  EXPECT_EQ(GeoEllipsoidId[gelClrk80IGN], "gelClrk80IGN");
  EXPECT_EQ(GeoEllipsoidName[gelClrk80IGN], "Clarke 1880 (IGN)");
  EXPECT_EQ(GeoEllipsoidId[gelWGS84], "gelWGS84");
  EXPECT_EQ(GeoEllipsoidName[gelWGS84], "WGS 1984");
  EXPECT_EQ(GeoEllipsoidId[gelNahrwan29], "gelNahrwan29");
  EXPECT_EQ(GeoEllipsoidName[gelNahrwan29], "Nahrwan 1929");
  // EXPECT_EQ on doubles demands exact equality, so each stored axis must parse from the same
  // decimal as these literals.
  EXPECT_EQ(GeoEllipsoidData[gelWGS84].a, 6378137.0);
  EXPECT_EQ(GeoEllipsoidData[gelWGS84].b, 6356752.314245);
  EXPECT_EQ(GeoEllipsoidData[gelNahrwan29].a, 6378300.782);
  EXPECT_EQ(GeoEllipsoidData[gelNahrwan29].b, 6356566.42744);
  // These pin the enum's layout: gelNahrwan29 has ordinal 60, the type occupies one byte, and
  // hemiSouth is 1.
  EXPECT_EQ(static_cast<int>(gelNahrwan29), 60);
  EXPECT_EQ(sizeof(TGeoEllipsoid), 1u);
  EXPECT_EQ(static_cast<int>(hemiSouth), 1);

  // The set drops duplicates, so a size below GeoEllipsoidCount means two entries share an
  // identifier.
  std::set<std::string_view> ids(GeoEllipsoidId.begin(), GeoEllipsoidId.end());
  EXPECT_EQ(ids.size(), GeoEllipsoidCount) << "identifiers must be distinct";
  std::set<int> spheres;
  for (std::size_t i = 0; i < GeoEllipsoidCount; ++i) {
    EXPECT_EQ(GeoEllipsoidId[i].substr(0, 3), "gel") << i;
    EXPECT_FALSE(GeoEllipsoidName[i].empty()) << i;
    EXPECT_GE(GeoEllipsoidData[i].a, GeoEllipsoidData[i].b) << GeoEllipsoidId[i];
    // Entries with equal axes are collected here, and the next check demands exactly the four
    // named spheres, so an ellipsoid wrongly given b == a fails.
    if (GeoEllipsoidData[i].a == GeoEllipsoidData[i].b) spheres.insert(static_cast<int>(i));
  }
  EXPECT_EQ(spheres, (std::set<int>{gelSphere, gelAuthSph, gelInt24AuthSph, gelPopVisSphere}));
}

// Published reciprocal flattenings of the defining parameter sets; the catalogue stores
// the semi-minor axis rounded to 1e-6 m or coarser, so a transcription error of a few
// millimetres in an axis shows.
TEST(EllipsoidCatalogue, RecipFlatteningMatchesPublishedValues) {
  struct Case {
    TGeoEllipsoid Ellipsoid;
    double RecipFlat;
  };
  const Case cases[] = {
      {gelWGS84, 298.257223563},  {gelWGS72, 298.26},         {gelWGS66, 298.25},
      {gelWGS60, 298.3},          {gelClrk80RGS, 293.465},    {gelClrk66, 294.9786982},
      {gelBess41, 299.1528128},   {gelNewInt67, 298.2496154}, {gelInt24, 297.0},
      {gelEver56, 300.8017},      {gelGRS80, 298.257222101},  {gelAiry30, 299.3249646},
      {gelModifAiry, 299.3249646}, {gelKrass40, 298.3},       {gelHough60, 297.0},
      {gelHelm06, 298.3},         {gelGRS67, 298.247167427},  {gelClrk80IGN, 293.4660213},
      {gelDan76, 300.0},          {gelPlessis17, 308.64},     {gelPZ90, 298.257839303},
      {gelStruve60, 294.73},      {gelWarOffice, 296.0},      {gelIAG75, 298.257},
      {gelAuNat65, 298.25},       {gelSAm69, 298.25},         {gelCGCS2000, 298.257222101},
  };
  // A tolerance of 5e-5 in 1/f is a few millimetres in b. For WGS 84, d(1/f)/db = a/(a-b)^2 =
  // 6378137/21384.7^2 ≈ 0.014 per metre, so 5e-5 corresponds to about 3.6 mm.
  for (const Case& c : cases)
    EXPECT_NEAR(RecipFlattening(c.Ellipsoid), c.RecipFlat, 5e-5) << GeoEllipsoidId[c.Ellipsoid];
}

TEST(EllipsoidParameters, FromCatalogue) {
  // 1/(1 - b/a) of the stored WGS 84 axes, worked by hand to ten decimals.
  EXPECT_NEAR(RecipFlattening(gelWGS84), 298.2572235605, 5e-9);
  // A sphere yields 0, not infinity, so 0 stands for "no flattening" throughout this API.
  EXPECT_EQ(RecipFlattening(gelSphere), 0.0);
  EXPECT_EQ(RecipFlattening(gelPopVisSphere), 0.0);
  EXPECT_EQ(GeoEllEccSquared(gelSphere), 0.0);
  // 1 - b^2/a^2 of the stored axes.
  EXPECT_NEAR(GeoEllEccSquared(gelWGS84), 0.006694379990197, 1e-15);
  // Int24 has 1/f = 297, and 2f - f^2 = 0.0067340067 - 0.0000113367 = 0.0067226700.
  EXPECT_NEAR(GeoEllEccSquared(gelInt24), 0.006722670022, 1e-12);
}

TEST(EllipsoidParameters, FromFreeNumbers) {
  EXPECT_EQ(RecipFlattening(6378137.0, 6378137.0), 0.0);
  EXPECT_NEAR(RecipFlattening(6378137.0, 6356752.314245), 298.2572235605, 5e-9);

  const double e2 = GeoEllEccSquared(6378137.0, 6356752.314245);
  // Swapping the axes gives a bit-identical result, so the two-axis form does not depend on
  // argument order.
  EXPECT_EQ(e2, GeoEllEccSquared(6356752.314245, 6378137.0));
  EXPECT_NEAR(e2, 0.006694379990197, 1e-15);
  EXPECT_EQ(GeoEllEccSquared(5.0, 5.0), 0.0);

  // WGS 84 defining 1/f and its squared eccentricity 2f - f^2.
  EXPECT_NEAR(GeoEllEccSquared(298.257223563), 0.00669437999014, 1e-14);
  EXPECT_EQ(GeoEllEccSquared(0.0), 0.0);

  // With one argument the input is e^2 and the result is 1/f. e^2 = 0 (a sphere) gives 0, and e^2
  // = 1 (b = 0, f = 1) gives 1.
  EXPECT_EQ(RecipFlattening(0.0), 0.0);
  EXPECT_EQ(RecipFlattening(1.0), 1.0);
  EXPECT_NEAR(RecipFlattening(0.00669437999014), 298.257223563, 1e-7);

  // The result is b = a(1 - f). A 1/f of 0 means a sphere, so b equals a, and 1/f = 1 collapses b
  // to 0.
  EXPECT_EQ(EllipsoidMinAxFlat(6378137.0, 0.0), 6378137.0);
  EXPECT_NEAR(EllipsoidMinAxFlat(6378137.0, 298.257223563), 6356752.3142452, 1e-6);
  EXPECT_EQ(EllipsoidMinAxFlat(6378137.0, 1.0), 0.0);
  // The result is b = a*sqrt(1 - e^2), so e^2 = 0 returns a and e^2 = 1 returns 0.
  EXPECT_NEAR(EllipsoidMinAxEcc(6378137.0, 0.00669437999014), 6356752.3142452, 1e-6);
  EXPECT_EQ(EllipsoidMinAxEcc(6378137.0, 0.0), 6378137.0);
  EXPECT_EQ(EllipsoidMinAxEcc(6378137.0, 1.0), 0.0);
}

TEST(EllipsoidParameters, InvalidArgumentsRaise) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ExpectGeoError([] { EllipsoidMinAxFlat(6378137.0, -1.0); }, "invalid reciprocal flattening");
  // Between 0 and 1 the semi-minor axis would be negative.
  ExpectGeoError([] { EllipsoidMinAxFlat(6378137.0, 0.5); }, "invalid reciprocal flattening");
  // NaN must be rejected with the same message as out-of-range values.
  ExpectGeoError([&] { EllipsoidMinAxFlat(6378137.0, nan); }, "invalid reciprocal flattening");
  // e^2 must lie in 0..1, and both ends are accepted by the cases above.
  ExpectGeoError([] { EllipsoidMinAxEcc(6378137.0, -0.1); }, "invalid eccentricity");
  ExpectGeoError([] { EllipsoidMinAxEcc(6378137.0, 1.5); }, "invalid eccentricity");
  ExpectGeoError([&] { EllipsoidMinAxEcc(6378137.0, nan); }, "invalid eccentricity");
  // This overload takes e^2, which is why it shares the eccentricity message.
  ExpectGeoError([] { RecipFlattening(1.5); }, "invalid eccentricity");
  // Even -1e-12 raises, so there is no tolerance below zero.
  ExpectGeoError([] { RecipFlattening(-1e-12); }, "invalid eccentricity");
  ExpectGeoError([&] { RecipFlattening(nan); }, "invalid eccentricity");

  // GeoEllipsoidCount is one past the last valid identifier, the smallest value out of range.
  const auto bad = static_cast<TGeoEllipsoid>(GeoEllipsoidCount);
  ExpectGeoError([&] { RecipFlattening(bad); }, "invalid ellipsoid");
  ExpectGeoError([&] { GeoEllEccSquared(bad); }, "invalid ellipsoid");

  // The unit's errors are the family's errors.
  EXPECT_THROW(RecipFlattening(2.0), EVrkError);
}

}  // namespace
