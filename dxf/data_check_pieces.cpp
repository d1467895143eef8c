#include "dxf/data_check_pieces.hpp"

#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "dxf/pieces.hpp"

namespace mz {
namespace {

constexpr int kMostThreads = 4;

struct Piece;
void MeasureAhead(Piece& piece);

// A piece of the input and what its thread measured.
struct Piece : PieceBytes, PieceJob {
  void Run() override { MeasureAhead(*this); }

  // Measured ahead: the first code-0 group (bytes.size() when there is none, or when the groups
  // before it could not be read) and, from it on, the check as it goes on from that head with
  // the circle values unknown.
  size_t headAt = 0;
  bool measured = false;     // a body from headAt on
  bool needsCircle = false;  // a circle of the body took a value from before the piece
  bool ended = false;        // the body reached the end of the check
  DataCheckState body;
  std::exception_ptr error;  // raised in the body, with body as it stood then
};

// How the groups of a span ended: the check goes on after them, is over, or was stopped.
enum class SpanEnd { kGoOn, kOver, kStopped };

// Asks once, at the first end of an entity, whether to go on (the check's poll after an
// entity); then no more.
class PollOnce {
 public:
  explicit PollOnce(const std::function<bool()>* poll) : poll_(poll) {}
  bool GoOn() { return poll_ == nullptr || (*std::exchange(poll_, nullptr))(); }

 private:
  const std::function<bool()>* poll_;
};

// The groups of the span from where it stands, the check being after a head, until the group at
// stopAt (not read) or the span's end.
SpanEnd MeasureSpan(GroupSpan& span, GroupView& view, DataCheckState& s, int64_t base,
                    size_t stopAt, PollOnce& poll) {
  while (span.Offset() < stopAt && !span.Exhausted()) {
    ReadGroupView(span, view);
    const DataCheckStep step = TakeGroup(s, view.code, view.value, span);
    if (step == DataCheckStep::kEnded) return SpanEnd::kOver;
    if (step == DataCheckStep::kHead) {
      if (!poll.GoOn()) return SpanEnd::kStopped;
      if (!TakeHead(s, view.value, span, base + static_cast<int64_t>(span.Offset()))) {
        return SpanEnd::kOver;
      }
    }
  }
  return SpanEnd::kGoOn;
}

void MeasureAhead(Piece& piece) {
  GroupSpan span = piece.Span();
  GroupView view;
  piece.headAt = piece.bytes.size();
  piece.measured = piece.needsCircle = piece.ended = false;
  piece.error = nullptr;
  try {
    while (!span.Exhausted()) {
      const size_t at = span.Offset();
      ReadGroupView(span, view);
      if (view.code.OrderKey() == 0) {
        piece.headAt = at;
        break;
      }
    }
  } catch (...) {
    return;  // the groups up to the failure are read in order when the piece is joined
  }
  if (piece.headAt == piece.bytes.size()) return;
  piece.measured = true;
  DataCheckState& body = piece.body;
  body = DataCheckState{};
  body.circle.knownX = body.circle.knownY = body.circle.knownRadius = false;
  PollOnce none(nullptr);
  try {
    piece.ended =
        !TakeHead(body, view.value, span, piece.offset + static_cast<int64_t>(span.Offset())) ||
        MeasureSpan(span, view, body, piece.offset, piece.bytes.size(), none) == SpanEnd::kOver;
  } catch (const NeedsEarlierCircle&) {
    piece.needsCircle = true;
  } catch (...) {
    piece.error = std::current_exception();
  }
}

// What the body measured, after the state that reached its head.
void Splice(DataCheckState& s, const DataCheckState& body) {
  Extents& e = s.extents;
  const Extents& b = body.extents;
  if (b.maxX > e.maxX) e.maxX = b.maxX;
  if (b.maxY > e.maxY) e.maxY = b.maxY;
  if (b.minX < e.minX) e.minX = b.minX;
  if (b.minY < e.minY) e.minY = b.minY;
  const CircleValues& c = body.circle;
  if (c.knownX) s.circle.centreX = c.centreX;
  if (c.knownY) s.circle.centreY = c.centreY;
  if (c.knownRadius) s.circle.radius = c.radius;
  s.mode = body.mode;
  if (body.shown >= 0) s.shown = body.shown;
}

// The piece after the state the pieces before it left, `poll` asked at the end of its first
// entity.
SpanEnd Join(const Piece& piece, DataCheckState& s, const std::function<bool()>& poll) {
  GroupSpan span = piece.Span();
  GroupView view;
  PollOnce once(&poll);
  if (!piece.measured || piece.needsCircle) {
    return MeasureSpan(span, view, s, piece.offset, piece.bytes.size(), once);
  }
  if (const SpanEnd end = MeasureSpan(span, view, s, piece.offset, piece.headAt, once);
      end != SpanEnd::kGoOn) {
    return end;
  }
  // The body's head ends what came before it.
  ReadGroupView(span, view);
  TakeGroup(s, view.code, view.value, span);
  if (!once.GoOn()) return SpanEnd::kStopped;
  Splice(s, piece.body);
  if (piece.error) std::rethrow_exception(piece.error);
  return piece.ended ? SpanEnd::kOver : SpanEnd::kGoOn;
}

}  // namespace

bool MeasurePieces(DrawingInput& input, DataCheckState& state, const DataCheckSplit& split,
                   const std::function<void(int64_t)>& show, const std::function<bool()>& poll) {
  PieceCutter cutter(input, split.pieceBytes);
  const int threads = PieceThreads(split.threads, kMostThreads);
  std::vector<Piece> ring(static_cast<size_t>(threads + 1));
  std::unique_ptr<PieceWorkers> workers;
  size_t given = 0, joined = 0;
  for (;;) {
    while (!cutter.Done() && given - joined < ring.size()) {
      Piece& piece = ring[given % ring.size()];
      cutter.Fill(piece);
      piece.measured = false;
      // A drawing of one piece is measured here; threads start with the second.
      if (!workers && !cutter.Done() && threads > 1) {
        workers = std::make_unique<PieceWorkers>(threads);
      }
      if (workers) workers->Give(piece);  // without threads the piece is read when joined
      ++given;
    }
    if (joined == given) return true;
    Piece& piece = ring[joined % ring.size()];
    if (workers) workers->Wait(piece);
    ++joined;
    const SpanEnd end = Join(piece, state, poll);
    show(state.shown);
    if (end != SpanEnd::kGoOn) return end == SpanEnd::kOver;
  }
}

}  // namespace mz
