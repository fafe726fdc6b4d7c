#pragma once

#include "StudyRun.h"

#include <memory>

class CardSpeaker;
class ProgressStore;

// Makes the study run for a deck when its screen opens, on the root's progress store and speaker.
class StudyLauncher
{
public:
    StudyLauncher(ProgressStore &progress, CardSpeaker &speaker);

    // A new run over a copy of `deck`.
    std::unique_ptr<StudyRun> open(const Deck &deck) const;

private:
    ProgressStore &m_progress;
    CardSpeaker &m_speaker;
};
