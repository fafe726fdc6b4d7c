#pragma once

#include "GapTimer.h"
#include "NowPlaying.h"
#include "Records.h"
#include "Synthesiser.h"

#include <QObject>
#include <QRandomGenerator>
#include <memory>
#include <optional>

class ProgressStore;

// The hands-free, endless spoken quiz over one deck: the card's front, a pause, "The answer is: "
// and its back, a shorter pause, the next card, weakest cards first. Driven by the voice actions
// and by its remote (the media keys, see VoiceQuizRemote); it reads study progress to order the
// cards and never grades. Cards whose front shows a picture or a video are left out unless the
// deck has nothing else. A line cut off by another speaker of the same engine pauses the quiz,
// so it never stays running with nothing said. It says its own introduction before the first card,
// so no other voice talks over its start. UI thread only.
class VoiceQuizEngine : public QObject
{
    Q_OBJECT

public:
    // Which line was last started.
    enum class Phase
    {
        Introduction,
        Question,
        Answer
    };

    static constexpr std::chrono::milliseconds defaultAnswerGap{4000};
    static constexpr std::chrono::milliseconds nextCardGap{1500};

    VoiceQuizEngine(ProgressStore &progress, std::unique_ptr<Synthesiser> synthesiser,
                    std::unique_ptr<GapTimer> gapTimer, QRandomGenerator random, QObject *parent = nullptr);
    ~VoiceQuizEngine() override;

    // A given introduction is said first, then the first card after the gap between cards. The
    // remote acts on it as on a question, except that play and next go on to the first card.
    void start(const Deck &deck, const QString &introduction = {});
    void stop();

    // The media remote commands.
    void play();            // resume
    void pause();           // the pause step
    void togglePlayPause(); // resume when paused, else pause
    void next();
    void previous(); // the current card again from its question

    bool isRunning() const { return m_running; }
    bool paused() const { return m_paused; }
    Phase phase() const { return m_phase; }
    qsizetype index() const { return m_index; }
    const QList<Card> &queue() const { return m_queue; }
    const std::optional<Deck> &deck() const { return m_deck; }
    const std::optional<NowPlaying> &nowPlaying() const { return m_nowPlaying; }

    std::chrono::milliseconds answerGap() const { return m_answerGap; }
    void setAnswerGap(std::chrono::milliseconds gap) { m_answerGap = gap; }

    // The volume of its lines, 0.0 to 1.0; read-aloud on the screens keeps its own.
    double volume() const { return m_volume; }
    void setVolume(double volume);

Q_SIGNALS:
    void nowPlayingChanged();

private:
    void updateNowPlaying();
    void showPlaying();
    void clearNowPlaying();
    void setNowPlaying(std::optional<NowPlaying> nowPlaying);
    void speakQuestion();
    void speakAnswer();
    void advance();
    void resume();
    void repeatCard();
    void lineFinished(Synthesiser::Utterance utterance);
    void lineCancelled(Synthesiser::Utterance utterance);
    void silence();
    void say(const QString &line);
    bool indexInQueue() const { return m_index >= 0 && m_index < m_queue.size(); }
    QList<Card> order(const Deck &deck);

    ProgressStore &m_progress;
    std::unique_ptr<Synthesiser> m_synthesiser;
    std::unique_ptr<GapTimer> m_gapTimer;
    QRandomGenerator m_random;

    std::optional<Deck> m_deck;
    QList<Card> m_queue;
    qsizetype m_index = 0;
    Phase m_phase = Phase::Question;
    bool m_running = false;
    bool m_paused = false;
    std::chrono::milliseconds m_answerGap = defaultAnswerGap;
    double m_volume = 1.0;
    Synthesiser::Utterance m_line = 0;
    std::optional<NowPlaying> m_nowPlaying;
};
