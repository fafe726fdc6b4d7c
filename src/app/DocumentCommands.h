#pragma once

#include <optional>

// `quillet validate FILE` and `quillet format FILE`, for people who edit decks.json by hand.
// Returns the exit code when argv names one of them; nothing when the app should start.
std::optional<int> runDocumentCommand(int argc, char **argv);
