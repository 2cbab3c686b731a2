#include "drawingfiles/importstage.h"

#include <algorithm>
#include <utility>

#include "canvas/canvasmodel.h"
#include "canvas/shapes.h"
#include "drawingfiles/qvtfile.h"

TImportStage::TImportStage(TQuarixCanvasModel& Canvas, const std::string& Name)
    : canvas_(Canvas), name_(Name), blocks_(Canvas.Blocks.size()) {
  auto* layer = new TQLayer;
  if (const TQLayer* target = canvas_.FindLayer(canvas_.LayerFindByName(Name))) {
    *layer = *target;
    layer->PenChecked = 0;
    layer->PenCheckedLast = nullptr;
    layer->PenFgUniform = layer->PenWidthUniform = false;
  }
  layer->Number = canvas_.NextLayerNumber++;
  layer->Name.clear();
  layer->Visible = false;
  work_ = layer->Number;
  canvas_.Layers.push_back(layer);
}

TImportStage::~TImportStage() {
  if (open_) Abort();
}

void TImportStage::RemoveWorkLayer() {
  auto& layers = canvas_.Layers;
  const auto it = std::find_if(layers.begin(), layers.end(), [this](const TQLayer* l) { return l->Number == work_; });
  if (it != layers.end()) {
    delete *it;
    layers.erase(it);
  }
  // The work layer's number is given back when nothing took a later one.
  if (canvas_.NextLayerNumber == work_ + 1) --canvas_.NextLayerNumber;
}

int TImportStage::Commit() {
  open_ = false;
  const TQLayer* work = canvas_.FindLayer(work_);
  const TColor pen = work ? work->PenFg : 0;
  int target = canvas_.LayerFindByName(name_);
  if (target >= 0) {
    canvas_.CadClearShapes(target);
    RemoveWorkLayer();
  } else {
    RemoveWorkLayer();
    target = canvas_.LayerOpen(name_);  // takes the work layer's number when it was the last
  }
  if (target != work_) canvas_.LayerCopy(work_, target, 1);
  if (TQLayer* l = canvas_.FindLayer(target)) l->PenFg = pen;
  canvas_.NeedsRedraw = true;
  return target;
}

void TImportStage::Abort() {
  open_ = false;
  // An abort takes no memory: it runs when an import found none left. The
  // work layer's shapes go in place; the map's index and the layers' pen
  // checks start again.
  auto& shapes = canvas_.Shapes;
  std::size_t kept = 0;
  for (TQShape* s : shapes) {
    if (s->Layer == work_) delete s;
    else shapes[kept++] = s;
  }
  if (kept != shapes.size()) {
    shapes.resize(kept);
    canvas_.ShapeCount = static_cast<int>(kept);
    for (TQLayer* l : canvas_.Layers) {
      l->PenChecked = 0;
      l->PenCheckedLast = nullptr;
      l->PenFgUniform = l->PenWidthUniform = false;
    }
    canvas_.ShapesChanged();
  }
  RemoveWorkLayer();
  auto& blocks = canvas_.Blocks;
  while (blocks.size() > blocks_) {
    delete blocks.back();
    blocks.pop_back();
  }
}

TImportMemory::TImportMemory() : room_(platform::FreeMemory()), records_(TQShape::PoolFreeBytes()) {
  bound_ = room_.Bytes == UINT64_MAX ? UINT64_MAX : room_.Bytes / 4 * 3;
}

TImportMemory::TImportMemory(uint64_t Bytes, platform::MemoryRoom Room) : room_(std::move(Room)), bound_(Bytes) {}

void TImportMemory::Take(uint64_t Bytes) {
  if (Bytes > bound_ || used_ > bound_ - Bytes) throw TImportNoRoom();
  used_ += Bytes;
}

void TImportMemory::Shape(const TQShape& S) {
  // Room the records' pool holds free is taken first: it serves records
  // only, never a large block.
  const uint64_t bytes = qvt::ShapeBytes(S), reused = std::min<uint64_t>(bytes, records_);
  records_ -= reused;
  Take(bytes - reused);
}
