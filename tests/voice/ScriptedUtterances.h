#pragma once

#include "UtteranceSource.h"

#include <QStringList>

// Answers each request with the next of its lines, then ends; records what each request expected.
class ScriptedUtterances final : public UtteranceSource
{
public:
    struct Request
    {
        Expect expect;
        QStringList commandPhrases;
    };

    explicit ScriptedUtterances(QStringList lines) : m_lines(std::move(lines)) {}

    void next(Expect expect, const QStringList &commandPhrases) override
    {
        requests.append({expect, commandPhrases});
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_lines.isEmpty())
                    Q_EMIT ended();
                else
                    Q_EMIT heard(m_lines.takeFirst());
            },
            Qt::QueuedConnection);
    }

    QList<Request> requests;

private:
    QStringList m_lines;
};
