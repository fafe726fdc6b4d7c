#pragma once

#include <QString>
#include <optional>

// What `quillet import` is to do.
struct ImportRequest
{
    QString link;
    std::optional<QString> name; // --name; the page title when absent
    bool dryRun = false;         // --dry-run: print the cards, save nothing
};

// `quillet import`: the page loaded in an offscreen web view and read as the import screen reads
// it, its status lines and cards ("front<TAB>back") printed, and unless a dry run the cards saved
// as the screen saves them. Ends the process: 0 saved (or found, for a dry run), 1 no cards or a
// failed save (the reason on standard error), 2 a link that is not one.
[[noreturn]] void runImportCommand(int argc, char **argv, const ImportRequest &request);
