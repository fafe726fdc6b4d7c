/*
 * Plays two utterance sources as one. Each request goes to the current source, and heard and
 * failed pass through from both. When the first ends, the pending request is repeated to the
 * second, whose own end ends the whole chain.
 */
#include "ChainedUtterances.h"

ChainedUtterances::ChainedUtterances(std::unique_ptr<UtteranceSource> first,
                                     std::unique_ptr<UtteranceSource> then, QObject *parent)
    : UtteranceSource(parent), m_first(std::move(first)), m_then(std::move(then)), m_current(m_first.get())
{
    forward(*m_first);
    forward(*m_then);
    // The request the first could not answer goes to the second, which answers it in its place.
    connect(m_first.get(), &UtteranceSource::ended, this, [this] {
        m_current = m_then.get();
        m_current->next(m_expect, m_commandPhrases);
    });
    connect(m_then.get(), &UtteranceSource::ended, this, &UtteranceSource::ended);
}

ChainedUtterances::~ChainedUtterances() = default;

void ChainedUtterances::next(Expect expect, const QStringList &commandPhrases)
{
    // Stored before the call, so the handler for ended can repeat this request even if it runs
    // inside next.
    m_expect = expect;
    m_commandPhrases = commandPhrases;
    m_current->next(expect, commandPhrases);
}

void ChainedUtterances::forward(UtteranceSource &source)
{
    connect(&source, &UtteranceSource::heard, this, &UtteranceSource::heard);
    connect(&source, &UtteranceSource::failed, this, &UtteranceSource::failed);
}
