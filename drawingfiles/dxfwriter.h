#pragma once
// DXF export of the map canvas as AutoCAD Release 12 ASCII DXF ($ACADVER
// AC1009), lines ended by CR LF: a header with the view window as extents, a
// layer table of the layers that carry shapes (colour 7, CONTINUOUS), and one
// entity per visible shape: LINE, CIRCLE, POINT, TEXT, and POLYLINE with
// VERTEX and SEQEND for polylines, polygons and rectangles, and for the
// curves R12 has no entity of: ellipses (closed), splines and three-point
// arcs, each written through the curve the map draws, within 1 mm of it.
// Reals have six decimals and "." as decimal point; texts are Windows-1252
// ($DWGCODEPAGE ANSI_1252), other characters escaped as "\U+XXXX".
#include <cstddef>
#include <map>
#include <ostream>
#include <string>

#include "canvas/canvasmodel.h"

// The visible shapes an export could not write.
struct TDxfExportReport {
  std::map<std::string, std::size_t> NotFinite;  // by kind ("line", "spline", ...)
  std::size_t UnknownKind = 0;  // a type code the writer does not know, or a record that does not match it
  // Curves that would have needed more vertices than one curve may have, by
  // kind, and the largest distance off their curves they were written with.
  std::map<std::string, std::size_t> Coarse;
  double CoarseStray = 0;
  bool Empty() const { return NotFinite.empty() && UnknownKind == 0 && Coarse.empty(); }
  // By kind and count, for the user: "left out 2 splines whose coordinates
  // are not numbers"; empty when everything was written as the map shows it.
  std::string Text() const;
};

// Writes the drawing to the stream; Report (when given) gets what was left out.
void WriteDxf(const TQuarixCanvasModel& Model, std::ostream& Out, TDxfExportReport* Report = nullptr);

// Writes the drawing to the file (created or replaced): 1 when the file was
// opened, 0 when it cannot be opened for writing (nothing written then).
int DXFSave(const TQuarixCanvasModel& Model, const std::string& FileName, TDxfExportReport* Report = nullptr);
