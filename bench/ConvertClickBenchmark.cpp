// SPDX-License-Identifier: GPL-2.0-or-later

// What the user waits for after pressing "Конвертировать" on a 4K photograph: from the click to
// the moment the save dialog is on screen (the conversion, the size in the caption and the
// dialog's opening); the dialog is cancelled as soon as it shows. Run from a Release build, on
// Qt's offscreen platform unless a display is chosen:
//   build/release/bench/convert_click_benchmark
// "first" converts in a fresh window, paying for every page of the output as the first conversion
// of a run does; "again" converts once more in the same window, into storage already held.

#include "WindowBenchmarkMain.h"
#include "window/Unit1.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

#include <QFileDialog>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int pictureWidth = 3840;
constexpr int pictureHeight = 2160;

// Smooth light and colour gradients with a little sensor noise on top: like a photograph, most
// neighbouring pixels differ slightly and a few runs of equal ones occur in the flatter parts.
const QImage& photograph() {
    static const QImage image = [] {
        QImage picture(pictureWidth, pictureHeight, QImage::Format_RGB32);
        std::uint32_t noise = 4711;
        for (int y = 0; y < pictureHeight; ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < pictureWidth; ++x) {
                noise = noise * 1664525u + 1013904223u;
                const double u = double(x) / pictureWidth;
                const double v = double(y) / pictureHeight;
                const int grain = int(noise >> 29) - 3; // -3 .. 4
                const auto channel = [grain](double value) {
                    return std::clamp(int(value) + grain, 0, 255);
                };
                row[x] = qRgb(channel(120 + 100 * std::sin(6 * u + 2 * v)),
                              channel(110 + 90 * std::cos(4 * v - 3 * u)),
                              channel(90 + 80 * std::sin(5 * u * v + 1)));
            }
        }
        return picture;
    }();
    return image;
}

// Notes when a file dialog is shown and cancels it from the event loop it runs.
class DialogWatch : public QObject {
public:
    DialogWatch() { qApp->installEventFilter(this); }
    ~DialogWatch() override { qApp->removeEventFilter(this); }

    std::optional<Clock::time_point> shownAt;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QFileDialog*>(watched); dialog != nullptr) {
                shownAt = Clock::now();
                QTimer::singleShot(0, dialog, &QDialog::reject);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

std::unique_ptr<TForm1> windowWithPhotograph() {
    auto form = std::make_unique<TForm1>();
    form->show();
    pictures::DecodedPicture graphic;
    graphic.format = pictures::PictureFormat::Bitmap;
    graphic.image = photograph();
    form->Image1->setGraphic(std::move(graphic));
    return form;
}

void clickToDialog(benchmark::State& state, TForm1& form, DialogWatch& watch) {
    watch.shownAt.reset();
    const Clock::time_point start = Clock::now();
    form.Button2->click();
    if (!watch.shownAt) {
        state.SkipWithError("the save dialog did not open");
        return;
    }
    state.SetIterationTime(std::chrono::duration<double>(*watch.shownAt - start).count());
}

void reportOutput(benchmark::State& state, const TForm1& form) {
    const auto bytes = static_cast<std::int64_t>(form.Memo1->Lines.savedText().size());
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["output_MB"] = double(bytes) / 1e6;
}

void BM_ConvertClick_first(benchmark::State& state) {
    photograph();
    DialogWatch watch;
    std::unique_ptr<TForm1> form;
    for (auto _ : state) {
        form.reset();
        form = windowWithPhotograph();
        clickToDialog(state, *form, watch);
    }
    reportOutput(state, *form);
}

void BM_ConvertClick_again(benchmark::State& state) {
    DialogWatch watch;
    const std::unique_ptr<TForm1> form = windowWithPhotograph();
    form->Button2->click(); // the buffer's storage is held from here on
    for (auto _ : state) {
        clickToDialog(state, *form, watch);
    }
    reportOutput(state, *form);
}

BENCHMARK(BM_ConvertClick_first)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ConvertClick_again)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    return runWindowBenchmarks(argc, argv);
}
