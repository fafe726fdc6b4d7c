// The study card's shadow as a new card first draws it (shape, blur, tint and drawing), at two card
// sizes. Run offscreen:
//   QT_QPA_PLATFORM=offscreen build-bench/bench/bench_shadow
#include "SoftShadow.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

void shadowFirstPaint(benchmark::State &state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        SoftShadow shadow;
        shadow.setRadius(24);
        shadow.setCornerRadius(18);
        shadow.setSize(size);
        QPainter painter(&target);
        shadow.paint(&painter);
    }
}
BENCHMARK(shadowFirstPaint)->Args({420, 560})->Args({760, 520})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QGuiApplication application(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
