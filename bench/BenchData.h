#pragma once

#include <QByteArray>
#include <QString>
#include <array>

// The generated documents and stored boxes the benchmarks read (made by quillet-bench-generate).
namespace BenchData {

inline constexpr std::array cardCounts{1'000, 20'000, 100'000};
// The memory benchmark also reads a larger document, and documents of short texts.
inline constexpr std::array memoryCardCounts{1'000, 20'000, 100'000, 300'000};
inline constexpr int cardsPerDeck = 100;

enum class Texts
{
    Realistic, // the texts of a study deck
    Short      // a word or two each side, no optional members
};

// QUILLET_BENCH_DATA from the environment, else bench/data in the source tree.
QString folder();
QString documentPath(const QString &folder, int cards, Texts texts = Texts::Realistic);
QString preferencesPath(const QString &folder, int cards);

// The document's bytes; exits with a hint when the generator has not been run.
QByteArray document(int cards, Texts texts = Texts::Realistic);

} // namespace BenchData
