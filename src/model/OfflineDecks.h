#pragma once

#include "DeckSource.h"

#include <QUrl>

class Http;
class Preferences;

// The decks without the app's deck store, so the voice actions work while no window is open: the
// offline copy the app keeps when it reads (no request is made then), else one download of the
// raw file, kept as the offline copy once it reads.
class OfflineDecks final : public DeckSource
{
public:
    OfflineDecks(Preferences &preferences, Http &http, QUrl url)
        : m_preferences(preferences), m_http(http), m_url(std::move(url))
    {}

    // A transport or read failure is returned as it is; a status outside 2xx is a failure
    // whatever the body.
    QCoro::Task<Result<QList<Deck>>> decks() override;

private:
    Preferences &m_preferences;
    Http &m_http;
    QUrl m_url;
};
