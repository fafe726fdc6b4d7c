#pragma once

#include "DeckEntity.h"
#include "DeckSource.h"
#include "Error.h"
#include "IntentResult.h"
#include "Records.h"
#include "Synthesiser.h"
#include "UtteranceSource.h"
#include "Wakeup.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>
#include <optional>

class Preferences;
class ProgressStore;
class VoiceActions;
class VoiceQuizEngine;

// `quillet voice`: the desktop's missing voice assistant. It takes utterances one at a time,
// matches each against the shortcut phrases, asks "Which deck?" when the phrase names no deck it
// knows, performs the action, and says and prints the dialog; a question's prompt is said and the
// next utterance is its answer. Each line is said to its end before the next utterance is taken.
// A nonstop quiz's dialog is only printed: the quiz says it before its first card, in whichever
// process plays it.
// It must outlive its conversation: destroy it once it has finished.
class VoiceDispatcher : public QObject
{
    Q_OBJECT

public:
    // Exit codes: the last utterance led to an action, to a failure (deck not found, decks that do
    // not load, a source that cannot listen), or matched no phrase.
    static constexpr int performed = 0;
    static constexpr int failed = 1;
    static constexpr int notUnderstood = 2;

    // Performs the actions with `actions`. When they play the nonstop quiz in this process, on
    // `hostedQuiz`, the conversation lasts as long as it runs and Ctrl+C stops it; without one they
    // run elsewhere (the running app, over the bus).
    VoiceDispatcher(UtteranceSource &source, DeckSource &decks, std::unique_ptr<Synthesiser> speech,
                    VoiceActions &actions, VoiceQuizEngine *hostedQuiz, QObject *parent = nullptr);
    ~VoiceDispatcher() override;

    // Begins the conversation. It finishes once the utterances have ended, the last line has been
    // said and no quiz hosted here runs.
    void start();
    // Ends the conversation as soon as the action under way, if any, is done, and stops a quiz
    // hosted here (Ctrl+C).
    void interrupt();

Q_SIGNALS:
    void printed(const QString &line);      // every line said, and the help
    void errorPrinted(const QString &line); // failures, said as well
    void finished(int exitCode);

private:
    QCoro::Task<> converse();
    QCoro::Task<> handle(QString utterance, Result<QList<DeckEntity>> decks);
    QCoro::Task<> respond(Result<IntentResult> result);
    QCoro::Task<> showHelp(Result<QList<DeckEntity>> decks);
    QCoro::Task<std::optional<QString>> listen(UtteranceSource::Expect expect, QStringList commandPhrases);
    QCoro::Task<> say(QString line);
    QCoro::Task<> speak(QString line);

    UtteranceSource &m_source;
    DeckSource &m_decks;
    std::unique_ptr<Synthesiser> m_speech;
    VoiceActions &m_actions;
    VoiceQuizEngine *m_hostedQuiz;

    // Until an utterance is acted on, nothing was understood (no input at all, say).
    int m_status = notUnderstood;
    bool m_listening = false;
    bool m_sourceEnded = false;
    bool m_interrupted = false;
    std::optional<QString> m_heard;
    Synthesiser::Utterance m_speaking = 0;
    // Woken by whatever the conversation may be waiting for: an utterance, a line's end, the quiz.
    Wakeup m_wakeup;
};
