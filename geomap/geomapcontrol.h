// The map control: a window control that shows one raster map image with its
// calibration, landmarks, viewport and mouse state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "geobasics/ellipsoids.h"
#include "geomap/calibration.h"
#include "geomap/calibration_records.h"
#include "geomap/geomapcontrol_types.h"
#include "geomap/geomaperror.h"
#include "geomap/landmark_records.h"
#include "geomap/tracks.h"
#include "platform/classes.h"
#include "platform/controls.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/types.h"
#include "support/basepack.h"

namespace vrk {

struct TMapView;
struct TScaleBarLayout;
struct TMouseGestures;

class TGeoMap : public TCustomControl {
 public:
  // Default of MaxMapPixels, the largest map image accepted (width x height).
  static constexpr int64_t DefaultMaxMapPixels = 3000000;
  // Landmark storage grows and shrinks in blocks of this many records.
  static constexpr int32_t LandMarkBlock = 1000;
  static constexpr int32_t MaxMouseTracePoints = 5000;
  static constexpr int32_t ZoomStackSize = 16;
  static constexpr int32_t NumLandMarkClasses = 256;
  // Largest cache limit: at 2/3 the scaled map holds at most 4/9 of the map's pixels.
  static constexpr double MaxCacheMagLimit = 2.0 / 3.0;
  // Range of the magnification a zoom (drag zoom, zoom box, ZoomAt) can set; hosts
  // keep their own zooming within it too.
  static constexpr double MinMagnification = 1e-4;
  static constexpr double MaxMagnification = 1e4;
  // A family of graticule or UTM grid lines with more lines than this across the map
  // is left out of the picture: a tiny spacing must not hang a paint.
  static constexpr int64_t MaxGraticuleLines = 10000;

  // A 500 x 400 control without a map. Raises EVrkGeoMapError "insufficient memory"
  // when the landmark storage cannot be had.
  explicit TGeoMap(TComponent* AOwner);
  ~TGeoMap() override;

  // From another TGeoMap: copies map, view, calibration, landmarks and gesture state,
  // without repainting; the mouse trace, the event handlers and the control's
  // position, size and parent stay. Any other source raises EConvertError.
  void Assign(const TPersistent* Source) override;
  void AssignTo(TPersistent* Dest) const override;

  // Forgets the map and its calibration and shows the empty message; the landmarks,
  // the bitmap of the map image, the view and the zoom history stay.
  void Clear();

  // Builds the picture of the control off screen and copies it to the window; does
  // nothing while SuppressPaint is set, and only notes the request while a paint
  // batch is open.
  void Paint() override;

  // A scope of changes that shows once. While a batch is open, every paint asked
  // for (each setter asks for one) is only noted; when the outermost batch of the
  // control ends, the control paints once if one was asked for, also when the batch
  // ends by an exception. Batches nest. The control must outlive the batch. An
  // error of that paint propagates from the destructor, unless the batch ends by
  // another exception, which then propagates instead.
  class TPaintBatch {
   public:
    explicit TPaintBatch(TGeoMap& Map);
    ~TPaintBatch() noexcept(false);
    TPaintBatch(const TPaintBatch&) = delete;
    TPaintBatch& operator=(const TPaintBatch&) = delete;

   private:
    TGeoMap& FMap;
    int FUncaught;
  };
  // Builds the picture of the control in the off-screen bitmap only.
  void ConstructInternalMapImg();
  // Draws the whole mouse trace onto Bitmap's canvas in control pixels; DX and DY
  // have no effect. Painting calls it with (0, 0, the off-screen picture).
  void DrawMouseTrace(int32_t DX, int32_t DY, TBitmap& Bitmap);

  // ---- mouse: the gesture MouseAction selects, MouseBox requests and the trace

  // The platform's mouse handlers, which run the gestures and then (MouseMove with the
  // position as a gesture limited it) fire the platform's mouse events; MouseUp fires
  // them first. X, Y are control pixels; any value is accepted.
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  // Runs Application().ProcessMessages() until the user has dragged a rectangle with
  // any button but the right one: true, with its corners in control pixels, Left <=
  // Right and Top <= Bottom. False, the arguments unchanged, when the request ends
  // otherwise: a right button, MouseBoxAbort, another MouseBox call, the application
  // terminated, or the control destroyed meanwhile. MouseAction is maNone while it
  // waits and restored afterwards (also when an event handler throws).
  bool MouseBox(int32_t& Left, int32_t& Top, int32_t& Right, int32_t& Bottom);
  // Ends a waiting MouseBox with false and removes its rectangle from the window.
  void MouseBoxAbort();
  // Empties the mouse trace and repaints.
  void ClearMouseTrace();
  // Appends map-image pixel MapPixel to the mouse trace as a drawn point would be
  // recorded, in MouseTraceColor and MouseTraceInvert, and repaints; EndStroke ends
  // the stroke at it, so that the next point starts a new one. False, recording and
  // painting nothing, when the trace holds MaxMouseTracePoints points already.
  bool AddTracePoint(const TPoint& MapPixel, bool EndStroke);

  // ---- published properties

  bool GetAllowPan() const;
  void SetAllowPan(bool Value);
  bool GetAntiAlias() const;
  void SetAntiAlias(bool Value);
  TCalibModel GetCalibModel() const;
  void SetCalibModel(TCalibModel Value);
  double GetCacheMagLimit() const;
  void SetCacheMagLimit(double Value);
  TColor GetColorBackGnd() const;
  void SetColorBakGnd(TColor Value);
  TColor GetColorGraticule() const;
  void SetColorGratLine(TColor Value);
  TColor GetColorCalibPoints() const;
  void SetColorGratPoints(TColor Value);
  TColor GetColorFrame() const;
  void SetColorFrame(TColor Value);
  bool GetConfinePanToMapImage() const;
  void SetConfinePan(bool Value);
  const std::string& GetEmptyMsg() const;
  void SetEmptyMsg(const std::string& Value);
  TFrameStyle GetFrameStyle() const;
  void SetFrameStyle(TFrameStyle Value);
  double GetGratLineDist() const;
  void SetGratLineDist(double Value);
  int32_t GetUTMGridDist() const;
  void SetUTMGridDist(int32_t Value);
  int32_t GetUTMZone() const;
  // Zone 1..60; other values are ignored. Neither refits nor repaints.
  void SetUTMZone(int32_t Value);
  THemisphere GetUTMHemisphere() const;
  void SetUTMHemisphere(THemisphere Value);
  TMouseActMode GetMouseAction() const;
  void SetMouseAction(TMouseActMode Value);
  TColor GetMouseTraceColor() const;
  void SetMouseTraceColor(TColor Value);
  bool GetMouseTraceInvert() const;
  void SetMouseTraceInvert(bool Value);
  TShowGrat GetShowGraticule() const;
  void SetShowGrat(TShowGrat Value);
  // Largest map image accepted, in pixels: DefaultMaxMapPixels unless a host raises
  // it, up to MaxBitmapPixels (values are limited to 1..MaxBitmapPixels). Applies to
  // the maps given afterwards; the one shown stays.
  int64_t GetMaxMapPixels() const;
  void SetMaxMapPixels(int64_t Value);
  // The off-screen picture and the scaled-map cache in 24 bits instead of 15, so that
  // gradients keep their shades. Off by default. Repaints.
  bool GetTrueColorPicture() const;
  void SetTrueColorPicture(bool Value);

  // ---- public properties

  // Control pixels per map-image pixel, and the map-image pixel at the control's
  // top-left corner. While an output (CopyToBMP, the printer) draws, its hooks read
  // the output's view here: target pixels per map pixel and its first map pixel.
  double GetMagnification() const;
  // A Value that is not positive and finite is ignored; any other is taken as is
  // (MinMagnification..MaxMagnification bound only the zooming operations). Repaints.
  void SetMagnification(double Value);
  TPoint GetTopLeft() const;
  // Any pixel, also outside the map; no confinement. Repaints.
  void SetTopLeft(const TPoint& P);
  // TopLeft and Magnification together, as the two setters would set them, with one
  // repaint. A Magnification that is not positive and finite changes and paints
  // nothing.
  void SetView(const TPoint& TopLeft, double Magnification);
  // Zooms by Factor about ControlPoint (control pixels): the magnification becomes
  // Magnification * Factor limited to MinMagnification..MaxMagnification, and the
  // map-image pixel under ControlPoint stays there, to within a map pixel:
  // TopLeft := rnd(TopLeft + ControlPoint / old - ControlPoint / new), rnd rounding
  // halves to even and saturating to 32 bits. True, after one repaint, when the
  // magnification changed; false, changing and painting nothing, when Factor is not
  // positive and finite or the limited magnification equals the current one. Works
  // without a map as well; the zoom history is not touched.
  bool ZoomAt(double Factor, const TPoint& ControlPoint);
  const std::string& GetMapImgName() const;
  std::string GetMapCaption() const;
  void SetMapCaption(const std::string& Value);
  bool GetSuppressPaint() const;
  void SetSuppressPaint(bool Value);
  int32_t GetRandSampleLimit() const;
  void SetRandSampleLimit(int32_t Value);
  // Captions without overlap (off by default): the landmark pass places captions in
  // list order, after the random thinning has chosen the landmarks it draws, and
  // leaves out a caption whose box (the text's extent, turned with it) overlaps one
  // already placed; the symbol stays unless DeclutterSymbols is set too. Symbols do not
  // block captions. Setting repaints.
  bool GetDeclutterCaptions() const;
  void SetDeclutterCaptions(bool Value);
  bool GetDeclutterSymbols() const;
  void SetDeclutterSymbols(bool Value);
  // Scale bar (off by default): a bar of a round length (1, 2 or 5 times a power of
  // ten of the units) of at most a quarter of the view's width, with its length as
  // text above it, in a corner of the view, 10 pixels from its edges. The length is
  // measured along the view's central row: the geodesic distance on the map's
  // ellipsoid between two pixels either side of the centre. Not drawn without a
  // calibration that places those pixels. Setting repaints; values outside the
  // enumerations are ignored.
  bool GetScaleBar() const;
  void SetScaleBar(bool Value);
  TCorners GetScaleBarCorner() const;
  void SetScaleBarCorner(TCorners Value);
  TScaleBarUnits GetScaleBarUnits() const;
  void SetScaleBarUnits(TScaleBarUnits Value);
  // Grid labels (off by default): while ShowGraticule draws parallels and meridians,
  // each is labelled with its value (GridLabelFormat, with as many decimals as the
  // spacing needs, and N, S, E or W) where it first crosses each of its edges of the
  // view: parallels at the left and right, meridians at the top and bottom, in the
  // graticule colour on white, 4 pixels inside the edges. A label that would leave
  // that area or meet one placed before (parallels from south to north first, then
  // meridians from west to east) or the scale bar is left out. While ShowGraticule
  // draws the UTM grid, its lines are labelled the same way with their value in km
  // (as many decimals as UTMGridDist needs): northing lines at the left and right,
  // then easting lines at the top and bottom. Setting repaints; a format outside the
  // enumeration is ignored.
  bool GetGridLabels() const;
  void SetGridLabels(bool Value);
  TDegreeFormat GetGridLabelFormat() const;
  void SetGridLabelFormat(TDegreeFormat Value);
  // Latitude and longitude (degrees) of the map-image pixel of the last mouse press.
  // False, with Lat and Long untouched, when the control has had no press yet or the
  // calibration cannot convert that pixel.
  bool GetLastMClick(double& Lat, double& Long) const;
  // The same one at a time, with 0.0 where GetLastMClick would say false.
  double GetLastMClickLatitude() const;
  double GetLastMClickLongitude() const;
  // Slot of the zoom history: 0 the view pushed last, -1 the one before, down to
  // -15; an empty entry for any other index.
  TZoomStackEntry GetZoomStackEntry(int32_t Index) const;
  // Point Index (1-based) of the mouse trace with X the longitude and Y the latitude;
  // when the map cannot convert it, its map-image pixel with Flags -1. Any other
  // Index gives zeros with Flags -1.
  TMTracePoint GetMTracePoint(int32_t Index) const;

  // Read access for hosts: the calibration record and the size of the map image
  // (0 x 0 without a map).
  const TCalibData& GetCalibData() const;
  int32_t GetMapWidth() const;
  int32_t GetMapHeight() const;
  int32_t GetNumLandMarks() const;

  // Inner state, read-only: the map image at full resolution, the off-screen picture,
  // the scaled-map cache with its magnification (0 = invalid), the landmark storage
  // capacity and the number of recorded trace points.
  const TBitmap& GetMapImage() const;
  const TBitmap& GetInternalMapImg() const;
  const TBitmap& GetScaledMap() const;
  double GetCacheMag() const;
  // How often the scaled-map cache has been built since construction.
  int64_t GetCacheRebuildCount() const;
  int32_t GetLandMarkCapacity() const;
  int32_t GetMTraceCount() const;

  // ---- map image

  // Loads the map image from a JPEG (".jpg", ".jpeg") or BMP (".bmp") file; letter
  // case of the extension is ignored, other extensions read nothing. A missing file
  // empties the map without error: a host learns that nothing was loaded from
  // GetMapImgName() (then empty) and GetMapWidth() (then 0). An image of more than MaxMapPixels pixels is
  // refused from its header, before decoding, with EVrkGeoMapError; the previous
  // picture, name, size and view then stay. Damaged files raise the platform's error.
  void SetMapImgName(const std::string& Value);
  // Takes a copy of Bitmap as the map image, named "$unknown$"; the pixel limit as above.
  void SetMapBitMap(const TBitmap& Bitmap);
  // Renames the map image file to NewName reduced to short-file-name characters,
  // keeping its directory and extension. False, changing nothing, when there is no
  // map file, the reduced name is empty, another file of that name exists, or the
  // rename fails.
  bool RenameMapImg(const std::string& NewName);
  // Saves the map image as a JPEG file and its calibration beside it: in FileName's
  // directory, under its base name with ".jpg" and ".xml" whatever its extension
  // (ID names the calibration section). MapImgName then holds the bare "<base>.jpg",
  // which the calibration file names. The calibration goes to a scratch file that
  // is renamed only after the image is written; when anything fails, no scratch file
  // stays and MapImgName and the calibration's MapName keep their values. I/O and
  // encoder errors propagate. No repaint.
  void SaveMap(const std::string& FileName, const std::string& ID);

  // ---- calibration file (its form: geomap/calibration_file.h)
  //
  // The readers change nothing when they return false or raise: the section is read
  // aside and taken whole. On success they load the map image the section names
  // (SetMapImgName with the name as written; the record keeps it lower-cased), put
  // the record and model in place, fit the model without recomputing the file's
  // corners and resolution, and repaint once. Errors are EVrkGeoMapError in component
  // form: "invalid type of graticule line: type=\"...\"", "specified number of
  // calibration points and actual number does not match", "calibration data exceed
  // capacity (25 lines, 10 points per line, 200 points)", "calibration section has
  // more than 100 elements"; errors of loading the map image and I/O errors propagate.

  // The file name last given to SetCalDatName.
  const std::string& GetCalDatName() const;
  // With an existing regular file: remembers FileName and loads its first section;
  // with no file of that name: forgets the map image (MapImgName empty, size 0 x 0).
  // Then repaints. A name that is no regular file raises EInOutError.
  void SetCalDatName(const std::string& FileName);
  // Writes the calibration as one section to a text file open for writing, after
  // CalcExtentsAndResolution and MapName := MapImgName (both stay changed).
  void WriteCalDataToOpenXMLFile(TTextFile& F, bool WriteHeader, const std::string& Id);
  // Writes a file holding this one section, through a scratch file renamed over
  // FileName when complete; on failure FileName is untouched and no scratch stays.
  void SaveCalDataAsXML(const std::string& FileName, const std::string& Id);
  // Writes the section to the stream at its position: the declaration, the
  // resolution (also 0.000) and the calibration points' element (also empty) always.
  void SaveCalDataAsXML(TStream& Stream, const std::string& Id);
  // Reads the section of that Id (case ignored; empty: the first) from the file's
  // position; false when there is none.
  bool ReadCalDataFromOpenXMLFile(TTextFile& F, const std::string& Id);
  // False, changing nothing, when no file of that name exists; a name that is no
  // regular file raises EInOutError.
  bool LoadCalDataFromXML(const std::string& FileName, const std::string& Id);
  // Reads from the stream's position; false for a null stream.
  bool LoadCalDataFromXML(TMemoryStream* Stream, const std::string& Id);

  // ---- generated maps

  // Makes a map of the range Lat1..Lat2 by Long1..Long2 (degrees, either order) on a
  // Width x Height 24-bit image (at least 100 x 100; steps not above 0 become 1),
  // ruled with a labelled graticule every LatStep and LongStep degrees when DrawGrid,
  // then drawn on by DrawProc (may be null), and calibrates it with cmEquiRect from
  // nine points. More than MaxMapPixels pixels raise EVrkGeoMapError, changing
  // nothing.
  void CreateEmptyMapInMemory(double Lat1, double Long1, double Lat2, double Long2, double LatStep,
                              double LongStep, int32_t Width, int32_t Height, bool DrawGrid,
                              TMapDrawProc DrawProc);
  // Makes the map as above on a 4-bit image, always with the graticule, and writes
  // it as FileName with the extension ".bmp" and its calibration (identifier
  // "Vrk_geomap_caldata", model cmBiquadraticPn) as FileName with ".xml", then loads
  // that calibration and its image. Both files are written under scratch names and
  // renamed into place only when both are complete; until then neither the files
  // nor the control change. Raises EVrkGeoMapError for more than MaxMapPixels
  // pixels (before anything is written), EInOutError or the image writer's error
  // when writing fails, and EVrkGeoMapError "cannot load the generated map <xml
  // name>" when the written files do not load.
  void CreateAndLoadEmptyMap(const std::string& FileName, double Lat1, double Long1, double Lat2, double Long2,
                             double LatStep, double LongStep, int32_t Width, int32_t Height, TMapDrawProc DrawProc);

  // ---- output (pixels of the target; a magnification is target pixels per map pixel)

  // Puts the last built picture of the control on the clipboard, without its two
  // outer pixel rings (the frame): a bitmap of the control's size whose ring 1 is a
  // black outline and ring 0 stays as created. Does not render.
  void CopyToClipboard();
  // Puts the whole map at full size (pf24bit, FMapWidth x FMapHeight) with its data
  // layers on the clipboard; nothing without a map.
  void CopyEntireMapToClipboard();
  // Draws the map into the rectangle (Left, Top)-(Right, Bottom) of Bitmap, map
  // pixel P at its top-left corner, D bitmap pixels per map pixel, clipped to the
  // bitmap; the rest of the bitmap stays. Nothing for a D that is not positive and
  // finite or an empty rectangle.
  void CopyToBMP(TBitmap& Bitmap, const TPoint& P, double D, int32_t Left, int32_t Top, int32_t Right,
                 int32_t Bottom);
  // Prints the view fitted into the page scaled by D about its centre (D outside
  // (0, 1] means 1) with a black frame, as one document of one page on Printer().
  // An error on the way aborts the document and propagates.
  void PrintIt(double D);
  // On the open printer page: the view the control shows, its top-left at page
  // pixel (A, B), D page pixels per control pixel; A and B then lie just right of
  // and below it. Nothing (A, B kept) for a D that is not positive and finite.
  // Outside a document raises EPrinter.
  void CopyToOpenPrinter(int32_t& A, int32_t& B, double D);
  // On the open printer page: Content 1 the whole map, otherwise the view, as large
  // as fits into R with its aspect ratio, centred in R, with a frame of FrameWidth
  // pixels of FrameColor (a TColor) along the inside of the drawn area (0: none).
  void CopyToOpenPrinter(const TRect& R, int32_t Content, int32_t FrameWidth, int32_t FrameColor);
  // On the open printer page: the map region (X1, Y1)-(X2, Y2) (map pixels) with
  // its top-left at page pixel P, Width pixels wide, its height in proportion.
  // Nothing for an empty region or Width <= 0.
  void CopyToOpenPrinter(const TPoint& P, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Width);
  // Width A and height B (pixels) of what CopyToOpenPrinter(R, Content, ...) draws;
  // 0, 0 when it draws nothing.
  void CalcExtentsOfPrint(const TRect& R, int32_t Content, int32_t& A, int32_t& B);

  // ---- viewport

  // Control pixel to map-image pixel: (rnd(P.X / Magnification) + TopLeft.X, likewise
  // Y), rnd rounding halves to even; saturates to 32 bits.
  TPoint ControlToMapImage(const TPoint& P) const;
  // Map-image pixel to control pixel: (rnd((P.X - TopLeft.X) * Magnification),
  // likewise Y); saturates to 32 bits.
  TPoint MapImageToControl(const TPoint& P) const;
  // Keeps TopLeft inside the map so that the map fills the window where it can; no repaint.
  void PanMapToFillWindow();
  // Centres the view on map-image pixel P, confines it to the map (whatever
  // ConfinePanToMapImage says) and repaints.
  void BringMapPixelToCenter(const TPoint& P);
  // Centres the view on a geographic position (degrees), kept inside the map image,
  // and repaints. A position the calibration cannot convert changes and paints nothing.
  void BringLocationToCenter(double Lat, double Long);
  // Shows the whole map at the largest magnification that fits, from its top-left
  // corner. Does nothing without a map or in a control of zero size.
  void ZoomFitPage();
  // Resamples the map image itself by Factor (averaging when AntiAlias is set) into a
  // 24-bit picture; calibration pixels, the mouse trace and the last mouse press are
  // scaled with it, the calibration refits, the view goes to (0, 0) and the control
  // repaints. Does nothing without a map, for a Factor that is not positive and
  // finite, or when a side would be below one pixel. A result of more than
  // MaxMapPixels pixels raises EVrkGeoMapError with the would-be size, changing nothing.
  void ResizeMap(double Factor);
  // Resamples so that the longer side becomes NewSize pixels (as ResizeMap(Factor)).
  void ResizeMap(int32_t NewSize);
  // Pushes the current view on the ring of ZoomStackSize views (not while loading).
  void ZoomStateOnStack();
  // Returns to view Index of the history (0 the last pushed, down to -15) and
  // repaints; an index outside -15..0 or an empty slot does nothing. The history is
  // not changed.
  void ZoomHistory(int32_t Index);
  void ClearZoomHistory();

  // ---- landmarks
  //
  // Positions are 1..GetNumLandMarks(). A class given as int32_t is normalised: below
  // -1 or above 255 counts as -1, which means every class. Distances are compared as
  // (latitude - Lat)^2 + (longitude - Long)^2 in degrees. OnLandMarkAction is asked
  // before each landmark is added or removed; a handler that clears Allowed keeps that
  // landmark, and one that changes this map's landmarks ends the asking operation when
  // it returns, with nothing more applied. Storage grows in whole blocks of
  // LandMarkBlock records and goes back to one block when the list empties; when it
  // cannot grow, EVrkGeoMapError "insufficient memory" is raised and the list stays
  // as it was.

  // Appends a landmark at (Lat, Long) degrees with altitude Alti; the members not
  // given come from the landmark template. Repaints unless the handler refused it.
  void AddLandMark(double Lat, double Long, double Alti);
  void AddLandMark(double Lat, double Long, double Alti, const TLMIdentifier& Id, TDateTime Date);
  // CapText keeps its first 80 bytes; CapSize is in points.
  void AddLandMark(double Lat, double Long, double Alti, const std::string& CapText, int32_t CapSize,
                   TColor CapColor);
  void AddLandMark(double Lat, double Long, double Alti, const TLMIdentifier& Id, TDateTime Date,
                   const std::string& CapText, int32_t CapSize, TColor CapColor);
  // Every member but the caption given; the caption comes whole from the template.
  void AddLandMark(double Lat, double Long, double Alti, TLandMarkElement Element, uint8_t LMClass,
                   const TLMIdentifier& Id, TDateTime Date, int32_t UserTag, TColor ColorFg, TColor ColorBg,
                   int32_t Size, bool Transparent, int32_t Direction, int32_t Length);

  // Removing: every operation that finds a non-empty list clears HighLM and repaints,
  // also when the handler refused everything. The remaining landmarks keep their
  // positions below the first one removed; later ones are moved into the gaps.

  // Every landmark of the class strictly within Radius degrees of (Lat, Long); the
  // number removed.
  int32_t RemoveLandMark(double Lat, double Long, int32_t LMClass, double Radius);
  // Every landmark of the class with longitude strictly between Rect.Left and
  // Rect.Right and latitude strictly between Rect.Top and Rect.Bottom, in whichever
  // order each pair comes; no wrap across 180 degrees. The number removed.
  int32_t RemoveLandMark(const TRectDouble& Rect, int32_t LMClass);
  // The landmark of the class nearest to (Lat, Long), the lowest position on ties;
  // the position it had, 0 when none was removed.
  int32_t RemoveLandMark(double Lat, double Long, int32_t LMClass);
  // The landmark at Index; Index when removed, else 0. An empty list is left alone
  // without repainting.
  int32_t RemoveLandMark(int32_t Index);
  // The landmark at the last position; on an empty list only repaints.
  void RemoveLastLandMark();
  // Every landmark of the class.
  void RemoveAllLandMarks(uint8_t LMClass);
  // Empties the list without asking OnLandMarkAction; clears HighLM, repaints.
  void RemoveAllLandMarks();

  // Position of the landmark of the class nearest to (Lat, Long), the lowest on ties;
  // 0 when there is none. Class visibility is not consulted.
  int32_t FindLandMark(double Lat, double Long, int32_t LMClass) const;
  // A copy of the landmark at Index; an all-zero record for any other Index.
  TLandMark GetLandMarkData(int32_t Index) const;
  // Replaces the landmark at Index and repaints, without asking OnLandMarkAction; any
  // other Index is ignored.
  void SetLandMarkData(int32_t Index, const TLandMark& Data);

  // Landmarks of a hidden class are not drawn. Setting repaints, also when unchanged.
  bool GetClassVisibility(uint8_t LMClass) const;
  void SetClassVisibility(uint8_t LMClass, bool Visible);

  // Position of the landmark drawn again in the highlight colours; 0 for none. Values
  // outside 0..GetNumLandMarks() count as 0; a change repaints.
  int32_t GetHighLM() const;
  void SetHighLM(int32_t Index);
  // Line and fill colour and transparency of the highlight; repaints.
  void SetHighLightProperties(TColor ColorFg, TColor ColorBg, bool Transparent);

  // The record every AddLandMark takes its unnamed members from; setting it does not
  // repaint.
  const TLandMark& GetLandMarkTemplate() const;
  void SetLandMarkTemplate(const TLandMark& Value);

  // ---- calibration (each change of reference data or model refits and repaints)
  //
  // Units, models and errors of each call are those of TMapCalibration
  // (geomap/calibration.h): graticule points serve cmParabolicIp (Value in degrees),
  // geographic points the four point models (degrees), UTM points cmUTM (metres in the
  // map's zone); (X, Y) are map-image pixels.

  bool AddCalibPoint(TGratLineKind Kind, double Value, int32_t X, int32_t Y);
  bool AddCalibPoint(double Lat, double Long, int32_t X, int32_t Y);
  bool AddCalibPoint(double Northing, double Easting, int32_t Zone, THemisphere Hemisphere, int32_t X, int32_t Y);
  bool RemoveCalibPoint(TGratLineKind Kind, double Value, int32_t X, int32_t Y);
  bool RemoveCalibPoint(int32_t X, int32_t Y);
  bool RestoreLastDeletedCalPoint();
  void ClearCalibData();
  // Replaces the reference data and the model at once, zone, hemisphere and
  // ellipsoid included, as a calibration file is read: one fit and one repaint
  // instead of one per point. Corners and resolution are the record's own
  // (CalcExtentsAndResolution computes them).
  void TakeCalibration(const TCalibData& Data, TCalibModel Model);
  void RecalcCalibration();
  void CalcExtentsAndResolution();
  bool IsPositionWithinMap(double Lat, double Long) const;

  bool RecalcGratMat();
  void CalcEquiRectCalibration();
  void CalcBiquadraticCalibration();
  void CalcMillerCylCalibration();
  void CalcConicCalibration();
  void CalibQuality(double& QualX, double& QualY) const;

  double CalcLatitude(int32_t X, int32_t Y, bool& Valid) const;
  double CalcLatitude(const TPoint& P, bool& Valid) const;
  double CalcLongitude(int32_t X, int32_t Y, bool& Valid) const;
  double CalcLongitude(const TPoint& P, bool& Valid) const;
  // Latitude and longitude (degrees) of map-image pixel (X, Y) in one call; see
  // TMapCalibration::CalcLatLong.
  bool CalcLatLong(int32_t X, int32_t Y, double& Lat, double& Long) const;
  bool CalcPixelCoords(double Lat, double Long, int32_t& X, int32_t& Y) const;
  bool CalcPixelCoordsUTM(double Northing, double Easting, int32_t& X, int32_t& Y) const;
  int32_t CalcUTMyFromNorthingX(double Northing, int32_t X) const;
  int32_t CalcUTMxFromEastingY(double Easting, int32_t Y) const;
  // Northing and easting in metres of a position in the map's own UTMZone and
  // UTMHemisphere (also beyond the zone's borders); false when not computable.
  bool GeoToUTM(double Lat, double Long, double& Northing, double& Easting) const;

  // ---- landmark file
  //
  // A landmark section: the line <gmlandmarks sig="Tessaline" vers="1.0" id="...">,
  // one <landmark ... /> element per landmark with all its members, </gmlandmarks>.
  // Texts are stored between double quotes as they are; the file cannot hold a
  // double quote in them.

  // Reads section Id of the file (see ReadLandMarksFromOpenXMLFile), closes it and
  // repaints. False, with nothing changed and no repaint, when the file does not
  // exist or cannot be opened. A name that exists but is no regular file raises
  // EInOutError.
  bool LoadLandMarks(const std::string& FileName, const std::string& Id);
  // Reads lines of F from its position up to the start-tag line of section Id
  // (letter case and blanks at either end ignored; an empty Id takes the first
  // section) and replaces the landmark list with the landmark elements that follow,
  // up to </geomap> or the end of F: landmark elements of later sections are read
  // too. HighLM becomes 0; no repaint, OnLandMarkAction is not asked. False, with
  // nothing changed, when there is no such section. Read errors (EInOutError) and
  // lack of memory (EVrkGeoMapError "insufficient memory") leave the list, its
  // capacity and HighLM as they were.
  bool ReadLandMarksFromOpenXMLFile(TTextFile& F, const std::string& Id);
  // Writes the file (XML declaration and section Id) through a scratch file that
  // replaces FileName only when complete, so a failed save leaves an existing file as
  // it was. Raises EVrkGeoMapError, writing nothing, when Id holds a double quote or a
  // line break or a landmark's Id, caption text or font name holds a double quote;
  // EInOutError on write errors or for a name that is no regular file.
  void SaveLandmarks(const std::string& FileName, const std::string& Id);
  // Writes section Id at F's position, preceded by the XML declaration when XMLHeader
  // is set; lines end in CR LF. Raises as SaveLandmarks does, writing nothing for
  // texts the file cannot hold.
  void WriteLandMarksToOpenXMLFile(TTextFile& F, bool XMLHeader, const std::string& Id);

  // ---- tracks, drawn above the graticule and below the landmarks; each change repaints

  TMapTracks& GetTracks();
  const TMapTracks& GetTracks() const;

  // ---- events raised on behalf of hosts and derived classes

  void DoZoomPanEvent();
  void DoSelectRectEvent(int32_t Kind, double A, double B, double C, double D);

  // ---- events (fired only when assigned)

  TProgressEvent OnDataLoading;
  TRenderEvent OnDataRendered;
  TRenderEvent OnBeforeRenderData;
  TDrawLandMarkEvent OnDrawLandmark;
  TMapImgRequestEvent OnMapImageRequest;
  TLandMarkActionEvent OnLandMarkAction;
  TZoomPanEvent OnZoomPan;
  TOnRubberBandActionEvent OnBeginRubberBand;
  TOnRubberBandActionEvent OnContinueRubberBand;
  TOnRubberBandActionEvent OnEndRubberBand;
  TSelectRectEvent OnSelectRect;

 protected:
  // The control's state by concern (geomap/internal/geomap_state.h), for derived
  // classes that must reach inside: tests, benchmarks and the control's own parts.
  struct TState;
  TState& State() { return *FState; }
  const TState& State() const { return *FState; }

  [[noreturn]] void RaiseError(const std::string& Text) const;
  [[noreturn]] void RaiseMapTooLarge(int64_t Width, int64_t Height) const;
  // Reads a BMP file into the map image, reporting progress to OnDataLoading.
  void LoadMapBitmapFile(const std::string& FileName);
  // Storage for Count landmarks: whole blocks of LandMarkBlock, at least one.
  static int32_t LandMarkCapacityFor(int32_t Count);
  // Gives the landmark storage Capacity records, keeping those in use; shrinking
  // releases the memory. Raises "insufficient memory", changing nothing, on failure.
  void SetLandMarkCapacity(int32_t Capacity);
  // Every change of the landmark list calls this, so that an operation that asked
  // OnLandMarkAction can tell whether the handler changed the list under it.
  void LandMarksChanged();
  // The map image changed: the calibration learns its size.
  void MapImageChanged();
  // Takes on the size of a newly accepted picture and shows it from its top-left corner.
  void TakeOnMapImage();
  // Refuses a generated image above GetMaxMapPixels() pixels.
  void CheckGeneratedSize(int32_t Width, int32_t Height) const;

  // The calibration reader behind LoadCalDataFromXML and ReadCalDataFromOpenXMLFile:
  // from F when FromTextFile, else from Stream.
  bool ReadCalDataIntern(bool FromTextFile, TTextFile* F, TStream* Stream, const std::string& Id);

  // The control's own view (its size, magnification and top-left), drawing on Canvas.
  TMapView ControlView(TCanvas* Canvas) const;
  // The view the public conversions answer with: the output's while one is drawn
  // (so that its hooks see it), the control's otherwise.
  TMapView CurrentView() const;

  // ---- layers of the picture, called only by the layer sequence, in this order.
  // Each draws through its View alone, never through the control's view.
  // Graticule or UTM grid with the calibration-point markers (only while
  // ShowGraticule is not sgNone).
  void DrawGraticuleLayer(const TMapView& View);
  // One calibration-point marker at map-image pixel (X, Y); the graticule layer
  // interleaves markers with its lines.
  void DrawCalibPointMarker(const TMapView& View, int32_t X, int32_t Y);
  // The tracks (geomap/tracks.cpp).
  void DrawTrackLayer(const TMapView& View);
  // Every landmark of a visible class, with its caption.
  void DrawLandmarkPass(const TMapView& View);
  // The highlight landmark on top, in the highlight colours.
  void DrawHighlightLandmark(const TMapView& View);
  // The grid labels (geomap/graticule.cpp).
  void DrawGridLabelLayer(const TMapView& View);
  // The scale bar (geomap/scale_bar.cpp), and the metres one drawn pixel of View
  // spans along its central row; false when the calibration cannot tell.
  void DrawScaleBarLayer(const TMapView& View);
  bool ScaleBarMetresPerPixel(const TMapView& View, double& MetresPerPixel) const;
  // The drawn-area box of the bar with its text, and where each part goes when
  // Layout is given; false when no bar is drawn.
  bool ScaleBarBox(const TMapView& View, TRect& Box, TScaleBarLayout* Layout = nullptr);
  // The mouse trace in View.
  void DrawMouseTraceLayer(const TMapView& View);
  // After Paint's copy to the window: redraws a gesture shape still being dragged,
  // which the copy has just erased.
  void DrawGestureShapes();

  // One complete build of the off-screen picture, layer by layer.
  void BuildPicture();
  // Steps of the picture shared with the output: the empty state on View's area,
  // the message at area pixel (10, 10); the map and the data layers with the hooks.
  // Painting takes the control's view again after each hook, which may have moved it.
  void DrawEmptyState(const TMapView& View);
  void DrawDataLayers(const TMapView& View);
  // Output: the map from map pixel TopLeft at Magnification into Area of Target,
  // clipped to it, through a view of its own.
  void RenderOutput(TCanvas& Target, const TRect& Area, const TPoint& TopLeft, double Magnification);
  // The visible part of the map, from the cache or straight from the map image.
  void DrawMapLayer(const TMapView& View);
  // Rebuilds the scaled-map cache when View asks for one it does not hold.
  void UpdateScaledMapCache(const TMapView& View);
  // Whether the cache holds the map at View's magnification and the current stretch mode.
  bool CacheServesView(const TMapView& View) const;
  // Whether the cached map fills every pixel of View, so no background shows.
  bool CacheCoversView(const TMapView& View) const;
  // The map's pixels changed: its scaled copies (cache and halvings) go.
  void DropScaledMaps();
  // For a map beyond DefaultMaxMapPixels seen at Magnification below 1, the nearest
  // halving of the map at least as fine as the view, with Source (map pixels) taken
  // to its pixels; the map image itself otherwise.
  TBitmap& MapSourceFor(double Magnification, TRect& Source);

 private:
  // The steps shared by the landmark operations, and the mouse gesture handlers
  // (geomap/internal/mouse_gestures.h).
  friend struct TLandMarkStore;
  friend struct TMouseGestures;

  std::unique_ptr<TState> FState;
};

}  // namespace vrk
