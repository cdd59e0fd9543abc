// SPDX-License-Identifier: GPL-2.0-or-later

// What the user waits for after choosing a 4K bitmap in the dialog of «Загрузить»: from the moment
// the dialog closes to the picture painted in the window (the file read, the bitmap decoded, the
// picture drawn). Run from a Release build, on Qt's offscreen platform unless a display is chosen:
//   build/release/bench/load_click_benchmark

#include "WindowBenchmarkMain.h"
#include "platform/PictureFile.h"
#include "window/Unit1.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include <QFileDialog>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

using Clock = std::chrono::steady_clock;

// A 3840 x 2160 24-bit bitmap of noise over gradients, as a photograph saved as BMP.
QString photographFile(const QTemporaryDir& folder) {
    QImage picture(3840, 2160, QImage::Format_RGB32);
    std::uint32_t noise = 4711;
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            noise = noise * 1664525u + 1013904223u;
            row[x] = qRgb(x / 16, y / 9, static_cast<int>(noise >> 24));
        }
    }
    const QString path = folder.filePath(QStringLiteral("photo.bmp"));
    picture.save(path, "BMP");
    return path;
}

// Chooses the file in the open dialog as soon as it shows, noting when the dialog closes.
class DialogChooser : public QObject {
public:
    explicit DialogChooser(QString path)
        : m_path(std::move(path)) {
        qApp->installEventFilter(this);
    }
    ~DialogChooser() override { qApp->removeEventFilter(this); }

    std::optional<Clock::time_point> closedAt;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QFileDialog*>(watched); dialog != nullptr) {
                QTimer::singleShot(0, dialog, [this, dialog] {
                    dialog->selectFile(m_path);
                    closedAt = Clock::now();
                    QMetaObject::invokeMethod(dialog, "accept");
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString m_path;
};

void BM_LoadClick(benchmark::State& state) {
    const QTemporaryDir folder;
    const QString path = photographFile(folder);
    DialogChooser chooser(path);
    for (auto _ : state) {
        const auto form = std::make_unique<TForm1>();
        form->show();
        chooser.closedAt.reset();
        form->Button1->click();
        // Drawn now rather than at the next turn of the event loop, so the clock sees the paint.
        form->Image1->repaint();
        const Clock::time_point painted = Clock::now();
        if (!chooser.closedAt || form->Image1->graphic().image.width() != 3840) {
            state.SkipWithError("the picture was not loaded");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(painted - *chooser.closedAt).count());
    }
}

// The same work without the dialog: reading and decoding the file, then painting it. The
// difference from the above is what closing Qt's file dialog costs.
void BM_LoadAndPaint(benchmark::State& state) {
    const QTemporaryDir folder;
    const QString path = photographFile(folder);
    for (auto _ : state) {
        const auto form = std::make_unique<TForm1>();
        form->show();
        const Clock::time_point start = Clock::now();
        form->Image1->setGraphic(platform::loadPictureFile(path));
        form->Image1->repaint();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

BENCHMARK(BM_LoadAndPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadClick)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    return runWindowBenchmarks(argc, argv);
}
