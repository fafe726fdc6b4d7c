#pragma once

#include <QByteArray>
#include <QString>
#include <array>

// The generated documents and stored boxes the benchmarks read (made by quillet-bench-generate).
namespace BenchData {

inline constexpr std::array cardCounts{1'000, 20'000, 100'000};
inline constexpr int cardsPerDeck = 100;

// QUILLET_BENCH_DATA from the environment, else bench/data in the source tree.
QString folder();
QString documentPath(const QString &folder, int cards);
QString preferencesPath(const QString &folder, int cards);

// The document's bytes; exits with a hint when the generator has not been run.
QByteArray document(int cards);

} // namespace BenchData
