/*
 * Locates the generated benchmark inputs by card count and reads a document into memory whole. The
 * path functions only build names; document() joins them to the chosen folder and ends the process
 * when the file cannot be opened, so its callers need no error path.
 */
#include "BenchData.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace BenchData {

QString folder()
{
    const QString configured = qEnvironmentVariable("QUILLET_BENCH_DATA");
    // A variable that is set but empty counts as unset and falls back to the folder compiled in.
    return configured.isEmpty() ? QStringLiteral(QUILLET_BENCH_DATA) : configured;
}

QString documentPath(const QString &folder, int cards, Texts texts)
{
    // arg() fills only the file name pattern, so a %1 in the folder's own path is left alone:
    // 20,000 short cards give /decks-short-20000.json.
    return folder + (texts == Texts::Short ? u"/decks-short-%1.json"_s : u"/decks-%1.json"_s).arg(cards);
}

QString preferencesPath(const QString &folder, int cards)
{
    return folder + u"/preferences-%1"_s.arg(cards);
}

QByteArray document(int cards, Texts texts)
{
    QFile file(documentPath(folder(), cards, texts));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s (run quillet-bench-generate first)\n", qPrintable(file.fileName()),
                     qPrintable(file.errorString()));
        std::exit(EXIT_FAILURE);
    }
    return file.readAll();
}

} // namespace BenchData
