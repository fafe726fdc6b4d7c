#pragma once

#include "CardSpeaker.h"
#include "DeckStore.h"
#include "Http.h"
#include "Preferences.h"
#include "QuizRun.h"
#include "RecordingSynthesiser.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

// What a quiz run stands on, in a temporary folder: the real preferences, a store that never
// loads, and a speaker whose lines are recorded.
struct QuizServices
{
    QTemporaryDir folder;
    Preferences preferences{folder.path()};
    QNetworkAccessManager network;
    Http http{network};
    DeckStore store{preferences, http, QUrl(QStringLiteral("http://127.0.0.1:9/decks.json"))};
    RecordingSynthesiser *synthesiser = new RecordingSynthesiser;
    CardSpeaker speaker{preferences, std::unique_ptr<Synthesiser>(synthesiser)};

    QuizRun::Services services(QUrl tutorEndpoint = {})
    {
        return {store, speaker, preferences, http, std::move(tutorEndpoint)};
    }
};
