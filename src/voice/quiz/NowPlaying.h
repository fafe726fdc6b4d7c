#pragma once

#include <QString>

// What the desktop's media controls show about the voice quiz.
struct NowPlaying
{
    QString title;         // "Card 3 of 20"
    QString artist;        // the deck's name
    QString card;          // the card's progress key, which names the track
    double rate = 1.0;     // 0.0 from a pause until the next card is announced
    bool playing = true;   // false while paused, whatever the rate says
    bool canGoNext = true; // next moves to another card

    friend bool operator==(const NowPlaying &, const NowPlaying &) = default;
};
