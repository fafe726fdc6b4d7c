#pragma once

#include "CardSpeaker.h"
#include "Http.h"
#include "Preferences.h"
#include "ProgressStore.h"
#include "QuizRun.h"
#include "RecordingSynthesiser.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

// What a quiz run stands on, in a temporary folder: the real preferences and progress, and a speaker whose
// lines are recorded.
struct QuizServices
{
    QTemporaryDir folder;
    Preferences preferences{folder.path()};
    QNetworkAccessManager network;
    Http http{network};
    ProgressStore store{preferences};
    RecordingSynthesiser *synthesiser = new RecordingSynthesiser;
    CardSpeaker speaker{preferences, std::unique_ptr<Synthesiser>(synthesiser)};

    QuizRun::Services services(QUrl tutorEndpoint = {})
    {
        return {store, speaker, preferences, http, std::move(tutorEndpoint)};
    }
};
