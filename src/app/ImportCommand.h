#pragma once

#include <QString>
#include <optional>

// What `quillet import` is to do.
struct ImportRequest
{
    QString source;              // a FILE or a LINK
    std::optional<QString> name; // --name; the page or file's title when absent
    bool dryRun = false;         // --dry-run: print the cards, save nothing
};

// `quillet import`: a flashcard file read, or the page loaded in an offscreen web view and read as
// the import screen reads it (its status lines printed); the cards found printed ("front<TAB>back")
// and unless a dry run saved as the screen saves them. What a file's reading left out goes to
// standard error. Ends the process: 0 saved (or found, for a dry run), 1 no cards or a failed
// save (the reason on standard error), 2 a link that is not one.
[[noreturn]] void runImportCommand(int argc, char **argv, const ImportRequest &request);
