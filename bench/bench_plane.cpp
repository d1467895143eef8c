// Times the graphics plane's fill and arcs on their own: a fill that floods the whole plane
// (target: under 20 microseconds), fills of small closed outlines by their area, and arcs and
// circles. Each figure is the best of several batches.
//
//   bench_plane
//
// Prints one line per figure; exits 1 when the whole-plane flood misses its target.
#include <time.h>

#include <cstdio>
#include <numbers>

#include "bench/bench_clock.hpp"
#include "platform/screen.hpp"

using mz::bench::Now;

namespace {

// Seconds per call of body(i), the best batch of `batches` batches of `n` calls. Each call
// waits until the plane has carried out its drawings: the time is the drawing's, not the
// queue's.
template <typename Body>
double Best(const mz::GraphicsPlane& plane, int batches, int n, Body&& body) {
  double best = 1e30;
  for (int b = 0; b < batches; ++b) {
    const double start = Now();
    for (int i = 0; i < n; ++i) {
      body(i);
      plane.Finish();
    }
    const double each = (Now() - start) / n;
    if (each < best) best = each;
  }
  return best;
}

int Lit(const mz::GraphicsPlane& p, int colour) {
  int n = 0;
  for (uint8_t c : p.Pixels()) n += c == colour;
  return n;
}

}  // namespace

int main() {
  using mz::GraphicsPlane;
  int missed = 0;
  constexpr double kTargetUs = 20;

  // Whole-plane floods: every fill turns the whole plane from one colour into the next.
  {
    GraphicsPlane p;
    const double same =
        Best(p, 20, 200, [&](int i) { p.Paint(320, 200, 1 + i % 7, 1 + i % 7); }) * 1e6;
    std::printf("fill of the whole plane, paint = border: %.1f us (target: under %g us) %s\n", same,
                kTargetUs, same < kTargetUs ? "met" : "MISSED");
    if (!(same < kTargetUs)) missed = 1;
    const double other = Best(p, 20, 200, [&](int i) { p.Paint(320, 200, 1 + i % 7, 0); }) * 1e6;
    std::printf("fill of the whole plane, paint != border: %.1f us\n", other);
  }

  // A SOLID drawn as a bow-tie whose fill leaks: its outline over the last one's flood, in
  // colours that take turns, and the flood from its seed, as the hard copy draws it.
  {
    GraphicsPlane p;
    const double each = Best(p, 20, 200,
                             [&](int i) {
                               const int c = 1 + i % 7;
                               p.Line(300, 180, 340, 180, c, -1);
                               p.Line(340, 180, 300, 220, c, -1);
                               p.Line(300, 220, 340, 220, c, -1);
                               p.Line(340, 220, 300, 180, c, -1);
                               p.Paint(303, 200, c, c);
                             }) *
                        1e6;
    std::printf("leaking bow-tie SOLID (outline and flood): %.1f us, %d pixels flooded\n", each,
                Lit(p, p.Pixel(0, 0)));
  }

  // Closed squares of side n: the fill costs its area.
  for (const int n : {4, 16, 64, 256}) {
    GraphicsPlane p;
    p.Line(100, 100, 101 + n, 100, 7, -1);
    p.Line(101 + n, 100, 101 + n, 101 + n, 7, -1);
    p.Line(101 + n, 101 + n, 100, 101 + n, 7, -1);
    p.Line(100, 101 + n, 100, 100, 7, -1);
    const double each =
        Best(p, 20, 20000 / n + 10, [&](int i) { p.Paint(101, 101, 1 + i % 6, 7); }) * 1e9;
    std::printf("fill of a closed %3d x %-3d square: %9.0f ns, %.2f ns per pixel\n", n, n, each,
                each / (n * n));
  }

  // Arcs and circles of radius 50 pixels, all on the plane.
  {
    GraphicsPlane p;
    const double arc =
        Best(p, 20, 2000, [&](int i) { p.Arc(320, 200, 50, 1 + i % 7, 0.3f + i % 5, 5.9f); }) * 1e9;
    const double circle =
        Best(p, 20, 2000, [&](int i) { p.Circle(320, 200, 50, 1 + i % 7); }) * 1e9;
    std::printf("arc of radius 50: %.0f ns; circle of radius 50: %.0f ns\n", arc, circle);
  }
  return missed;
}
