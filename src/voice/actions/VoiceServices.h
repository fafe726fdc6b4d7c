#pragma once

#include "DeckSource.h"
#include "Records.h"

#include <QRandomGenerator>
#include <functional>

class Preferences;
class ProgressStore;

// What the voice actions use. All of it on one thread, the UI thread, where the nonstop quiz lives.
struct VoiceServices
{
    DeckSource &decks;
    Preferences &preferences; // the pending question
    ProgressStore &progress;  // grades answers
    QRandomGenerator &random; // which of the weakest cards a question asks
    std::function<void(const Deck &deck, const QString &introduction)> startQuiz;
    std::function<void()> stopQuiz;
};
