#pragma once

#include "UtteranceSource.h"

#include <memory>

// One source's utterances, then another's once the first ends: a command given in words, then
// the rest of the conversation (such as the deck after "Which deck?") heard from the microphone.
class ChainedUtterances final : public UtteranceSource
{
    Q_OBJECT

public:
    ChainedUtterances(std::unique_ptr<UtteranceSource> first, std::unique_ptr<UtteranceSource> then,
                      QObject *parent = nullptr);
    ~ChainedUtterances() override;

    void next(Expect expect, const QStringList &commandPhrases) override;

private:
    void forward(UtteranceSource &source);

    std::unique_ptr<UtteranceSource> m_first;
    std::unique_ptr<UtteranceSource> m_then;
    UtteranceSource *m_current;
    Expect m_expect = Expect::Command;
    QStringList m_commandPhrases;
};
