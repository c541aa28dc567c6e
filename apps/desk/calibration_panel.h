// Calibrating a picture in the desktop application: the reference points with their
// fit (TCalibrationSession), the docked table that shows and edits them
// (TCalibrationPanel) and the dialog that takes a clicked point's position.
#pragma once

#include <QDialog>
#include <QDockWidget>
#include <cstdint>
#include <string>
#include <vector>

#include <vrkgeo.h>

#include "apps/map_source.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;

namespace vrk::desk {

// A reference point as the user gave it.
struct TDeskRefPoint {
  cli::TRefPoint Ref;
  std::string Typed;  // the position as typed
  bool Enabled = true;
  // Residual in pixels after the last fit; NaN where there is none.
  double DX = 0, DY = 0;
};

// The reference points of the map being calibrated, their model and the undo history.
// Every change refits the map at once with the enabled points (one fit, one paint).
class TCalibrationSession {
 public:
  explicit TCalibrationSession(TGeoMap& Map) : FMap(Map) {}

  const std::vector<TDeskRefPoint>& Points() const { return FPoints; }
  TCalibModel Model() const { return FModel; }
  void Add(int32_t X, int32_t Y, double Lat, double Long, const std::string& Typed);
  void SetPosition(std::size_t Index, double Lat, double Long, const std::string& Typed);
  void SetEnabled(std::size_t Index, bool Enabled);
  void Remove(std::size_t Index);
  void SetModel(TCalibModel Model);
  // Takes back the last change; false when there is none.
  bool Undo();
  // Starts over on the map as it is now (a new picture): the history goes, and the
  // points of its calibration (of a point model) become the reference points. Without
  // reference points the map keeps that calibration.
  void Reset();

  // Outcome of the last fit: whether the model is determined, a line saying how well
  // it fits or why it does not, the root mean square residual of the enabled points
  // and the enabled point farthest from its fit (-1 without a fit).
  bool Fitted() const { return FFitted; }
  const std::string& Summary() const { return FSummary; }
  double Rms() const { return FRms; }
  int32_t Worst() const { return FWorst; }
  // Changed since the last MarkSaved (or Reset).
  bool Modified() const { return FModified; }
  void MarkSaved() { FModified = false; }

 private:
  void Remember();
  void Refit();
  // Residuals, worst point and summary of the fit the map holds.
  void Measure(int32_t Enabled);

  TGeoMap& FMap;
  std::vector<TDeskRefPoint> FPoints;
  TCalibModel FModel = cmEquiRect;
  TCalibData FOriginal;
  TCalibModel FOriginalModel = cmUndefined;
  struct TSnapshot {
    std::vector<TDeskRefPoint> Points;
    TCalibModel Model;
  };
  std::vector<TSnapshot> FUndo;
  bool FFitted = false;
  std::string FSummary;
  double FRms = 0;
  int32_t FWorst = -1;
  bool FModified = false;
};

// Asks for the position of a clicked pixel: its x and y (set from the click) and the
// position in any form vrkgeo convert reads. Enter accepts, Tab moves between the
// fields; a position that cannot be read is reported in the dialog, which keeps the
// text and stays open.
class TPositionDialog : public QDialog {
  Q_OBJECT

 public:
  TPositionDialog(QWidget* Parent, int32_t X, int32_t Y, const QString& Position = QString());
  int32_t PixelX() const;
  int32_t PixelY() const;
  double Lat() const { return FLat; }
  double Long() const { return FLong; }
  QString Typed() const;
  QLineEdit* PositionEdit() const { return FPosition; }
  QString Message() const;

  void accept() override;

 private:
  QSpinBox* FX;
  QSpinBox* FY;
  QLineEdit* FPosition;
  QLabel* FMessage;
  double FLat = 0, FLong = 0;
};

// The docked table of reference points: enable, position (editable), residuals; the
// model; the fit's quality. Delete removes the selected point.
class TCalibrationPanel : public QDockWidget {
  Q_OBJECT

 public:
  TCalibrationPanel(QWidget* Parent, TCalibrationSession& Session);
  // Shows the session as it is now.
  void Refresh();
  QTableWidget* Table() const { return FTable; }
  QComboBox* ModelBox() const { return FModel; }
  QString SummaryText() const;
  // Removes the selected point.
  void RemoveSelected();

 signals:
  // A message for the status bar (a position that could not be read).
  void Message(const QString& Text);

 private:
  void CellChanged(int Row, int Column);

  TCalibrationSession& FSession;
  QTableWidget* FTable;
  QComboBox* FModel;
  QLabel* FSummary;
  bool FFilling = false;
};

}  // namespace vrk::desk
