#pragma once

#include "GapTimer.h"
#include "QuizRun.h"

#include <QObject>
#include <QRandomGenerator>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

class CardSpeaker;
class DeckStore;
class Preferences;
class QJSEngine;
class QQmlEngine;

// Makes the quiz run for a deck when its screen opens, on the root's store, speaker, preferences
// and HTTP client; each run gets a pause and a random source of its own.
class QuizLauncher : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    QuizLauncher(DeckStore &store, const QuizRun::Services &services,
                 std::function<std::unique_ptr<GapTimer>()> makeTimer,
                 std::function<QRandomGenerator()> makeRandom, QObject *parent = nullptr);

    // The root's launcher.
    static QuizLauncher *create(QQmlEngine *, QJSEngine *engine);

    // A new run over the store's deck of that id (the first, should ids repeat); null when the
    // store has no such deck. The caller owns it (in QML, the engine does).
    Q_INVOKABLE QuizRun *open(const QString &deckId);
    // Whether the deck of that id can be quizzed at all.
    Q_INVOKABLE bool canQuiz(const QString &deckId) const;

private:
    DeckStore &m_store;
    QuizRun::Services m_services;
    std::function<std::unique_ptr<GapTimer>()> m_makeTimer;
    std::function<QRandomGenerator()> m_makeRandom;
};
