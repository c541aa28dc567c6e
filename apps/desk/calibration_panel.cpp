/*
 * Keeps the user's reference points and calibration model, and lets the user edit them in a table.
 * Before each change, TCalibrationSession snapshots the points and model onto an undo stack. After
 * the change it refits the map: the enabled points go through cli::SetPointCalibration into the
 * map's calibration data. When enough points are given and the checks pass, Measure computes each
 * point's residual, the root mean square, the worst point and a summary line. TPositionDialog
 * reads the typed position when it is accepted. TCalibrationPanel mirrors the session into a
 * table; its edits call the session and then Refresh rebuilds every row, with FFilling muting the
 * cellChanged signals that the rebuild raises.
 */
#include "apps/desk/calibration_panel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "apps/convert_lines.h"

namespace vrk::desk {

namespace {

// Marks a residual that does not exist; Refresh shows it as an empty cell through std::isnan, and
// Measure writes it where PointResidual fails.
constexpr double NoResidual = std::numeric_limits<double>::quiet_NaN();

// Readable names of the six models, indexed by TCalibModel.
constexpr const char* ModelTitles[] = {"graticule lines (parabolic)", "biquadratic", "conic conformal",
                                       "Miller cylindrical", "equirectangular", "UTM"};

// Column indices in the order of the header labels set in the panel's constructor; Refresh and
// CellChanged address cells by them, and colCount must stay last because it gives the number of
// columns.
enum TColumn { colOn, colX, colY, colPosition, colLat, colLong, colDX, colDY, colCount };

}  // namespace

// Snapshots the state before the caller mutates it, so Undo returns to exactly this state. Each
// mutator calls it only after its guard passes, so calls that change nothing leave no undo step
// and do not mark the session modified.
void TCalibrationSession::Remember() {
  FUndo.push_back(TSnapshot{FPoints, FModel});
  FModified = true;
}

// Appends the point, keeping the typed text beside the parsed position, then refits at once with
// all enabled points.
void TCalibrationSession::Add(int32_t X, int32_t Y, double Lat, double Long, const std::string& Typed) {
  Remember();
  TDeskRefPoint p;
  p.Ref = cli::TRefPoint{X, Y, Lat, Long};
  p.Typed = Typed;
  FPoints.push_back(p);
  Refit();
}

void TCalibrationSession::SetPosition(std::size_t Index, double Lat, double Long, const std::string& Typed) {
  // An index past the end is ignored without an undo step.
  if (Index >= FPoints.size()) return;
  Remember();
  FPoints[Index].Ref.Lat = Lat;
  FPoints[Index].Ref.Long = Long;
  FPoints[Index].Typed = Typed;
  Refit();
}

void TCalibrationSession::SetEnabled(std::size_t Index, bool Enabled) {
  // Setting a point to the state it already has is ignored as well, so re-checking the same box
  // adds no history.
  if (Index >= FPoints.size() || FPoints[Index].Enabled == Enabled) return;
  Remember();
  FPoints[Index].Enabled = Enabled;
  Refit();
}

void TCalibrationSession::Remove(std::size_t Index) {
  if (Index >= FPoints.size()) return;
  Remember();
  // Later points move up one index; the table follows because the panel refreshes after the call.
  FPoints.erase(FPoints.begin() + static_cast<std::ptrdiff_t>(Index));
  Refit();
}

void TCalibrationSession::SetModel(TCalibModel Model) {
  // Values at or past cmUndefined are rejected, as is choosing the model already in use.
  if (Model >= cmUndefined || Model == FModel) return;
  Remember();
  FModel = Model;
  Refit();
}

bool TCalibrationSession::Undo() {
  if (FUndo.empty()) return false;
  // Moves the last snapshot back. The session stays marked modified even when this returns to the
  // saved state.
  FPoints = std::move(FUndo.back().Points);
  FModel = FUndo.back().Model;
  FUndo.pop_back();
  FModified = true;
  Refit();
  return true;
}

// Drops the points and the whole history, then takes the map's present calibration as the one
// restored when the user removes every point.
void TCalibrationSession::Reset() {
  FPoints.clear();
  FUndo.clear();
  FModified = false;
  FOriginal = FMap.GetCalibData();
  FOriginalModel = FMap.GetCalibModel();
  const bool utm = FOriginalModel == cmUTM;
  // Only models strictly between cmParabolicIp and cmUndefined give reference points; with any
  // other model the list stays empty and FModel keeps its value.
  if (FOriginalModel > cmParabolicIp && FOriginalModel < cmUndefined) {
    FModel = FOriginalModel;
    // The calibration points are read from index 1 through NumCalPoints inclusive.
    for (int32_t i = 1; i <= FOriginal.NumCalPoints; ++i) {
      const TCalPoint& c = FOriginal.CalPoints[i];
      TDeskRefPoint p;
      p.Ref = cli::TRefPoint{c.X, c.Y, c.Lat, c.Long};
      // For a UTM calibration, the stored pair is passed to UTMToLatLong as UTM coordinates in the
      // map's zone, hemisphere and ellipsoid, and becomes latitude and longitude.
      if (utm) UTMToLatLong(c.Long, c.Lat, FOriginal.UTMZone, FOriginal.UTMSouth, FOriginal.Ellipsoid, p.Ref.Lat, p.Ref.Long);
      char text[64];
      // Nine significant digits in "lat long" form, which the table's position column reads back
      // through ReadAnyPosition when edited.
      std::snprintf(text, sizeof text, "%.9g %.9g", p.Ref.Lat, p.Ref.Long);
      p.Typed = text;
      FPoints.push_back(p);
    }
  }
  FFitted = false;
  FWorst = -1;
  FRms = 0;
  FSummary.clear();
  // Measures the residuals against the calibration the map already holds, without refitting. Every
  // point is enabled here, so the count equals the list's size.
  if (!FPoints.empty()) Measure(static_cast<int32_t>(FPoints.size()));
}

void TCalibrationSession::Refit() {
  // Clears the last fit's outcome and every residual, so a fit that stops early shows no stale
  // numbers.
  FFitted = false;
  FWorst = -1;
  FRms = 0;
  std::vector<cli::TRefPoint> refs;
  for (TDeskRefPoint& p : FPoints) {
    p.DX = p.DY = NoResidual;
    if (p.Enabled) refs.push_back(p.Ref);
  }
  // Reached only when no points remain at all; points that are all disabled still go on with an
  // empty refs.
  if (FPoints.empty()) {
    // Nothing of the user's left: the map's own calibration again.
    FMap.TakeCalibration(FOriginal, FOriginalModel);
    FSummary = "no reference points";
    return;
  }
  const int32_t needed = cli::PointsNeeded(FModel);
  int32_t zone = 0;
  bool south = false;
  // The UTM zone and hemisphere come from the first enabled point.
  if (!refs.empty() && FModel == cmUTM) {
    char band = 0;
    GeoToUTMZone(refs[0].Lat, refs[0].Long, zone, band);
    south = refs[0].Lat < 0;
  }
  // Starts from the map's current data, so fields that SetPointCalibration does not set are kept.
  TCalibData data = FMap.GetCalibData();
  cli::SetPointCalibration(data, FModel, refs, zone, south);
  FMap.TakeCalibration(data, FModel);
  // The map has taken the partial calibration already; for example, 2 enabled points where 3 are
  // needed gives "the model needs 3 points, 2 given".
  if (static_cast<int32_t>(refs.size()) < needed) {
    FSummary = "the model needs " + std::to_string(needed) + " points, " + std::to_string(refs.size()) + " given";
    return;
  }
  // GeoToUTMZone leaves the zone at 0 for a position it gives no zone.
  if (FModel == cmUTM && zone == 0) {
    FSummary = "the first point lies outside the UTM area";
    return;
  }
  // A failure while computing extents or checking the calibration becomes the summary, and FFitted
  // stays false.
  try {
    FMap.CalcExtentsAndResolution();
    cli::CheckCalibration(FMap, refs[0]);
  } catch (const std::exception& e) {
    FSummary = e.what();
    return;
  }
  Measure(static_cast<int32_t>(refs.size()));
}

// Residuals are computed for every point, disabled ones included, so the table shows how far they
// fall; only enabled points count towards the RMS and the worst point.
void TCalibrationSession::Measure(int32_t Enabled) {
  FFitted = true;
  FWorst = -1;
  double sum = 0, worst = -1;
  for (std::size_t i = 0; i < FPoints.size(); ++i) {
    TDeskRefPoint& p = FPoints[i];
    if (!cli::PointResidual(FMap, p.Ref, p.DX, p.DY)) {
      p.DX = p.DY = NoResidual;
      continue;
    }
    if (!p.Enabled) continue;
    // For example, DX 3 and DY 4 give a distance of 5, which adds 25 to the sum.
    const double d = std::hypot(p.DX, p.DY);
    sum += d * d;
    if (d > worst) {
      worst = d;
      FWorst = static_cast<int32_t>(i);
    }
  }
  // Divides by the number of enabled points: distances 3 and 4 give sqrt(25 / 2), about 3.54 px.
  FRms = std::sqrt(sum / static_cast<double>(Enabled));
  double qx = 0, qy = 0;
  FMap.CalibQuality(qx, qy);
  char text[160];
  // The worst point is printed 1-based to match the table's row numbers; without any enabled
  // residual FWorst stays -1 and prints as 0.
  std::snprintf(text, sizeof text, "rms %.2f px, worst %.2f px (point %d); quality %.2f px in x, %.2f px in y", FRms,
                worst, FWorst + 1, qx, qy);
  FSummary = text;
}

TPositionDialog::TPositionDialog(QWidget* Parent, int32_t X, int32_t Y, const QString& Position) : QDialog(Parent) {
  setWindowTitle("Reference point");
  auto* form = new QFormLayout;
  FX = new QSpinBox;
  FY = new QSpinBox;
  // Both spin boxes accept ±1,000,000, so a pixel given by the click is taken as it is.
  for (QSpinBox* s : {FX, FY}) s->setRange(-1000000, 1000000);
  FX->setValue(X);
  FY->setValue(Y);
  FPosition = new QLineEdit(Position);
  FPosition->setPlaceholderText("47.5 8.25, 47°30'N 8°15'E, 32n 500000 5300000, 32TMT4351561002");
  form->addRow("Position", FPosition);
  form->addRow("x (pixel)", FX);
  form->addRow("y (pixel)", FY);
  FMessage = new QLabel;
  FMessage->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(FMessage);
  layout->addWidget(buttons);
  // Tab goes from the position to x and then to y, and typing starts in the position field.
  setTabOrder(FPosition, FX);
  setTabOrder(FX, FY);
  FPosition->setFocus();
}

int32_t TPositionDialog::PixelX() const { return FX->value(); }
int32_t TPositionDialog::PixelY() const { return FY->value(); }
QString TPositionDialog::Typed() const { return FPosition->text(); }
QString TPositionDialog::Message() const { return FMessage->text(); }

// Closes only when the position reads. ReadAnyPosition fills FLat and FLong; on failure its
// message is shown and the dialog stays open with the text kept.
void TPositionDialog::accept() {
  std::string error;
  if (!cli::ReadAnyPosition(FPosition->text().toStdString(), FLat, FLong, error)) {
    FMessage->setText(QString::fromStdString(error));
    FPosition->setFocus();
    return;
  }
  QDialog::accept();
}

TCalibrationPanel::TCalibrationPanel(QWidget* Parent, TCalibrationSession& Session)
    : QDockWidget("Reference points", Parent), FSession(Session) {
  setObjectName("calibration");
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  FModel = new QComboBox;
  // Items are added in ModelTitles order, so a combo index is used directly as a TCalibModel.
  for (const char* title : ModelTitles) FModel->addItem(title);
  layout->addWidget(FModel);
  FTable = new QTableWidget(0, colCount);
  FTable->setHorizontalHeaderLabels({"on", "x", "y", "position", "latitude", "longitude", "dx", "dy"});
  FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  FTable->setSelectionMode(QAbstractItemView::SingleSelection);
  FTable->verticalHeader()->setVisible(true);
  FTable->horizontalHeader()->setSectionResizeMode(colPosition, QHeaderView::Stretch);
  layout->addWidget(FTable);
  FSummary = new QLabel;
  FSummary->setWordWrap(true);
  layout->addWidget(FSummary);
  setWidget(body);

  // QComboBox::activated fires only on the user's choice, not on the setCurrentIndex call in
  // Refresh, so refreshing does not loop back here.
  connect(FModel, &QComboBox::activated, this, [this](int Index) {
    FSession.SetModel(static_cast<TCalibModel>(Index));
    Refresh();
  });
  // cellChanged also fires for the items that Refresh creates; the FFilling flag filters those
  // out.
  connect(FTable, &QTableWidget::cellChanged, this, &TCalibrationPanel::CellChanged);
  // Delete acts only while focus is in the table or its children.
  auto* del = new QShortcut(QKeySequence::Delete, FTable, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(del, &QShortcut::activated, this, &TCalibrationPanel::RemoveSelected);
  Refresh();
}

QString TCalibrationPanel::SummaryText() const { return FSummary->text(); }

void TCalibrationPanel::RemoveSelected() {
  // currentRow is -1 when no row is selected.
  const int row = FTable->currentRow();
  if (row < 0) return;
  FSession.Remove(static_cast<std::size_t>(row));
  Refresh();
}

void TCalibrationPanel::Refresh() {
  // Raised during the rebuild so that CellChanged ignores the cellChanged signals that setItem
  // emits.
  FFilling = true;
  const auto& points = FSession.Points();
  const int current = FTable->currentRow();
  FTable->setRowCount(static_cast<int>(points.size()));
  // Every cell is replaced by a new item; only the position column stays editable, and the
  // checkbox is changed by checking it.
  const auto cell = [this](int Row, int Column, const QString& Text, bool Editable) {
    auto* item = new QTableWidgetItem(Text);
    if (!Editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    FTable->setItem(Row, Column, item);
    return item;
  };
  const auto residual = [](double V) { return std::isnan(V) ? QString() : QString::number(V, 'f', 2); };
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TDeskRefPoint& p = points[i];
    const int r = static_cast<int>(i);
    QTableWidgetItem* on = cell(r, colOn, QString(), false);
    on->setFlags(on->flags() | Qt::ItemIsUserCheckable);
    on->setCheckState(p.Enabled ? Qt::Checked : Qt::Unchecked);
    cell(r, colX, QString::number(p.Ref.X), false);
    cell(r, colY, QString::number(p.Ref.Y), false);
    cell(r, colPosition, QString::fromStdString(p.Typed), true);
    cell(r, colLat, QString::number(p.Ref.Lat, 'f', 6), false);
    cell(r, colLong, QString::number(p.Ref.Long, 'f', 6), false);
    cell(r, colDX, residual(p.DX), false);
    cell(r, colDY, residual(p.DY), false);
    // The worst point's whole row is drawn in red.
    if (r == FSession.Worst())
      for (int c = 0; c < colCount; ++c) FTable->item(r, c)->setForeground(QColor(200, 0, 0));
  }
  // Restores the selection only if that row still exists, for example not after the last row was
  // removed.
  if (current >= 0 && current < FTable->rowCount()) FTable->setCurrentCell(current, colPosition);
  FModel->setCurrentIndex(FSession.Model());
  FSummary->setText(QString::fromStdString(FSession.Summary()));
  FFilling = false;
}

void TCalibrationPanel::CellChanged(int Row, int Column) {
  // Besides the refill guard, rejects rows that the session no longer has.
  if (FFilling || Row < 0 || static_cast<std::size_t>(Row) >= FSession.Points().size()) return;
  if (Column == colOn) {
    FSession.SetEnabled(static_cast<std::size_t>(Row), FTable->item(Row, colOn)->checkState() == Qt::Checked);
  } else if (Column == colPosition) {
    const std::string typed = FTable->item(Row, colPosition)->text().toStdString();
    double lat = 0, lon = 0;
    std::string error;
    // Unreadable text is reported through the Message signal and leaves the session as it was; the
    // Refresh below then puts the last accepted text back in the cell.
    if (cli::ReadAnyPosition(typed, lat, lon, error)) {
      FSession.SetPosition(static_cast<std::size_t>(Row), lat, lon, typed);
    } else {
      emit Message(QString::fromStdString("point " + std::to_string(Row + 1) + ": " + error));
    }
  }
  // Rebuilds after every edit so that new residuals, the worst point and the summary appear.
  Refresh();
}

}  // namespace vrk::desk
