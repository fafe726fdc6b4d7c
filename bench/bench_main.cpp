#include <QCoreApplication>
#include <benchmark/benchmark.h>

// Google Benchmark's main, with the QCoreApplication that Qt's network and settings classes expect.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication application(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
