#pragma once

#include <QString>

// What the desktop's media controls show about the voice quiz.
struct NowPlaying
{
    QString title;     // "Card 3 of 20"
    QString artist;    // the deck's name
    double rate = 1.0; // 0.0 while paused

    friend bool operator==(const NowPlaying &, const NowPlaying &) = default;
};
