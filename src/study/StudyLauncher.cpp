#include "StudyLauncher.h"

#include "StudyRun.h"

StudyLauncher::StudyLauncher(DeckStore &store, CardSpeaker &speaker) : m_store(store), m_speaker(speaker) {}

std::unique_ptr<StudyRun> StudyLauncher::open(const Deck &deck) const
{
    return std::make_unique<StudyRun>(deck, m_store, m_speaker);
}
