#pragma once

#include "QuizQuestion.h"
#include "TutorAnswer.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class CardSpeaker;
class Http;
class QuizRun;

// The tutor chat under one checked question: each message goes to the tutor relay with the
// question, its answer, the picks, the card's explanation and the conversation so far; the
// relay's answer is shown and, with read-aloud on, spoken. Open while the run's askOpen is set.
class AskBox : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the quiz run for its checked question")
    Q_PROPERTY(bool open READ open WRITE setOpen NOTIFY changed)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QVariantList turns READ turnsForQml NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(bool configured READ configured CONSTANT)
    Q_PROPERTY(QString unconfiguredText READ unconfiguredText CONSTANT)

public:
    static inline const QString &unreachable = TutorAnswer::unreachable;
    static inline const QString &noAnswer = TutorAnswer::noAnswer;

    struct Turn
    {
        QString ask;
        QString answer;
    };

    // `endpoint` is the relay's "/explain" address; empty when no relay is configured; the setting
    // as given when it is not an http(s) address.
    AskBox(QuizRun &run, QuizQuestion question, QSet<int> picked, Http &http, QUrl endpoint,
           CardSpeaker &speaker, QObject *parent = nullptr);

    // The relay's address for a host ("https://relay.example"); empty for an empty host; the host
    // unchanged when it is not an http(s) address.
    static QUrl endpointFor(const QString &host);

    bool open() const;
    void setOpen(bool open);
    const QString &text() const { return m_text; }
    void setText(const QString &text);
    const QList<Turn> &turns() const { return m_turns; }
    QVariantList turnsForQml() const;
    bool busy() const { return m_busy; }
    bool focused() const { return m_focused; }
    void setFocused(bool focused);
    // Not busy, and something but spaces and tabs typed (line ends count here).
    bool canSend() const;
    // An http(s) relay: anything else sends nothing and shows unconfiguredText.
    bool configured() const;
    QString unconfiguredText() const;

    // The closed box's button: opens it and puts the focus in the message field.
    Q_INVOKABLE void openBox();
    // Sends the typed message; nothing when it is only white space and line ends, or while a
    // request is on its way.
    Q_INVOKABLE void send();

    // The request body: compact JSON of exactly the six members the relay reads.
    QByteArray body(const QString &ask) const;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> post(QByteArray body, QString ask);

    QuizRun &m_run;
    QuizQuestion m_question;
    QSet<int> m_picked;
    Http &m_http;
    QUrl m_endpoint;
    CardSpeaker &m_speaker;
    QString m_text;
    QList<Turn> m_turns;
    bool m_busy = false;
    bool m_focused = false;
};
