#pragma once

#include "AppConfig.h"
#include "DeckSource.h"
#include "DeckStore.h"
#include "GitHubService.h"
#include "ImageServices.h"
#include "Preferences.h"
#include "ProgressStore.h"
#include "SpeechEngine.h"
#include "VoiceBusService.h"

#include <QDBusConnection>
#include <QRandomGenerator>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class CardSpeaker;
class GapTimer;
class Http;
class ImageLoader;
class LocalVoiceActions;
class MprisPlayer;
class QNetworkAccessManager;
class QQmlEngine;
class QuizLauncher;
class StudyLauncher;
class Synthesiser;
class VoiceActions;
class VoiceQuizEngine;
class VoiceQuizStatus;

// The window-free half of the composition root: the process's one preferences store, HTTP
// client, deck store, repository client, progress store, image client, speech engine, read-aloud speaker,
// voice quiz with its media-key remote, the voice actions on the bus and the maker of quiz runs, and the
// clock and random source they are built with. The app window and the voice commands stand on it; nothing
// else builds any of these.
class AppCore
{
public:
    struct Setup
    {
        QString preferencesDirectory = Preferences::defaultDirectory();
        QUrl deckSource = DeckStore::rawURL();
        QString tutorHost = AppConfig::tutorHost(); // empty: no tutor relay
        QString imageCacheDirectory = defaultImageCacheDirectory();
        ImageServices imageServices = ImageServices::configured();
        QString speechEngine = SpeechEngine::chosenEngine();
        ProgressStore::Clock clock = ProgressStore::systemClock;
        // Where the voice actions read the decks: the store's (the app, which loads it), or the
        // offline copy (quillet voice, which does not).
        bool voiceReadsOfflineCopy = false;
        std::optional<quint32> randomSeed; // from the system when absent
        // The voice actions take the app's name on it, and the media remote the player's while
        // the quiz plays; a disconnected bus leaves the quiz without either.
        QDBusConnection bus = QDBusConnection::sessionBus();
        // A window's claim, unless a voice command that gives the name up to a window.
        VoiceBusService::Holder appNameHolder = VoiceBusService::Holder::Window;
        // Each speaker gets one of its own; by default one on the core's speech engine.
        std::function<std::unique_ptr<Synthesiser>()> makeSynthesiser;
        // By default one on the monotonic clock.
        std::function<std::unique_ptr<GapTimer>()> makeGapTimer;
        // The contents API, the command-line tool and the credential store item the token comes from.
        GitHubService::Setup github;
    };

    // The user's cache folder, under "images".
    static QString defaultImageCacheDirectory();

    explicit AppCore(Setup setup);
    ~AppCore();
    AppCore(const AppCore &) = delete;
    AppCore &operator=(const AppCore &) = delete;

    Preferences &preferences() { return *m_preferences; }
    Http &http() { return *m_http; }
    DeckStore &store() { return *m_store; }
    GitHubService &github() { return *m_github; }
    ProgressStore &progress() { return *m_progress; }
    ImageLoader &imageLoader() { return *m_imageLoader; }
    SpeechEngine &speechEngine() { return *m_speechEngine; }
    CardSpeaker &cardSpeaker() { return *m_cardSpeaker; }
    VoiceQuizEngine &voiceQuiz() { return *m_voiceQuiz; }
    MprisPlayer &mediaRemote() { return *m_mediaRemote; }
    VoiceQuizStatus &voiceQuizStatus() { return *m_voiceQuizStatus; }
    // The voice actions performed in this process, as the bus offers them.
    VoiceActions &voiceActions();
    QuizLauncher &quizLauncher() { return *m_quizLauncher; }
    StudyLauncher &studyLauncher() { return *m_studyLauncher; }
    // Where the voice actions read the decks.
    DeckSource &deckSource() { return *m_voiceDecks; }
    const ProgressStore::Clock &clock() const { return m_setup.clock; }
    // Whether this process got the app's name on the bus, for its actions and its window.
    bool ownsAppName() const;
    // The session bus the core's services are on (disconnected when it has none).
    const QDBusConnection &bus() const { return m_setup.bus; }
    // A generator of its own for each user, drawn from the core's one source.
    QRandomGenerator newRandom() { return QRandomGenerator(m_random.generate()); }
    // A speaker of its own, by default on the core's speech engine (the voice commands' dialogs).
    std::unique_ptr<Synthesiser> makeSynthesiser();
    // Makes the speech engine now, when the speakers are on it and read-aloud is on, rather than at
    // the first line spoken: a screen's first card or question is then not held up by it.
    void prepareSpeech();

    // Hands the core's objects to `engine`, for its QML singletons and elements; call before
    // loading any QML into it.
    void provideTo(QQmlEngine &engine);

private:
    std::unique_ptr<GapTimer> makeGapTimer();

    Setup m_setup;
    QRandomGenerator m_random;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<Http> m_http;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<DeckStore> m_store;
    std::unique_ptr<GitHubService> m_github;
    std::unique_ptr<ProgressStore> m_progress;
    std::unique_ptr<DeckSource> m_voiceDecks;
    std::unique_ptr<ImageLoader> m_imageLoader;
    // Before its speakers, so that they go first.
    std::unique_ptr<SpeechEngine> m_speechEngine;
    std::unique_ptr<CardSpeaker> m_cardSpeaker;
    std::unique_ptr<VoiceQuizEngine> m_voiceQuiz;
    std::unique_ptr<LocalVoiceActions> m_voiceActions;
    std::unique_ptr<VoiceBusService> m_voiceBus;
    std::unique_ptr<MprisPlayer> m_mediaRemote;
    std::unique_ptr<VoiceQuizStatus> m_voiceQuizStatus;
    std::unique_ptr<QuizLauncher> m_quizLauncher;
    std::unique_ptr<StudyLauncher> m_studyLauncher;
};
