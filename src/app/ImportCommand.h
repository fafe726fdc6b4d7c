#pragma once

#include "DocumentCommands.h"

#include <QString>

// `quillet import --dry-run FILE`: the cards a flashcard file of another program holds, one a
// line as front<TAB>back (tabs and line breaks inside a side printed as spaces), and what was left
// out on standard error.
CommandOutput printCardFile(const QString &path);
