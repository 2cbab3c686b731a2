/*
 * Edits a sound-velocity profile as a plot and as a three-column table (depth, SV, hits) that
 * share one Points vector. LoadProfile fills Points, then the view extents and the table follow.
 * Table edits return through ReadProfileGrid, while drags and lasso deletes change Points directly
 * and refill the table. Every pixel-to-value conversion builds its scales afresh from the extents,
 * Margin and the plot's current size, so a resize or a wheel zoom changes the mapping without
 * other state. The plot's paint, mouse and wheel events arrive through eventFilter, and Save &&
 * Close accepts only once the whole table reads back.
 */
#include "planning/uSVPGraph.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/formats.h"
#include "app/settingsfile.h"
#include "app/typednumber.h"
#include "platform/prompts.h"
#include "ui/QuarixTranslation.h"

// Starts null; this file never assigns it.
TfSVPGraph* fSVPGraph = nullptr;

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Cells of a new row have no item, so item() gives null and one is made; an existing item only
// gets its text replaced.
void SetCell(QTableWidget* t, int row, int column, const QString& text) {
  auto* item = t->item(row, column);
  if (!item) t->setItem(row, column, new QTableWidgetItem(text));
  else item->setText(text);
}

// A cell without an item reads as empty text.
std::string Cell(const QTableWidget* t, int row, int column) {
  const auto* item = t->item(row, column);
  return item ? item->text().toStdString() : std::string();
}

// The plot: paints and reports its mouse through the window.
class PlotBox : public QWidget {
 public:
  // Tracking makes move events arrive with no button held, which drives the hover cursor and the
  // coordinate label.
  explicit PlotBox(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }
};
}  // namespace

TfSVPGraph::TfSVPGraph(QWidget* parent) : QDialog(parent) {
  setObjectName("fSVPGraph");
  setWindowTitle("SVP Profile Graph - Drag Points or Lasso Select");
  resize(900, 550);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setHandleWidth(5);
  PaintBox1 = new PlotBox(Splitter1);
  PaintBox1->setObjectName("PaintBox1");
  // The paint step fills the whole box white first, so Qt need not clear it.
  PaintBox1->setAttribute(Qt::WA_OpaquePaintEvent);
  PanelGrid = new QWidget(Splitter1);
  PanelGrid->setObjectName("PanelGrid");
  PanelGrid->setFixedWidth(195);
  auto* gridLayout = new QVBoxLayout(PanelGrid);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  StringGrid1 = new QTableWidget(0, 3, PanelGrid);
  StringGrid1->setObjectName("StringGrid1");
  StringGrid1->verticalHeader()->hide();
  StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
  bAddRow = new QPushButton("Add Row", PanelGrid);
  bAddRow->setObjectName("bAddRow");
  bAddRow->setFixedHeight(40);
  bDeleteRow = new QPushButton("Delete Row", PanelGrid);
  bDeleteRow->setObjectName("bDeleteRow");
  bDeleteRow->setFixedHeight(40);
  gridLayout->addWidget(StringGrid1);
  gridLayout->addWidget(bAddRow);
  gridLayout->addWidget(bDeleteRow);
  Splitter1->addWidget(PaintBox1);
  Splitter1->addWidget(PanelGrid);
  // Only the plot takes extra width; the table panel has a fixed width.
  Splitter1->setStretchFactor(0, 1);
  outer->addWidget(Splitter1, 1);

  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(50);
  auto* bottom = new QHBoxLayout(Panel1);
  Label1 = new QLabel("Drag points to edit SV, or draw lasso to select spikes", Panel1);
  Label1->setObjectName("Label1");
  bDeleteSelected = new QPushButton("Delete Selected (0)", Panel1);
  bDeleteSelected->setObjectName("bDeleteSelected");
  bDeleteSelected->setEnabled(false);
  // The doubled ampersand shows one literal "&" instead of marking a shortcut key.
  bSaveAndClose = new QPushButton("Save && Close", Panel1);
  bSaveAndClose->setObjectName("bSaveAndClose");
  bCancel = new QPushButton("Cancel", Panel1);
  bCancel->setObjectName("bCancel");
  bottom->addWidget(Label1, 1);
  bottom->addWidget(bDeleteSelected);
  bottom->addWidget(bSaveAndClose);
  bottom->addWidget(bCancel);
  outer->addWidget(Panel1);

  connect(bDeleteSelected, &QPushButton::clicked, this, [this] { bDeleteSelectedClick(); });
  connect(bAddRow, &QPushButton::clicked, this, [this] { bAddRowClick(); });
  connect(bDeleteRow, &QPushButton::clicked, this, [this] { bDeleteRowClick(); });
  connect(bSaveAndClose, &QPushButton::clicked, this, [this] { bSaveAndCloseClick(); });
  connect(bCancel, &QPushButton::clicked, this, [this] { bCancelClick(); });
  // The clicked row and column are ignored; StringGrid1Click reads the current row itself.
  connect(StringGrid1, &QTableWidget::cellClicked, this, [this] { StringGrid1Click(); });

  // Runs after every widget exists, because it installs filters on the plot and on the table's
  // viewport.
  FormCreate();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TfSVPGraph::FormCreate() {
  // The plot's painting and mouse handling all happen in eventFilter; PlotBox has no handlers of
  // its own.
  PaintBox1->installEventFilter(this);
  // From the viewport only wheel events are taken, so wheeling over the table zooms the plot
  // instead of scrolling the table.
  StringGrid1->viewport()->installEventFilter(this);
  StringGrid1->setHorizontalHeaderLabels({"Depth (m)", "SV (m/s)", "Hits"});
  FitTableColumns();
}

void TfSVPGraph::FitTableColumns() {
  // Columns of 60 pixels, wider where a caption needs more, and the panel
  // wide enough for all of them beside a vertical scroll bar.
  const QHeaderView* header = StringGrid1->horizontalHeader();
  int total = 0;
  for (int c = 0; c < StringGrid1->columnCount(); ++c) {
    // A caption whose hint is 72 gets 72 pixels; one whose hint is 50 gets 60.
    const int width = std::max(60, header->sectionSizeHint(c));
    StringGrid1->setColumnWidth(c, width);
    total += width;
  }
  // Example: columns 60 + 72 + 60 = 192, plus a 1-pixel frame on both sides and a 15-pixel scroll
  // bar, gives 209, so the panel grows past 195.
  const int needed = total + 2 * StringGrid1->frameWidth() + StringGrid1->verticalScrollBar()->sizeHint().width();
  PanelGrid->setFixedWidth(std::max(195, needed));
}

void TfSVPGraph::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  // A new font or style changes the caption widths, so the columns are fitted again.
  if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) FitTableColumns();
}

// ---- model ----

void TfSVPGraph::LoadProfile(const std::vector<std::string>& lines) {
  // Points are replaced outright; Modified is left as it was.
  Points = svp::ParseProfile(lines);
  ComputeExtents();
  FillProfileGrid();
  PaintBox1->update();
}

// Only Points are stored, so table edits that were never read back are left out.
void TfSVPGraph::StoreProfile(std::vector<std::string>& lines) const { lines = svp::ProfileLines(Points); }

void TfSVPGraph::SetExtents(const svp::ViewExtents& v) {
  MinSV = v.MinSV;
  MaxSV = v.MaxSV;
  MinDepth = v.MinDepth;
  MaxDepth = v.MaxDepth;
}

void TfSVPGraph::ComputeExtents() {
  // The current extents go in as v's starting values.
  svp::ViewExtents v{MinSV, MaxSV, MinDepth, MaxDepth};
  svp::ComputeExtents(Points, v);
  SetExtents(v);
}

void TfSVPGraph::FillProfileGrid() {
  // The row count is set first so every SetCell addresses an existing row; surplus rows are
  // dropped.
  StringGrid1->setRowCount(static_cast<int>(Points.size()));
  for (int i = 0; i < static_cast<int>(Points.size()); ++i) {
    const TSVPPoint& p = Points[static_cast<std::size_t>(i)];
    SetCell(StringGrid1, i, 0, QString::number(p.depth));
    // The table shows SV to two decimals, so a dragged SV is rounded to 0.01 m/s the next time the
    // table is read back.
    SetCell(StringGrid1, i, 1, Q(FormatFixed(p.SV, 2)));
    SetCell(StringGrid1, i, 2, QString::number(p.hits));
  }
}

bool TfSVPGraph::ReadProfileGrid() {
  // Rows are collected into a local vector, so Points stay unchanged when any cell is refused.
  std::vector<TSVPPoint> points;
  for (int r = 0; r < StringGrid1->rowCount(); ++r) {
    TSVPPoint p;
    int column = -1;
    const std::string hits = Cell(StringGrid1, r, 2);
    // Depth, SV and hits are checked in that order and the first bad cell wins; a blank hits cell
    // counts as 1. Example: row 3 with SV "15x0" gives column 1 and a message starting "Row 3 - ".
    if (!ReadTypedInteger(Cell(StringGrid1, r, 0), p.depth)) column = 0;
    else if (!ReadTypedNumber(Cell(StringGrid1, r, 1), p.SV)) column = 1;
    else if (TrimBlanks(hits).empty()) p.hits = 1;
    else if (!ReadTypedInteger(hits, p.hits)) column = 2;
    if (column >= 0) {
      // A measured point is never dropped: the cell is refused and shown.
      static const char* const kNames[] = {"Depth (m)", "SV (m/s)", "Hits"};
      // The refused cell becomes current and the table takes focus, so the user lands on it.
      StringGrid1->setCurrentCell(r, column);
      StringGrid1->setFocus();
      prompts::ShowMessage(Q(translation::FillIn(InCurrentLanguage("Row %1"), {std::to_string(r + 1)}) + " - " +
                             NotANumberMessage(kNames[column], Cell(StringGrid1, r, column), InCurrentLanguage)));
      return false;
    }
    points.push_back(p);
  }
  Points = std::move(points);
  ComputeExtents();
  // Set on every successful read, even when no value changed.
  Modified = true;
  return true;
}

svp::Scales TfSVPGraph::CurrentScales() const {
  svp::Scales s;
  s.view = {MinSV, MaxSV, MinDepth, MaxDepth};
  s.margins = Margin;
  s.width = PaintBox1->width();
  s.height = PaintBox1->height();
  return s;
}

int TfSVPGraph::SVToX(double SV) const { return CurrentScales().SVToX(SV); }
int TfSVPGraph::DepthToY(double depth) const { return CurrentScales().DepthToY(depth); }
double TfSVPGraph::XToSV(int x) const { return CurrentScales().XToSV(x); }
double TfSVPGraph::YToDepth(int y) const { return CurrentScales().YToDepth(y); }

int TfSVPGraph::HitTestPoint(int x, int y) const { return svp::HitTest(Points, CurrentScales(), x, y); }

bool TfSVPGraph::PointInLasso(int x, int y) const { return svp::PointInPolygon(LassoPoints, x, y); }

void TfSVPGraph::SelectInLasso() {
  // The selection is replaced, not added to: points outside the lasso lose theirs. Each point is
  // tested in pixel coordinates.
  for (TSVPPoint& p : Points) p.selected = PointInLasso(SVToX(p.SV), DepthToY(p.depth));
}

// ---- drawing ----

void TfSVPGraph::PaintBox1Paint() {
  // Painting on PaintBox1 is allowed here because this runs inside its Paint event. Order:
  // background, axes, profile, and the lasso last so it stays on top.
  QPainter p(PaintBox1);
  p.fillRect(PaintBox1->rect(), Qt::white);
  DrawAxes(p);
  DrawProfile(p);
  DrawLasso(p);
}

void TfSVPGraph::DrawAxes(QPainter& p) {
  const int W = PaintBox1->width(), H = PaintBox1->height();
  const svp::Margins& m = Margin;
  const QPen grid(QColor(192, 192, 192), 1, Qt::DotLine);
  // The plot is always white: its texts are black, whatever the theme.
  const QPen text(Qt::black);
  // drawText takes a baseline, so adding the ascent puts the top of the text at the given y.
  const int ascent = p.fontMetrics().ascent();
  // Bounded loops: a zoomed-out view never draws more lines than pixels.
  int guard = 0;
  // One line every 10 m/s, starting at the multiple of 10 at or below MinSV. For MinSV 1483 the
  // lines start at 1480, and lines outside the plot area are skipped.
  for (double v = std::floor(MinSV / 10) * 10; v <= MaxSV && guard < 10000; v += 10, ++guard) {
    const int x = SVToX(v);
    if (x < m.left || x > W - m.right) continue;
    p.setPen(grid);
    p.drawLine(x, m.top, x, H - m.bottom);
    p.setPen(text);
    p.drawText(x - 15, H - m.bottom + 5 + ascent, Q(FormatFixed(v, 0)));
  }
  const double step = svp::DepthGridStep(MinDepth, MaxDepth);
  guard = 0;
  for (double d = std::floor(MinDepth / step) * step; d <= MaxDepth && guard < 10000; d += step, ++guard) {
    const int y = DepthToY(d);
    if (y < m.top || y > H - m.bottom) continue;
    p.setPen(grid);
    p.drawLine(m.left, y, W - m.right, y);
    p.setPen(text);
    p.drawText(5, y - 6 + ascent, Q(FormatFixed(d, 0) + "m"));
  }
  p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
  p.drawLine(m.left, m.top, m.left, H - m.bottom);
  p.drawLine(m.left, H - m.bottom, W - m.right, H - m.bottom);
  // Bold only for the axis title; the font is set back to non-bold afterwards.
  QFont bold = p.font();
  bold.setBold(true);
  p.setFont(bold);
  p.drawText(W / 2 - 30, H - 18 + p.fontMetrics().ascent(), "SV (m/s)");
  bold.setBold(false);
  p.setFont(bold);
}

void TfSVPGraph::DrawProfile(QPainter& p) {
  if (Points.empty()) return;
  p.setPen(QPen(QColor(0, 0, 255), 1, Qt::SolidLine));
  QPolygon line;
  // The line joins the points in stored order, not in depth order.
  for (const TSVPPoint& pt : Points) line << QPoint(SVToX(pt.SV), DepthToY(pt.depth));
  p.drawPolyline(line);
  for (int i = 0; i < static_cast<int>(Points.size()); ++i) {
    const TSVPPoint& pt = Points[static_cast<std::size_t>(i)];
    QColor fill(0, 0, 255), outline(0, 0, 128);
    // Selected (red) takes precedence over being dragged (green).
    if (pt.selected) fill = QColor(255, 0, 0), outline = QColor(128, 0, 0);
    else if (i == DragIndex) fill = QColor(0, 255, 0), outline = QColor(0, 128, 0);
    p.setPen(outline);
    p.setBrush(fill);
    const int x = SVToX(pt.SV), y = DepthToY(pt.depth);
    // The corners are inclusive, so each marker is 9 by 9 pixels.
    p.drawEllipse(QRect(QPoint(x - 4, y - 4), QPoint(x + 4, y + 4)));
  }
  p.setBrush(Qt::NoBrush);
}

void TfSVPGraph::DrawLasso(QPainter& p) {
  if (LassoPoints.size() < 2) return;
  p.setPen(QPen(QColor(255, 0, 0), 1, Qt::DashLine));
  p.setBrush(Qt::NoBrush);
  QPolygon outline;
  for (const auto& [x, y] : LassoPoints) outline << QPoint(x, y);
  // While the lasso is drawn it is shown closed, as the area to be selected; after release it is
  // shown as the open path.
  if (LassoActive) p.drawPolygon(outline);
  else p.drawPolyline(outline);
}

// ---- interaction ----

void TfSVPGraph::PaintBox1MouseDown(Qt::MouseButton button, int x, int y) {
  if (button != Qt::LeftButton) return;
  // A press on a point starts a drag; anywhere else it starts a new lasso, discarding the old one.
  const int i = HitTestPoint(x, y);
  if (i >= 0) {
    Dragging = true;
    DragIndex = i;
    PaintBox1->setCursor(Qt::SizeAllCursor);
    return;
  }
  LassoPoints.clear();
  LassoPoints.emplace_back(x, y);
  LassoActive = true;
}

void TfSVPGraph::PaintBox1MouseMove(int x, int y) {
  if (Dragging && DragIndex >= 0 && DragIndex < static_cast<int>(Points.size())) {
    const double sv = XToSV(x);
    // Only SV moves; depth stays. A position mapping outside 1300 to 1700 m/s (for example 1720)
    // is ignored, and the point keeps its last accepted value.
    if (sv >= 1300 && sv <= 1700) {
      Points[static_cast<std::size_t>(DragIndex)].SV = sv;
      // The table is refilled on every accepted move so it follows the drag.
      FillProfileGrid();
      Modified = true;
      PaintBox1->update();
    }
  } else if (Dragging) {
    // a drag whose point is gone: nothing to move
  } else if (LassoActive) {
    const auto& last = LassoPoints.back();
    // A lasso vertex is added only when the cursor has moved more than 3 pixels in x or y, which
    // keeps the polygon small.
    if (std::abs(x - last.first) > 3 || std::abs(y - last.second) > 3) {
      LassoPoints.emplace_back(x, y);
      PaintBox1->update();
    }
  } else {
    PaintBox1->setCursor(HitTestPoint(x, y) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  // Updated on every move, in every state.
  Label1->setText(Q("SV: " + FormatFixed(XToSV(x), 1) + " m/s  Depth: " + FormatFixed(YToDepth(y), 1) +
                    " m  (Drag point to edit SV)"));
}

void TfSVPGraph::PaintBox1MouseUp(Qt::MouseButton button, int x, int y) {
  if (button != Qt::LeftButton) return;
  if (Dragging) {
    Dragging = false;
    DragIndex = -1;
    PaintBox1->setCursor(Qt::ArrowCursor);
    // Extents are recomputed only on release, so the view does not rescale under the cursor
    // mid-drag.
    ComputeExtents();
    PaintBox1->update();
  } else if (LassoActive) {
    LassoActive = false;
    // With fewer than three vertices there is no area to test, and the previous selection stands.
    if (LassoPoints.size() >= 3) {
      SelectInLasso();
      int n = 0;
      for (const TSVPPoint& p : Points) n += p.selected ? 1 : 0;
      bDeleteSelected->setText(QString("Delete Selected (%1)").arg(n));
      bDeleteSelected->setEnabled(n > 0);
    }
    PaintBox1->update();
  }
}

void TfSVPGraph::PaintBox1DblClick() {
  // A double-click resets any wheel zoom to the computed extents.
  ComputeExtents();
  PaintBox1->update();
}

void TfSVPGraph::bDeleteSelectedClick() {
  std::vector<TSVPPoint> kept;
  // Unselected points keep their order.
  for (const TSVPPoint& p : Points)
    if (!p.selected) kept.push_back(p);
  Points = std::move(kept);
  Modified = true;
  // The old lasso outline is not drawn again.
  LassoPoints.clear();
  bDeleteSelected->setText("Delete Selected (0)");
  bDeleteSelected->setEnabled(false);
  FillProfileGrid();
  ComputeExtents();
  PaintBox1->update();
}

void TfSVPGraph::StringGrid1Click() {
  // One-based row. A row with no matching point, which happens when the table has not been read
  // back, selects nothing.
  const int r = StringGrid1->currentRow() + 1;
  if (r < 1 || r > static_cast<int>(Points.size())) return;
  // Exactly the clicked row's point is selected; all other points are cleared.
  for (std::size_t i = 0; i < Points.size(); ++i) Points[i].selected = static_cast<int>(i) == r - 1;
  PaintBox1->update();
}

void TfSVPGraph::bAddRowClick() {
  const int row = StringGrid1->rowCount();
  StringGrid1->setRowCount(row + 1);
  // The new row is one metre deeper than the last point with the same SV; an empty profile starts
  // at depth 0 and 1500 m/s.
  const int depth = Points.empty() ? 0 : Points.back().depth + 1;
  const double sv = Points.empty() ? 1500 : Points.back().SV;
  SetCell(StringGrid1, row, 0, QString::number(depth));
  SetCell(StringGrid1, row, 1, Q(FormatFixed(sv, 2)));
  SetCell(StringGrid1, row, 2, "0");
  // Reading back turns the new row into a point. If some cell is refused, the row stays in the
  // table only.
  ReadProfileGrid();
  PaintBox1->update();
}

void TfSVPGraph::bDeleteRowClick() {
  const int r = StringGrid1->currentRow();  // data row index; the header is not a table row here
  const int rows = StringGrid1->rowCount();
  if (r < 0 || r >= rows) return;
  // Rows below the deleted one move up by copying their texts, and then the last row is removed.
  for (int i = r; i + 1 < rows; ++i)
    for (int c = 0; c < 3; ++c) SetCell(StringGrid1, i, c, Q(Cell(StringGrid1, i + 1, c)));
  if (rows > 1) StringGrid1->setRowCount(rows - 1);
  ReadProfileGrid();
  PaintBox1->update();
}

void TfSVPGraph::bSaveAndCloseClick() {
  // When a cell is refused the dialog stays open with that cell current.
  if (ReadProfileGrid()) done(QDialog::Accepted);
}

// Points are left as they were edited; only the result code differs.
void TfSVPGraph::bCancelClick() { done(QDialog::Rejected); }

void TfSVPGraph::FormMouseWheel(int delta, int x, int y) {
  svp::Scales s = CurrentScales();
  // Zooms around the cursor position; the adjusted view becomes the new extents.
  svp::WheelZoom(s, x, y, delta > 0);
  SetExtents(s.view);
  PaintBox1->update();
}

void TfSVPGraph::FormResize() { PaintBox1->update(); }

bool TfSVPGraph::eventFilter(QObject* watched, QEvent* e) {
  // The wheel is handled before checking which object is watched, so it zooms from the table's
  // viewport too. The position is mapped into plot coordinates.
  if (e->type() == QEvent::Wheel) {
    auto* w = static_cast<QWheelEvent*>(e);
    const QPoint at = PaintBox1->mapFromGlobal(w->globalPosition().toPoint());
    FormMouseWheel(w->angleDelta().y(), at.x(), at.y());
    // Consuming the wheel event keeps the table from scrolling.
    return true;
  }
  // Other events from the table's viewport go on as usual.
  if (watched != PaintBox1) return QDialog::eventFilter(watched, e);
  switch (e->type()) {
    case QEvent::Paint:
      PaintBox1Paint();
      return true;
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(e);
      PaintBox1MouseDown(m->button(), m->position().toPoint().x(), m->position().toPoint().y());
      return true;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(e);
      PaintBox1MouseMove(m->position().toPoint().x(), m->position().toPoint().y());
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(e);
      PaintBox1MouseUp(m->button(), m->position().toPoint().x(), m->position().toPoint().y());
      return true;
    }
    case QEvent::MouseButtonDblClick:
      PaintBox1DblClick();
      return true;
    default:
      return QDialog::eventFilter(watched, e);
  }
}

void TfSVPGraph::wheelEvent(QWheelEvent* e) {
  // Wheel events over the rest of the dialog arrive here and zoom the plot the same way.
  const QPoint at = PaintBox1->mapFromGlobal(e->globalPosition().toPoint());
  FormMouseWheel(e->angleDelta().y(), at.x(), at.y());
  e->accept();
}

void TfSVPGraph::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  FormResize();
}
