#pragma once
// Imports replace only what they have read: the shapes of an import are
// drawn on a hidden work layer first, and the layer the import replaces keeps
// its shapes until the whole file has been read. A failed or cancelled
// import leaves the map as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "platform/memoryroom.h"

class TQuarixCanvasModel;
class TQShape;

// How far a long read has come (Done of Total units, bytes mostly); false
// asks the reader to stop: the import is then cancelled.
using TImportProgress = std::function<bool(uint64_t Done, uint64_t Total)>;

class TImportStage {
 public:
  // Makes the hidden work layer, with the properties of the layer named Name
  // when there is one, else those of a new layer.
  TImportStage(TQuarixCanvasModel& Canvas, const std::string& Name);
  // Abort, unless committed.
  ~TImportStage();
  TImportStage(const TImportStage&) = delete;
  TImportStage& operator=(const TImportStage&) = delete;

  // The work layer, where the import draws.
  int Layer() const { return work_; }
  // Empties the layer named Name (opened now when there is none), moves the
  // work layer's shapes onto it with the pen colour the work layer got, and
  // removes the work layer. Returns the layer's number.
  int Commit();
  // Deletes the work layer with its shapes, and the block definitions stored
  // since the stage began.
  void Abort();

 private:
  void RemoveWorkLayer();

  TQuarixCanvasModel& canvas_;
  std::string name_;
  int work_ = -1;
  std::size_t blocks_ = 0;
  bool open_ = true;
};

// An import stopped because what the file holds does not fit in the memory
// the program may take (TImportMemory).
struct TImportNoRoom : std::exception {
  const char* what() const noexcept override { return "the file needs more memory than the program may take"; }
};

// The memory an import may take: three quarters of what the process may
// still take when the import begins (platform::FreeMemory), the rest staying
// for the map's painting and saving; new shapes take the room the records'
// pool holds free first. Each reader counts what a file's content makes it
// allocate where it reads that content, before or as it takes the room:
// passing the bound throws TImportNoRoom, long before an allocation fails,
// and the import is refused with Why().
class TImportMemory {
 public:
  TImportMemory();
  // A bound of Bytes, the room Room stands for (tests).
  TImportMemory(uint64_t Bytes, platform::MemoryRoom Room);

  // Counts Bytes; throws TImportNoRoom when they pass the bound.
  void Take(uint64_t Bytes);
  void Give(uint64_t Bytes) { used_ -= std::min(Bytes, used_); }
  // A shape made for the map: its record as the map holds it.
  void Shape(const TQShape& S);
  // Before Count more entries go into List: the larger block a full list
  // moves to (the old one is held meanwhile).
  template <class List>
  void Grow(const List& L, std::size_t Count) {
    if (L.size() + Count <= L.capacity()) return;
    Take((L.size() + std::max(L.size(), Count)) * sizeof(typename List::value_type));
  }

  uint64_t Bound() const { return bound_; }
  uint64_t Used() const { return used_; }
  // Why the import was refused: "it needs more memory than the program may
  // still take (about 75 MB under ...)".
  std::string Why() const { return platform::NoRoomText(room_); }

 private:
  platform::MemoryRoom room_;
  uint64_t bound_ = 0;
  uint64_t used_ = 0;
  uint64_t records_ = 0;  // free in the records' pool, for shapes
};
