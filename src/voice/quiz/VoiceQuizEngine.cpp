#include "VoiceQuizEngine.h"

#include "CardMedia.h"
#include "ProgressStore.h"
#include "StudyProgress.h"

using namespace Qt::StringLiterals;

VoiceQuizEngine::VoiceQuizEngine(ProgressStore &progress, std::unique_ptr<Synthesiser> synthesiser,
                                 std::unique_ptr<GapTimer> gapTimer, QRandomGenerator random, QObject *parent)
    : QObject(parent), m_progress(progress), m_synthesiser(std::move(synthesiser)),
      m_gapTimer(std::move(gapTimer)), m_random(random)
{
    connect(m_synthesiser.get(), &Synthesiser::finished, this, &VoiceQuizEngine::lineFinished);
    connect(m_synthesiser.get(), &Synthesiser::cancelled, this, &VoiceQuizEngine::lineCancelled);
}

VoiceQuizEngine::~VoiceQuizEngine() = default;

QList<Card> VoiceQuizEngine::order(const Deck &deck)
{
    return StudyProgress::cardsByBox(CardMedia::spokenDeck(deck), m_progress.boxes(), m_random);
}

void VoiceQuizEngine::start(const Deck &deck, const QString &introduction)
{
    silence();
    m_deck = deck;
    m_queue = order(deck);
    m_index = 0;
    m_running = true;
    m_paused = false;
    if (m_queue.isEmpty())
        return;
    if (introduction.isEmpty()) {
        speakQuestion();
        return;
    }
    m_phase = Phase::Introduction;
    updateNowPlaying();
    say(introduction);
}

void VoiceQuizEngine::stop()
{
    silence();
    m_running = false;
    m_deck.reset();
    clearNowPlaying();
}

void VoiceQuizEngine::lineFinished(Synthesiser::Utterance utterance)
{
    if (utterance != m_line || !m_running || m_paused)
        return;
    const auto wait = m_phase == Phase::Question ? m_answerGap : nextCardGap;
    // The timer belongs to the engine, so a gap never outlives it.
    m_gapTimer->start(wait, [this] {
        if (m_phase == Phase::Question)
            speakAnswer();
        else
            advance();
    });
}

// The quiz's own cut-offs clear m_line first, so a cancelled current line was cut off by another
// speaker (read-aloud on a screen): the quiz pauses, and play says the line again.
void VoiceQuizEngine::lineCancelled(Synthesiser::Utterance utterance)
{
    if (!utterance || utterance != m_line || !m_running || m_paused)
        return;
    m_line = 0;
    pause();
}

void VoiceQuizEngine::speakQuestion()
{
    m_phase = Phase::Question;
    updateNowPlaying();
    say(m_queue[m_index].front.toString());
}

void VoiceQuizEngine::speakAnswer()
{
    if (!m_running || !indexInQueue())
        return;
    m_phase = Phase::Answer;
    say(u"The answer is: "_s + m_queue[m_index].back.toString());
}

void VoiceQuizEngine::advance()
{
    if (!m_running)
        return;
    // The introduction comes before the first card.
    if (m_phase != Phase::Introduction)
        ++m_index;
    if (m_index >= m_queue.size()) {
        // Endless: a fresh order, by the boxes as they are stored now.
        if (m_deck)
            m_queue = order(*m_deck);
        m_index = 0;
    }
    if (indexInQueue())
        speakQuestion();
}

void VoiceQuizEngine::resume()
{
    if (!m_running)
        return;
    m_paused = false;
    if (m_phase == Phase::Answer) {
        showPlaying();
        speakAnswer();
    } else if (indexInQueue()) {
        speakQuestion();
    }
}

void VoiceQuizEngine::repeatCard()
{
    if (!m_running)
        return;
    m_paused = false;
    silence();
    if (indexInQueue())
        speakQuestion();
}

void VoiceQuizEngine::play()
{
    resume();
}

void VoiceQuizEngine::pause()
{
    m_paused = true;
    silence();
    updateNowPlaying();
}

void VoiceQuizEngine::togglePlayPause()
{
    if (m_paused)
        resume();
    else
        pause();
}

void VoiceQuizEngine::next()
{
    if (!m_running)
        return;
    m_paused = false;
    silence();
    advance();
}

void VoiceQuizEngine::previous()
{
    repeatCard();
}

void VoiceQuizEngine::silence()
{
    m_gapTimer->cancel();
    m_line = 0;
    m_synthesiser->stop();
}

void VoiceQuizEngine::say(const QString &line)
{
    // Every path that speaks cancels the pending gap first.
    m_gapTimer->cancel();
    m_line = m_synthesiser->say(line);
}

void VoiceQuizEngine::setVolume(double volume)
{
    m_volume = volume;
    m_synthesiser->setVolume(m_volume);
}

void VoiceQuizEngine::updateNowPlaying()
{
    if (!m_deck || !indexInQueue())
        return;
    setNowPlaying(NowPlaying{
        .title = u"Card %1 of %2"_s.arg(m_index + 1).arg(m_queue.size()),
        .artist = m_deck->name,
        .card = StudyProgress::key(*m_deck, m_queue[m_index]),
        .rate = m_paused ? 0.0 : 1.0,
        .playing = !m_paused,
        .canGoNext = m_queue.size() > 1,
    });
}

// The answer said again after a pause keeps the rate of the pause until the next card, but the
// desktop must not show a quiz that speaks as paused.
void VoiceQuizEngine::showPlaying()
{
    if (!m_nowPlaying || m_nowPlaying->playing)
        return;
    NowPlaying shown = *m_nowPlaying;
    shown.playing = true;
    setNowPlaying(shown);
}

void VoiceQuizEngine::clearNowPlaying()
{
    setNowPlaying(std::nullopt);
}

void VoiceQuizEngine::setNowPlaying(std::optional<NowPlaying> nowPlaying)
{
    m_nowPlaying = std::move(nowPlaying);
    Q_EMIT nowPlayingChanged();
}
