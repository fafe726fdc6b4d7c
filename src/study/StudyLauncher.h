#pragma once

#include "StudyRun.h"

#include <memory>

class CardSpeaker;
class DeckStore;

// Makes the study run for a deck when its screen opens, on the root's store and speaker.
class StudyLauncher
{
public:
    StudyLauncher(DeckStore &store, CardSpeaker &speaker);

    // A new run over a copy of `deck`.
    std::unique_ptr<StudyRun> open(const Deck &deck) const;

private:
    DeckStore &m_store;
    CardSpeaker &m_speaker;
};
