#pragma once

#include "GapTimer.h"
#include "QuizOptionModel.h"
#include "QuizQuestion.h"
#include "Records.h"

#include <QObject>
#include <QRandomGenerator>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

class AskBox;
class CardSpeaker;
class ProgressStore;
class Http;
class Preferences;

// One practice quiz over one deck, as its screen shows it: the current question, the picks, the
// check with its grade and spoken verdict, the explanation, and the summary with retry and new
// test. Every rule lives here; the screen lays it out and forwards taps, keys and its own showing
// and closing. UI thread only.
class QuizRun : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for one deck: QuizLauncher.open")
    Q_PROPERTY(QString deckName READ deckName CONSTANT)
    Q_PROPERTY(int questionCount READ questionCount NOTIFY changed)
    Q_PROPERTY(int index READ index NOTIFY changed)
    Q_PROPERTY(int answered READ answered NOTIFY changed)
    Q_PROPERTY(int points READ points NOTIFY changed)
    Q_PROPERTY(bool finished READ finished NOTIFY changed)
    Q_PROPERTY(bool checked READ checked NOTIFY changed)
    Q_PROPERTY(bool right READ right NOTIFY changed)
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY changed)
    Q_PROPERTY(QString prompt READ prompt NOTIFY changed)
    Q_PROPERTY(int correctCount READ correctCount NOTIFY changed)
    Q_PROPERTY(QuizOptionModel *optionModel READ optionModel CONSTANT)
    Q_PROPERTY(QVariantList wrongPicks READ wrongPicks NOTIFY changed)
    Q_PROPERTY(QString answerText READ answerText NOTIFY changed)
    Q_PROPERTY(QString why READ why NOTIFY changed)
    Q_PROPERTY(QString keyDoubt READ keyDoubt NOTIFY changed)
    Q_PROPERTY(int percent READ percent NOTIFY changed)
    Q_PROPERTY(bool metTarget READ metTarget NOTIFY changed)
    Q_PROPERTY(int missedCount READ missedCount NOTIFY changed)
    Q_PROPERTY(bool autoNext READ autoNext NOTIFY changed)
    Q_PROPERTY(bool readAloud READ readAloud NOTIFY changed)
    Q_PROPERTY(bool askOpen READ askOpen WRITE setAskOpen NOTIFY changed)
    // The tutor box of the checked question; a new one for every question, none before a check.
    Q_PROPERTY(AskBox *askBox READ askBox NOTIFY changed)

public:
    static inline const QString autoNextKey = QStringLiteral("quizAutoNext");
    static constexpr std::chrono::milliseconds autoNextDelay{1500};
    // Lower than this share of right answers is below the exam target.
    static constexpr int targetPercent = 85;

    struct Services
    {
        ProgressStore &progress;
        CardSpeaker &speaker;
        Preferences &preferences;
        Http &http;
        QUrl tutorEndpoint; // empty when no tutor relay is configured
    };

    QuizRun(Deck deck, const Services &services, std::unique_ptr<GapTimer> autoNextTimer,
            QRandomGenerator random, QObject *parent = nullptr);
    ~QuizRun() override;

    // The deck's questions, weakest cards first, in random order within a box; built afresh.
    QList<QuizQuestion> ordered();
    // These questions, weakest cards first, in random order within a box.
    QList<QuizQuestion> byBox(const QList<QuizQuestion> &questions);
    void start(QList<QuizQuestion> questions);
    void readCurrent();
    // False when the question takes no more taps (it is checked, or there is none).
    Q_INVOKABLE bool tapOption(int option);
    Q_INVOKABLE void check();
    Q_INVOKABLE void advance();
    void autoAdvanceIfRight();
    // The check button: advance once checked, otherwise check.
    Q_INVOKABLE void checkOrAdvance();
    // A key typed without modifiers other than the keypad's: Return and Enter check or move on
    // while the tutor box is closed; an option's letter (lettered, either case) or position
    // (borrowed) taps it. True when the key is the quiz's.
    Q_INVOKABLE bool handleKey(int key, const QString &text);
    Q_INVOKABLE void toggleAutoNext();
    Q_INVOKABLE void toggleReadAloud();
    Q_INVOKABLE void retryMissed();
    Q_INVOKABLE void newTest();
    Q_INVOKABLE void shown();
    // The screen goes away: speech stops, and the run does nothing more: no auto-next, no
    // reaction to the speaker, no tutor reply.
    void closed();

    // The prompt and every option's label, one per line: read aloud, and sent to the tutor.
    static QString questionText(const QuizQuestion &question);
    // The spoken verdict: "Correct. …" or "Wrong." with the wrong picks and the answer, then `why`.
    static QString verdict(const QuizQuestion &question, const QSet<int> &picked, bool right);

    const Deck &deck() const { return m_deck; }
    QString deckName() const { return m_deck.name; }
    const QList<QuizQuestion> &questions() const { return m_questions; }
    const QList<QuizQuestion> &missed() const { return m_missed; }
    const QSet<int> &picked() const { return m_picked; }
    int questionCount() const { return int(m_questions.size()); }
    int index() const { return m_index; }
    int answered() const { return m_index + (m_checked ? 1 : 0); }
    int points() const { return m_points; }
    bool finished() const { return !m_questions.isEmpty() && m_index >= m_questions.size(); }
    // Answers given and questions still to come: leaving now ends the test unfinished.
    bool inProgress() const { return answered() > 0 && !finished(); }
    bool checked() const { return m_checked; }
    bool right() const;
    bool canCheck() const;
    QString prompt() const;
    int correctCount() const;
    // Per option: its label, whether picked, its status icon, its key and its palette position.
    QVariantList options() const;
    QuizOptionModel *optionModel() { return &m_optionModel; }
    QVariantList wrongPicks() const;
    QString answerText() const;
    QString why() const;
    QString keyDoubt() const;
    // Rounded half away from zero: 12.5 gives 13.
    int percent() const;
    // Compared exactly, not on the rounded percent: 11 of 13 is below.
    bool metTarget() const;
    int missedCount() const { return int(m_missed.size()); }
    bool autoNext() const;
    bool readAloud() const;
    bool askOpen() const { return m_askOpen; }
    void setAskOpen(bool open);
    AskBox *askBox() const { return m_askBox.get(); }

Q_SIGNALS:
    void changed();

private:
    const QuizQuestion *current() const;
    void dropAskBox();
    void speakingChanged();

    Deck m_deck;
    ProgressStore &m_progress;
    CardSpeaker &m_speaker;
    Preferences &m_preferences;
    Http &m_http;
    QUrl m_tutorEndpoint;
    std::unique_ptr<GapTimer> m_autoNextTimer;
    QRandomGenerator m_random;

    QList<QuizQuestion> m_questions;
    int m_index = 0;
    QSet<int> m_picked;
    bool m_checked = false;
    int m_points = 0;
    QList<QuizQuestion> m_missed;
    bool m_askOpen = false;
    std::unique_ptr<AskBox> m_askBox;
    QuizOptionModel m_optionModel;
    bool m_settleQueued = false;
    bool m_closed = false;
};
