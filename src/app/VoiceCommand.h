#pragma once

#include <QStringList>

// Where `quillet voice` takes its utterances from.
struct VoiceInput
{
    QStringList said;       // --say, one utterance each
    bool listen = false;    // --listen: heard from the default microphone
    QStringList recordings; // --listen-file, one utterance each
    // None of them: the lines typed on standard input.
};

// `quillet voice`: the voice actions spoken to and answered, without a window. A running Quillet
// (the owner of the app's bus name) performs the actions, so its media controls show the nonstop
// quiz; otherwise this command hosts the quiz itself and lasts until the quiz stops. Ends the
// process with the exit code (VoiceDispatcher's).
[[noreturn]] void runVoiceCommand(int argc, char **argv, const VoiceInput &input);
