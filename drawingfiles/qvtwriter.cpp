// Writing the drawing file: the drawing text, made a piece at a time into one
// buffer, and its compressed container.
#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

#include "canvas/canvasmodel.h"
#include "drawingfiles/qvtfile.h"
#include "platform/threadpriority.h"

namespace qvt {
namespace {

// Where the finished pieces of the text go.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void Take(const char* data, std::size_t size) = 0;
};

// The text written into one buffer; every full piece is handed to the sink.
class TextOut {
 public:
  explicit TextOut(TextSink& sink) : sink_(sink), buffer_(new char[kPiece + kRecord]) {
    p_ = buffer_.get();
    limit_ = p_ + kPiece + kRecord;
  }

  // Called before each record: room for the numbers of one record plus
  // `extra` bytes of names and texts.
  void Begin(std::size_t extra = 0) {
    if (p_ - buffer_.get() >= static_cast<std::ptrdiff_t>(kPiece)) Flush();
    if (static_cast<std::size_t>(limit_ - p_) < kRecord + extra) {
      Flush();
      if (static_cast<std::size_t>(limit_ - p_) < kRecord + extra) {
        // A name or text longer than a piece: the buffer grows for it.
        buffer_.reset(new char[kRecord + extra]);
        p_ = buffer_.get();
        limit_ = p_ + kRecord + extra;
      }
    }
  }
  void Flush() {
    if (p_ != buffer_.get()) sink_.Take(buffer_.get(), static_cast<std::size_t>(p_ - buffer_.get()));
    p_ = buffer_.get();
  }

  TextOut& Word(const char* w) {
    const std::size_t n = std::strlen(w);
    std::memcpy(p_, w, n);
    p_ += n;
    return *this;
  }
  // Six decimals, ".", no grouping, independent of the locale.
  TextOut& Real(double v) {
    *p_++ = ' ';
    return Bare(v);
  }
  // A real without the blank in front (the first field of a vertex line).
  TextOut& Bare(double v) {
    p_ = Fixed6(p_, v);
    return *this;
  }
  TextOut& Int(long long v) {
    *p_++ = ' ';
    p_ = std::to_chars(p_, p_ + 24, v).ptr;
    return *this;
  }
  TextOut& Color(TColor c) { return Int(static_cast<int32_t>(c)); }
  // A line feed inside a name or text would split its record and let the
  // remainder be read as a record of its own: it is written as a blank.
  TextOut& Text(const std::string& t) {
    *p_++ = ' ';
    for (char ch : t) *p_++ = ch == '\n' ? ' ' : ch;
    return *this;
  }
  void End() { *p_++ = '\n'; }

 private:
  static constexpr std::size_t kPiece = std::size_t{1} << 18;
  // Room for the numbers of the longest record: ten reals of up to 317
  // characters (the largest doubles) and a few integers.
  static constexpr std::size_t kRecord = 4096;

  // The value with six decimals, exactly as to_chars writes it. Most values
  // are done by scaling: v x 10^6 rounded to an integer is the printed
  // number unless the product lies within its rounding error of a half;
  // those values, and the very large ones, go to to_chars.
  static char* Fixed6(char* p, double v) {
    const double s = v * 1e6;
    if (std::fabs(s) < 4.0e15) {
      const auto n = static_cast<int64_t>(s < 0 ? s - 0.5 : s + 0.5);
      const double gap = std::fabs(s - static_cast<double>(n));
      // s is within |s| x 2^-53 of the exact product; with twice that margin
      // the nearest integer of s is the nearest integer of the product.
      if (0.5 - gap > std::fabs(s) * 0x1p-52) {
        if (std::signbit(v)) *p++ = '-';
        const uint64_t u = static_cast<uint64_t>(n < 0 ? -n : n);
        p = std::to_chars(p, p + 24, u / 1000000).ptr;
        *p++ = '.';
        uint32_t f = static_cast<uint32_t>(u % 1000000);
        for (int i = 5; i >= 0; --i) {
          p[i] = static_cast<char>('0' + f % 10);
          f /= 10;
        }
        return p + 6;
      }
    }
    const auto r = std::to_chars(p, p + 400, v, std::chars_format::fixed, 6);
    return r.ec == std::errc() ? r.ptr : p;
  }

  TextSink& sink_;
  std::unique_ptr<char[]> buffer_;
  char* p_;
  char* limit_;
};

// The font name is one word in front of the text: an empty name, or one
// holding white space, would shift the text, so it is written as "0" (the
// text then keeps the font-table font when read).
const char* FontWord(const std::string& name) {
  if (name.empty()) return "0";
  for (unsigned char ch : name)
    if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f') return "0";
  return name.c_str();
}

void WritePoly(TextOut& o, const char* keyword, const TQPolyline& p) {
  o.Begin();
  o.Word(keyword).Int(p.Layer).Int(static_cast<long long>(p.Points.size())).Color(p.PenFg).Int(p.PenWidth);
  o.End();
  for (const TPointD& v : p.Points) {
    o.Begin();
    o.Bare(v.x).Real(v.y);  // no blank at the start of a vertex line
    o.End();
  }
}

void WriteShape(TextOut& o, const TQShape* s) {
  switch (s->ShapeType) {
    case stLine:
      if (auto* l = dynamic_cast<const TQLine*>(s)) {
        o.Begin();
        o.Word("LINE").Real(l->X1).Real(l->Y1).Real(l->X2).Real(l->Y2);
        o.Int(l->Layer).Color(l->PenFg).Int(l->PenWidth).End();
      }
      break;
    case stCircle:
      if (auto* c = dynamic_cast<const TQCircle*>(s)) {
        o.Begin();
        o.Word("CIRCLE").Real(c->CenterX).Real(c->CenterY).Real(c->Radius);
        o.Int(c->Layer).Color(c->PenFg).Int(c->PenWidth).End();
      }
      break;
    case stPoint:
      if (auto* p = dynamic_cast<const TQPoint*>(s)) {
        o.Begin();
        o.Word("POINT").Real(p->X).Real(p->Y).Int(p->Layer).Color(p->PenFg).Int(p->PenWidth).Real(p->Z);
        o.End();
      }
      break;
    case stText:
      if (auto* t = dynamic_cast<const TQText*>(s)) {
        const char* font = FontWord(t->FontName);
        o.Begin(std::strlen(font) + t->TextString.size());
        o.Word("TEXT").Real(t->X).Real(t->Y).Int(t->Layer).Int(t->FontIndex).Color(t->PenFg);
        o.Real(t->Height).Real(t->Angle).Int(t->Bold ? 1 : 0).Int(t->Italic ? 1 : 0);
        o.Word(" ").Word(font).Text(t->TextString).End();
      }
      break;
    case stSpline:
      if (auto* p = dynamic_cast<const TQPolyline*>(s)) WritePoly(o, "SPLINE", *p);
      break;
    case stArc:
      // The three-point arc drawn with the mouse is a polyline; an arc held
      // by its three points (one a drawing file brought) keeps them.
      if (auto* p = dynamic_cast<const TQPolyline*>(s)) {
        WritePoly(o, "ARC3P", *p);
      } else if (auto* a = dynamic_cast<const TQArc*>(s)) {
        o.Begin();
        o.Word("ARC").Real(a->X1).Real(a->Y1).Real(a->X2).Real(a->Y2).Real(a->X3).Real(a->Y3);
        o.Int(a->Layer).Color(a->PenFg).Int(a->PenWidth).End();
      }
      break;
    case stPolyline:
    case stPolygon:
      if (auto* p = dynamic_cast<const TQPolyline*>(s)) WritePoly(o, p->Closed ? "POLYGON" : "POLYLINE", *p);
      break;
    case stRectangle:
      if (auto* r = dynamic_cast<const TQRectangle*>(s)) {
        o.Begin();
        o.Word("RECTANGLE").Real(r->X1).Real(r->Y1).Real(r->X2).Real(r->Y2);
        o.Int(r->Layer).Color(r->PenFg).Int(r->PenWidth).Color(r->BrushFg).Int(r->BrushStyle).Real(r->Value);
        o.End();
      }
      break;
    case stEllipseTool:
    case stEllipse:
      if (auto* e = dynamic_cast<const TQEllipse*>(s)) {
        o.Begin();
        o.Word("ELLIPSE").Real(e->X1).Real(e->Y1).Real(e->X2).Real(e->Y2);
        o.Int(e->Layer).Color(e->PenFg).Int(e->PenWidth).End();
      }
      break;
    default:
      break;
  }
}

// The header, the world window and the layers: the text in front of the shapes.
void WriteHead(TextOut& o, const TQuarixCanvasModel& canvas, const QDateTime& created) {
  const QDate d = created.date();
  const QTime t = created.time();
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "# Created on: %d-%02d-%02d %02d:%02d:%02d.%02d", d.year(), d.month(), d.day(),
                t.hour(), t.minute(), t.second(), t.msec() / 10);
  o.Begin();
  o.Word("# Quarix Helm - QVT").End();
  o.Word("# Quarix").End();
  o.Word(stamp).End();
  o.Word("#").End();
  o.Word("WORLD").Real(canvas.WorldLeft).Real(canvas.WorldRight).Real(canvas.WorldBottom).Real(canvas.WorldTop);
  o.End();
  for (const TQLayer* l : canvas.Layers) {
    o.Begin(l->Name.size());
    o.Word("LAYER").Int(l->Number).Text(l->Name).End();
  }
}

void WriteDrawing(TextOut& o, const TQuarixCanvasModel& canvas, const QDateTime& created) {
  WriteHead(o, canvas, created);
  for (const TQShape* s : canvas.Shapes) WriteShape(o, s);
  o.Flush();
}

class StringSink : public TextSink {
 public:
  explicit StringSink(std::string& text) : text_(text) {}
  void Take(const char* data, std::size_t size) override { text_.append(data, size); }

 private:
  std::string& text_;
};

// Deflates the text as its pieces come: zlib's default level, deflate, 15
// window bits, memory level 8, default strategy; "QVT1" in front.
class Deflater : public TextSink {
 public:
  explicit Deflater(std::string& bytes) : bytes_(bytes) {
    bytes_.assign(kMagic, 4);
    if (deflateInit2(&zs_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::bad_alloc();
  }
  ~Deflater() override { deflateEnd(&zs_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  void Take(const char* data, std::size_t size) override { Run(data, size, Z_NO_FLUSH); }
  bool Finish() { return Run(nullptr, 0, Z_FINISH) == Z_STREAM_END; }

 private:
  int Run(const char* data, std::size_t size, int flush) {
    zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    zs_.avail_in = static_cast<uInt>(size);
    int rc = Z_OK;
    do {
      zs_.next_out = out_;
      zs_.avail_out = sizeof out_;
      rc = deflate(&zs_, flush);
      if (rc == Z_STREAM_ERROR) throw std::runtime_error("deflate");
      bytes_.append(reinterpret_cast<const char*>(out_), sizeof out_ - zs_.avail_out);
    } while (zs_.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    return rc;
  }

  std::string& bytes_;
  z_stream zs_{};
  Bytef out_[1 << 17];
};

// The drawing packed on every core into the one zlib stream a single
// deflate would write. The shapes are cut into pieces of about
// Spread().PieceBytes of text; each thread takes the next piece, makes its
// text and deflates it raw, primed with the 32 KiB of text in front of it
// (what an inflater's window holds when it reaches the piece), so the piece
// may refer back across its start as one stream would. A piece ends on a
// byte boundary (a sync flush, an empty stored block) and the next piece's
// bytes follow it directly; the last one ends the stream. In front goes the
// zlib header of the level, behind the Adler-32 of the whole text, combined
// from the pieces'. The calling thread hands each packed piece on in order
// as soon as it is done and frees it; the threads take a piece only while
// fewer than kAhead a thread are done or under way beyond the last one
// handed on, so what a save holds stays a few pieces a thread, however
// large the drawing, and a slow medium holds the packing back.
class ParallelPacker {
 public:
  ParallelPacker(const TQuarixCanvasModel& canvas, const QDateTime& created, int level)
      : canvas_(canvas), created_(created), level_(level) {
    Cut();
  }

  // "QVT1", the stream, handed to `out`; the text's length into textBytes
  // and the stream's into packedBytes. False when compression fails or
  // `out` refuses (errno its reason); a lack of memory is raised.
  bool Run(PackedOut& out, unsigned long long& textBytes, unsigned long long& packedBytes) {
    std::vector<std::thread> helpers;
    const std::size_t threads = std::min<std::size_t>(SaveThreads(), pieces_.size());
    ahead_ = std::max<std::size_t>(threads, 1) * kAhead;
    for (std::size_t t = 0; t < threads; ++t) {
      try {
        helpers.emplace_back([this] {
          platform::RunInBackground();
          Work();
        });
      } catch (const std::system_error&) {  // no more threads to be had: fewer do the work
        break;
      }
    }
    bool handedOn = false;
    int err = 0;
    try {
      handedOn = HandOn(out, !helpers.empty(), textBytes, packedBytes);
      err = errno;
    } catch (...) {
      Stop();
      for (std::thread& t : helpers) t.join();
      throw;
    }
    Stop();
    for (std::thread& t : helpers) t.join();
    if (failure_) std::rethrow_exception(failure_);
    errno = err;
    return handedOn;
  }

 private:
  static constexpr std::size_t kWindow = 32768;
  // Pieces a thread may have done or under way beyond the last one handed on.
  static constexpr std::size_t kAhead = 2;

  struct Piece {
    std::size_t first = 0, last = 0;  // the shapes [first, last)
    std::string window;               // the text's last 32 KiB up to this piece's end
    bool windowReady = false;
    std::string packed;  // raw deflate data
    bool done = false;
    uLong adler = 1;
    std::size_t textBytes = 0;
  };

  // The text a shape is likely to take, to cut the pieces near their size.
  static std::size_t Estimate(const TQShape* s) {
    switch (s->ShapeType) {
      case stPolyline:
      case stPolygon:
      case stSpline:
      case stArc:
        if (auto* p = dynamic_cast<const TQPolyline*>(s)) return 40 + p->Points.size() * 30;
        break;
      case stText:
        if (auto* t = dynamic_cast<const TQText*>(s)) return 120 + t->TextString.size() + t->FontName.size();
        break;
      default:
        break;
    }
    return 100;
  }

  void Cut() {
    const std::size_t pieceBytes = std::max<std::size_t>(Spread().PieceBytes, 1);
    const std::size_t n = canvas_.Shapes.size();
    std::size_t first = 0, text = 256;
    for (const TQLayer* l : canvas_.Layers) text += 16 + l->Name.size();
    for (std::size_t i = 0; i < n; ++i) {
      text += Estimate(canvas_.Shapes[i]);
      if (text >= pieceBytes && i + 1 < n) {
        pieces_.emplace_back();
        pieces_.back().first = first;
        pieces_.back().last = i + 1;
        first = i + 1;
        text = 0;
      }
    }
    pieces_.emplace_back();
    pieces_.back().first = first;
    pieces_.back().last = n;
  }

  // Ends the work of the threads (all pieces handed on, or a failure).
  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    failed_ = true;
    ready_.notify_all();
  }

  // The header, each piece as it is done, the trailer. `threaded`: the
  // pieces are made by the threads; else here, one after the other.
  bool HandOn(PackedOut& out, bool threaded, unsigned long long& textBytes, unsigned long long& packedBytes) {
    // CMF: deflate with a 32 KiB window; FLG: the level's class, no preset
    // dictionary, check bits that make the pair a multiple of 31.
    const unsigned cmf = 0x78;
    const int level = level_ == Z_DEFAULT_COMPRESSION ? 6 : level_;
    unsigned flg = static_cast<unsigned>(level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3) << 6;
    flg += 31 - (cmf * 256 + flg) % 31;
    std::string head(kMagic, 4);
    head += static_cast<char>(cmf);
    head += static_cast<char>(flg);
    if (!out.Put(head.data(), head.size())) return false;
    packedBytes = head.size();
    uLong adler = adler32(0, nullptr, 0);
    textBytes = 0;
    for (std::size_t k = 0; k < pieces_.size(); ++k) {
      std::string packed;
      {
        if (!threaded) Make(k);
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return failed_ || pieces_[k].done; });
        if (!pieces_[k].done) return false;
        packed.swap(pieces_[k].packed);
        handedOn_ = k + 1;
        ready_.notify_all();  // room for the threads to take more
      }
      if (!out.Put(packed.data(), packed.size())) return false;
      out.Handed(k + 1, pieces_.size());
      packedBytes += packed.size();
      adler = adler32_combine(adler, pieces_[k].adler, static_cast<z_off_t>(pieces_[k].textBytes));
      textBytes += pieces_[k].textBytes;
    }
    char trailer[4];
    for (int i = 0; i < 4; ++i) trailer[i] = static_cast<char>((adler >> (24 - 8 * i)) & 0xFF);
    if (!out.Put(trailer, sizeof trailer)) return false;
    packedBytes += sizeof trailer;
    return true;
  }

  void Work() {
    try {
      for (;;) {
        std::size_t k;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          ready_.wait(lock, [&] { return failed_ || next_ >= pieces_.size() || next_ < handedOn_ + ahead_; });
          if (failed_ || next_ >= pieces_.size()) return;
          k = next_++;
        }
        Make(k);
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      failed_ = true;
      ready_.notify_all();
    }
  }

  // The window of the piece before k, taken over (no other piece needs
  // it); false when the save has failed meanwhile.
  bool WindowBefore(std::size_t k, std::string& window) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return failed_ || pieces_[k - 1].windowReady; });
    if (failed_) return false;
    window.swap(pieces_[k - 1].window);
    return true;
  }

  void Make(std::size_t k) {
    Piece& piece = pieces_[k];
    std::string text;
    {
      StringSink sink(text);
      TextOut o(sink);
      if (k == 0) WriteHead(o, canvas_, created_);
      for (std::size_t i = piece.first; i < piece.last; ++i) WriteShape(o, canvas_.Shapes[i]);
      o.Flush();
    }
    std::string before;
    if (k > 0 && !WindowBefore(k, before)) return;
    {
      std::string window = text.size() >= kWindow ? std::string() : before;
      const std::size_t from = text.size() > kWindow ? text.size() - kWindow : 0;
      window.append(text, from, std::string::npos);
      if (window.size() > kWindow) window.erase(0, window.size() - kWindow);
      std::lock_guard<std::mutex> lock(mutex_);
      piece.window = std::move(window);
      piece.windowReady = true;
      ready_.notify_all();
    }
    const uLong adler = adler32_z(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.data()), text.size());
    std::string packed;
    Deflate(text, before, k + 1 == pieces_.size(), packed);
    std::lock_guard<std::mutex> lock(mutex_);
    piece.textBytes = text.size();
    piece.adler = adler;
    piece.packed.swap(packed);
    piece.done = true;
    ready_.notify_all();
  }

  void Deflate(const std::string& text, const std::string& dictionary, bool last, std::string& out) const {
    z_stream zs{};
    if (deflateInit2(&zs, level_, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
    const std::unique_ptr<z_stream, int (*)(z_streamp)> end(&zs, deflateEnd);
    if (!dictionary.empty() &&
        deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(dictionary.data()),
                             static_cast<uInt>(dictionary.size())) != Z_OK)
      throw std::runtime_error("deflate");
    out.resize(deflateBound(&zs, text.size()) + 64);
    std::size_t at = 0, done = 0;
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
      const std::size_t in = std::min<std::size_t>(text.size() - at, std::size_t{1} << 30);
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + at));
      zs.avail_in = static_cast<uInt>(in);
      const bool final = at + in == text.size();
      int rc;
      do {
        if (out.size() - done < 64) out.resize(out.size() + (out.size() >> 1) + 4096);
        const std::size_t room = std::min<std::size_t>(out.size() - done, std::size_t{1} << 30);
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + done);
        zs.avail_out = static_cast<uInt>(room);
        rc = deflate(&zs, final ? flush : Z_NO_FLUSH);
        if (rc == Z_STREAM_ERROR) throw std::runtime_error("deflate");
        done += room - zs.avail_out;
      } while (zs.avail_out == 0 || zs.avail_in > 0 || (final && last && rc != Z_STREAM_END));
      at += in;
      if (final) break;
    }
    out.resize(done);
  }

  const TQuarixCanvasModel& canvas_;
  const QDateTime created_;
  const int level_;
  std::vector<Piece> pieces_;
  std::size_t next_ = 0, handedOn_ = 0, ahead_ = kAhead;
  std::mutex mutex_;
  std::condition_variable ready_;
  bool failed_ = false;
  std::exception_ptr failure_;
};

// The packed bytes gathered in a string.
class StringOut : public PackedOut {
 public:
  explicit StringOut(std::string& bytes) : bytes_(bytes) { bytes_.clear(); }
  bool Put(const char* data, std::size_t size) override {
    bytes_.append(data, size);
    return true;
  }
  bool Restart() override {
    bytes_.clear();
    return true;
  }

 private:
  std::string& bytes_;
};

}  // namespace

std::string BuildDrawingText(const TQuarixCanvasModel& canvas, const QDateTime& created) {
  std::string text;
  StringSink sink(text);
  TextOut o(sink);
  WriteDrawing(o, canvas, created);
  return text;
}

PackSpread::PackSpread() : Threads(std::max(1u, std::thread::hardware_concurrency())) {}

PackSpread& Spread() {
  static PackSpread spread;
  return spread;
}

unsigned SaveThreads() { return std::max(1u, Spread().Threads); }

bool PackDrawing(const TQuarixCanvasModel& canvas, const QDateTime& created, PackedOut& out) {
  for (int level : {Z_DEFAULT_COMPRESSION, Z_NO_COMPRESSION}) {
    unsigned long long textBytes = 0, packedBytes = 0;
    {
      ParallelPacker packer(canvas, created, level);
      if (!packer.Run(out, textBytes, packedBytes)) return false;
    }
    // A text that packs better than the reader lets a file inflate (a
    // drawing of many equal shapes) is stored as it is.
    if (textBytes <= TextBound(static_cast<std::size_t>(packedBytes))) return true;
    if (!out.Restart()) return false;
  }
  errno = EIO;
  return false;
}

bool PackDrawing(const TQuarixCanvasModel& canvas, const QDateTime& created, std::string& bytes) {
  StringOut out(bytes);
  if (PackDrawing(canvas, created, out)) return true;
  bytes.clear();
  return false;
}

bool PackDrawingText(const std::string& text, std::string& bytes) {
  try {
    auto deflater = std::make_unique<Deflater>(bytes);
    for (std::size_t at = 0; at < text.size(); at += std::size_t{1} << 20)
      deflater->Take(text.data() + at, std::min(text.size() - at, std::size_t{1} << 20));
    if (deflater->Finish()) return true;
  } catch (const std::exception&) {
  }
  bytes.clear();
  return false;
}

}  // namespace qvt
