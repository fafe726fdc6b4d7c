/*
 * Gives each opened deck its own StudyRun; the store and speaker are held by reference and must
 * outlive the launcher.
 */
#include "StudyLauncher.h"

#include "StudyRun.h"

StudyLauncher::StudyLauncher(ProgressStore &progress, CardSpeaker &speaker)
    : m_progress(progress), m_speaker(speaker)
{}

std::unique_ptr<StudyRun> StudyLauncher::open(const Deck &deck) const
{
    return std::make_unique<StudyRun>(deck, m_progress, m_speaker);
}
