#pragma once
// The layers and shapes of a canvas in a form that compares whole: what a
// drawing file keeps of them.
#include <string>
#include <vector>

#include "canvas/canvasmodel.h"

inline std::vector<std::string> Describe(const TQuarixCanvasModel& c) {
  std::vector<std::string> out;
  for (const TQLayer* l : c.Layers) out.push_back("layer " + std::to_string(l->Number) + " " + l->Name);
  for (const TQShape* s : c.Shapes)
    out.push_back("shape " + std::to_string(s->ShapeType) + " on " + std::to_string(s->Layer) + " pen " +
                  std::to_string(s->PenFg) + " box " + std::to_string(s->MinX) + " " + std::to_string(s->MaxY));
  return out;
}
