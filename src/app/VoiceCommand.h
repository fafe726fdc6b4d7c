#pragma once

#include <QStringList>

// `quillet voice`: the voice actions spoken to and answered, without a window. The utterances are
// `said`, one each, or when it is empty the lines typed on standard input. A running Quillet (the
// owner of the app's bus name) performs the actions, so its media controls show the nonstop quiz;
// otherwise this command hosts the quiz itself and lasts until the quiz stops. Returns the exit
// code (VoiceDispatcher's).
int runVoiceCommand(int argc, char **argv, const QStringList &said);
