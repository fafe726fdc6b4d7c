#pragma once

#include <QString>
#include <optional>
#include <variant>

// How the app with its window is to start.
struct LaunchOptions
{
    bool demo = false;                // --demo
    bool selfTest = false;            // --self-test
    bool reportFirstFrame = false;    // --report-first-frame
    std::optional<QString> studyDeck; // --study DECK
    std::optional<QString> quizDeck;  // --quiz DECK
};

// Reads the command line before any application object exists, so that the help, the version,
// the document commands and mistakes in it need no display. Runs and prints what it names and
// returns the exit code, or, when it names no command, how to start the app.
std::variant<int, LaunchOptions> runCommandLine(int argc, char **argv);
