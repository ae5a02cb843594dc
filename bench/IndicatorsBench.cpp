// The window thread's cost of the level meter while recording: ten refreshes per recorded second,
// each a new level painted at the meter's size in the main window (offscreen, into an image).
#include "app/qt/LevelMeterBar.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

void BM_MeterPerRecordedSecond(benchmark::State& state)
{
    corvane::app::LevelMeterBar meter;
    meter.resize(367, 21); // its size in the main window at the template font
    QImage image(meter.size(), QImage::Format_ARGB32_Premultiplied);
    int tick = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i, ++tick) {
            // A level that changes at every refresh, across every zone, as speech does.
            meter.SetLevel(-1.0 - (tick * 7 % 55));
            meter.render(&image);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel("one recorded second (10 refreshes)");
}
BENCHMARK(BM_MeterPerRecordedSecond)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
