#pragma once

#include <QUrl>

class Http;
class Preferences;

// Where the voice actions read the deck document: the cached copy in the preferences, else one
// download from the raw file through the shared client. Used on the preferences' own thread.
struct DeckSource
{
    Preferences &preferences;
    Http &http;
    QUrl url; // the raw file of decks.json
};
