#pragma once

#include "UtteranceSource.h"

#include <QByteArray>
#include <QStringList>

class QSocketNotifier;

// Utterances typed rather than spoken: each line of a file descriptor as it arrives (standard
// input, a terminal or a pipe), or a fixed list of lines. Blank lines are skipped; the end of the
// input, or of the list, ends it.
class TypedUtterances final : public UtteranceSource
{
    Q_OBJECT

public:
    explicit TypedUtterances(QStringList lines, QObject *parent = nullptr);
    // Reads `fd` only while an utterance is wanted, and never blocks on it.
    explicit TypedUtterances(int fd, QObject *parent = nullptr);
    ~TypedUtterances() override;

    void next(Expect expect, const QStringList &commandPhrases) override;

private:
    void readAvailable();
    void answer();

    QStringList m_lines;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_partial; // read, not yet ended by a line feed
    bool m_atEnd = false;
    bool m_wanted = false;
    QString m_readError;
};
