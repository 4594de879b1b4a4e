// Times one paint of a window of 400 stretched images (32 x 24, with alpha)
// that share one picture, the whole client area rendered: the first paint,
// which makes the shared picture ready to draw, and later ones (median and
// best of 50); beside them the first paint when each image holds a copy of
// the picture of its own, which makes every copy ready.
//
//   paint_bench.exe   (from <build>/bench; needs a display)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/BenchWatchdog.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/Graphics.h"

namespace {

constexpr int kImages = 400, kWidth = 32, kHeight = 24, kRuns = 50;

// A picture with opaque, half-clear and clear pixels.
std::shared_ptr<const ui::TGraphicData> Tile() {
  std::vector<uint32_t> pixels(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int band = (x + y) % 8;
      pixels[y * kWidth + x] = band < 4 ? 0xFF3060C0u : band < 6 ? 0x80204080u : 0x00000000u;
    }
  return std::make_shared<const ui::TGraphicData>(kWidth, kHeight, pixels, true);
}

class Window : public ui::TForm {
 public:
  explicit Window(bool shared) : TForm(nullptr) {
    SetBorderStyle(ui::bsNone);
    SetClientSize(800, 600);
    const auto tile = Tile();
    for (int i = 0; i < kImages; ++i) {
      auto* image = new ui::TImage(this);
      image->SetParent(this);
      image->SetBounds((i % 20) * 40, (i / 20) * 30, 40, 30);
      image->SetStretch(true);
      image->Picture().SetGraphic(shared ? tile : Tile());
    }
  }
};

double PaintMs(ui::TForm& form) {
  const double start = NowMs();
  form.RenderClient();
  return NowMs() - start;
}

}  // namespace

int wmain() {
  BenchWatchdog watchdog("paint_bench", "the paints", 300 * 1000);
  Window shared(true);
  const double first = PaintMs(shared);
  std::vector<double> later;
  for (int run = 0; run < kRuns; ++run) later.push_back(PaintMs(shared));
  std::sort(later.begin(), later.end());
  Window copies(false);
  const double copiesFirst = PaintMs(copies);
  std::printf("%d images sharing one picture, one paint of the window: first %.2f ms (makes the picture ready), "
              "then %.2f ms median, %.2f ms best of %d\n",
              kImages, first, later[later.size() / 2], later.front(), kRuns);
  std::printf("%d images each with its own copy of the picture, first paint: %.2f ms\n", kImages, copiesFirst);
  return 0;
}
