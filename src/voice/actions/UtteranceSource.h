#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Where the voice dispatcher's utterances come from: typed lines, one given line, or speech
// heard from the microphone or read from a recording. A source hands out one utterance per
// request, so a recogniser listens with the grammar of what is expected next.
class UtteranceSource : public QObject
{
    Q_OBJECT

public:
    // What the next utterance is expected to be: one of the given phrases (every shortcut phrase
    // written out in full, with the deck names and the app's name in place, or the deck names
    // alone after "Which deck?"), or any words at all, such as the answer to a question.
    enum class Expect
    {
        Command,
        Answer
    };

    using QObject::QObject;

    // Asks for the next utterance; answered later, from the event loop, by exactly one of
    // heard, failed or ended.
    virtual void next(Expect expect, const QStringList &commandPhrases) = 0;

Q_SIGNALS:
    void heard(const QString &text);
    // The source could not give an utterance (no microphone, an unreadable recording); the text
    // says why in plain words.
    void failed(const QString &message);
    // No more utterances will come (end of input, end of the recording).
    void ended();
};
