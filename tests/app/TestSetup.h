#pragma once

#include "AppCore.h"
#include "ManualGapTimer.h"
#include "RecordingSynthesiser.h"

#include <QDir>

// A core on a temporary `folder` with the test backends: recorded speech, gaps that end when the
// test says so, a fixed random seed and no bus.
inline AppCore::Setup testSetup(const QString &folder, const QUrl &deckSource)
{
    using namespace Qt::StringLiterals;
    AppCore::Setup setup;
    setup.preferencesDirectory = QDir(folder).filePath(u"preferences"_s);
    setup.imageCacheDirectory = QDir(folder).filePath(u"images"_s);
    setup.deckSource = deckSource;
    setup.randomSeed = 1;
    setup.bus = QDBusConnection(u"no bus"_s);
    setup.makeSynthesiser = [] { return std::make_unique<RecordingSynthesiser>(); };
    setup.makeGapTimer = [] { return std::make_unique<ManualGapTimer>(); };
    return setup;
}

// A deck `id` named `name` with `cards` cards "Question n" / "Answer n".
inline Deck deckOf(const QString &id, const QString &name, int cards)
{
    using namespace Qt::StringLiterals;
    Deck deck{id, name};
    for (int i = 0; i < cards; ++i)
        deck.cards.append(Card{u"Question %1"_s.arg(i + 1), u"Answer %1"_s.arg(i + 1)});
    return deck;
}
