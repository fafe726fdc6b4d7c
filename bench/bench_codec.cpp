// Reading and writing the deck document, in MB/s. Each read is measured beside simdjson's raw DOM
// parse of the same bytes (the limit for any reader built on it); the goal is 0.6 of its speed.

#include "BenchData.h"
#include "DeckDocument.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <simdjson.h>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double megabytesPerSecond(qsizetype bytes, benchmark::IterationCount iterations, double seconds)
{
    // The factors become doubles before they are multiplied, so many iterations over a large
    // document cannot overflow an integer. 5,000,000 bytes read 100 times in 2 s give 250 MB/s.
    return double(bytes) * double(iterations) / seconds / 1e6;
}

void read(benchmark::State &state)
{
    const QByteArray bytes = BenchData::document(int(state.range(0)));
    // One parser serves all iterations, so its buffers are reused and the parse rate is not
    // burdened with fresh allocations. It also owns what root points into.
    simdjson::dom::parser parser;
    double parseSeconds = 0;
    double readSeconds = 0;
    for (auto _ : state) {
        // Alternating the two in one loop keeps clock changes and cache state alike for both.
        auto start = Clock::now();
        simdjson::dom::element root;
        if (parser.parse(bytes.data(), size_t(bytes.size())).get(root) != simdjson::SUCCESS) {
            state.SkipWithError("simdjson rejected the document");
            return;
        }
        benchmark::DoNotOptimize(root);
        parseSeconds += secondsSince(start);

        start = Clock::now();
        Result<DeckFile> document = DeckDocument::read(bytes);
        benchmark::DoNotOptimize(document);
        const double seconds = secondsSince(start);
        readSeconds += seconds;
        // Only the read is reported as the iteration's time; the simdjson parse runs in the same
        // iteration but shows up in the counters alone.
        state.SetIterationTime(seconds);
        // The result is checked after the clock has been read, so the check costs the measurement
        // nothing.
        if (!document) {
            state.SkipWithError(qPrintable(document.error().description()));
            return;
        }
    }
    const double readRate = megabytesPerSecond(bytes.size(), state.iterations(), readSeconds);
    const double parseRate = megabytesPerSecond(bytes.size(), state.iterations(), parseSeconds);
    state.counters["MB/s"] = readRate;
    state.counters["simdjson_MB/s"] = parseRate;
    // Bytes and iterations cancel out, which leaves parseSeconds / readSeconds: 0.2 s of parsing
    // against 0.4 s of reading gives 0.5.
    state.counters["of_simdjson"] = readRate / parseRate;
    state.counters["MB"] = double(bytes.size()) / 1e6;
}

void write(benchmark::State &state)
{
    const QByteArray bytes = BenchData::document(int(state.range(0)));
    // Read once before the loop, so the timings below hold writing only.
    const DeckFile document = DeckDocument::read(bytes).value();
    qsizetype written = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const QByteArray output = DeckDocument::write(document);
        benchmark::DoNotOptimize(output);
        const double elapsed = secondsSince(start);
        seconds += elapsed;
        state.SetIterationTime(elapsed);
        written = output.size();
    }
    // The rate counts the bytes produced, which need not equal the size of the file that was read.
    state.counters["MB/s"] = megabytesPerSecond(written, state.iterations(), seconds);
    state.counters["MB"] = double(written) / 1e6;
}

void eachDocument(benchmark::internal::Benchmark *benchmark)
{
    for (const int cards : BenchData::cardCounts)
        benchmark->Arg(cards);
    // Manual time is required here: both benchmarks pass their own measurements to
    // SetIterationTime.
    benchmark->ArgName("cards")->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(read)->Apply(eachDocument);
BENCHMARK(write)->Apply(eachDocument);

} // namespace
