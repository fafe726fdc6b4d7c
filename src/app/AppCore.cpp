/*
 * Builds the services that the window and the voice commands share, and joins them up. Each is
 * made in the member initialisers from references to those made before it, so the order of the
 * members in the class is the order of their dependencies. The constructor's body then makes the
 * links that need both ends to exist. Speakers, gap timers and random generators come from small
 * factories, which let Setup put other implementations in their place.
 */
#include "AppCore.h"

#include "AskBox.h"
#include "CardSpeaker.h"
#include "GapTimer.h"
#include "Http.h"
#include "ImageLoader.h"
#include "LocalVoiceActions.h"
#include "MprisPlayer.h"
#include "OfflineDecks.h"
#include "Preferences.h"
#include "QuizLauncher.h"
#include "RootInstance.h"
#include "SpeechEngine.h"
#include "StoreDecks.h"
#include "StudyLauncher.h"
#include "TextToSpeechSynthesiser.h"
#include "VoiceBusService.h"
#include "VoiceQuizEngine.h"
#include "VoiceQuizRemote.h"
#include "VoiceQuizStatus.h"

#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

QString AppCore::defaultImageCacheDirectory()
{
    // The location depends on the application's name, and Setup calls this for its default value,
    // so the name has to be set before a Setup is made.
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/images"_s;
}

// m_setup comes first because nearly every later initialiser reads it. With a randomSeed, the
// generators for the voice quiz and the voice actions are drawn in that order, so swapping those
// members would change what a seeded run produces. The lambdas keep `this`, which holds because
// the core can't be copied or moved.
AppCore::AppCore(Setup setup)
    : m_setup(std::move(setup)), m_random(m_setup.randomSeed ? QRandomGenerator(*m_setup.randomSeed)
                                                             : QRandomGenerator::securelySeeded()),
      m_network(std::make_unique<QNetworkAccessManager>()), m_http(std::make_unique<Http>(*m_network)),
      m_preferences(std::make_unique<Preferences>(m_setup.preferencesDirectory)),
      m_store(std::make_unique<DeckStore>(*m_preferences, *m_http, m_setup.deckSource)),
      m_github(std::make_unique<GitHubService>(*m_http, m_setup.github)),
      m_progress(std::make_unique<ProgressStore>(*m_preferences, m_setup.clock)),
      m_voiceDecks(m_setup.voiceReadsOfflineCopy ? std::unique_ptr<DeckSource>(std::make_unique<OfflineDecks>(
                                                       *m_preferences, *m_http, m_setup.deckSource))
                                                 : std::make_unique<StoreDecks>(*m_store)),
      m_imageLoader(std::make_unique<ImageLoader>(m_setup.imageCacheDirectory, m_setup.imageServices)),
      m_speechEngine(std::make_unique<SpeechEngine>(m_setup.speechEngine)),
      m_cardSpeaker(std::make_unique<CardSpeaker>(*m_preferences, makeSynthesiser())),
      m_voiceQuiz(
          std::make_unique<VoiceQuizEngine>(*m_progress, makeSynthesiser(), makeGapTimer(), newRandom())),
      m_voiceActions(std::make_unique<LocalVoiceActions>(
          *m_voiceDecks, *m_preferences, *m_progress, newRandom(),
          [this](const Deck &deck, const QString &introduction) { m_voiceQuiz->start(deck, introduction); },
          [this] { m_voiceQuiz->stop(); })),
      m_voiceBus(std::make_unique<VoiceBusService>(m_setup.bus, *m_voiceDecks, *m_voiceActions,
                                                   m_setup.appNameHolder)),
      m_mediaRemote(std::make_unique<MprisPlayer>(m_setup.bus)),
      m_voiceQuizStatus(std::make_unique<VoiceQuizStatus>(*m_voiceQuiz)),
      m_quizLauncher(std::make_unique<QuizLauncher>(
          QuizRun::Services{*m_progress, *m_cardSpeaker, *m_preferences, *m_http,
                            AskBox::endpointFor(m_setup.tutorHost)},
          [this] { return makeGapTimer(); }, [this] { return newRandom(); })),
      m_studyLauncher(std::make_unique<StudyLauncher>(*m_progress, *m_cardSpeaker))
{
    // The deck store is built before the progress store, so it can't be given it in its
    // constructor.
    m_store->publishWith(*m_progress);
    connectRemote(*m_voiceQuiz, *m_mediaRemote);
}

// Defined here, where the types the header only forward-declares are complete, as unique_ptr needs
// to delete them. Members go in reverse order, so users go before what they refer to.
AppCore::~AppCore() = default;

VoiceActions &AppCore::voiceActions()
{
    // Not inline in the header, where LocalVoiceActions is incomplete and its conversion to
    // VoiceActions unknown.
    return *m_voiceActions;
}

bool AppCore::ownsAppName() const
{
    return m_voiceBus->ownsAppName();
}

std::unique_ptr<Synthesiser> AppCore::makeSynthesiser()
{
    // Called from the constructor's initialisers too, so it may use only m_setup and
    // m_speechEngine, which are built before the first speaker.
    if (m_setup.makeSynthesiser)
        return m_setup.makeSynthesiser();
    return std::make_unique<TextToSpeechSynthesiser>(*m_speechEngine);
}

void AppCore::prepareSpeech()
{
    // With read-aloud off a deck opens without speech, and the engine's memory waits for a line.
    if (!m_setup.makeSynthesiser && m_cardSpeaker->enabled())
        m_speechEngine->prepare();
}

std::unique_ptr<GapTimer> AppCore::makeGapTimer()
{
    return m_setup.makeGapTimer ? m_setup.makeGapTimer() : std::make_unique<SteadyGapTimer>();
}

void AppCore::provideTo(QQmlEngine &engine)
{
    // QML gets the voice quiz through its status object; the engine itself isn't handed over.
    RootInstance::provide(engine, *m_store);
    RootInstance::provide(engine, *m_github);
    RootInstance::provide(engine, *m_progress);
    RootInstance::provide(engine, *m_cardSpeaker);
    RootInstance::provide(engine, *m_imageLoader);
    RootInstance::provide(engine, *m_voiceQuizStatus);
}
