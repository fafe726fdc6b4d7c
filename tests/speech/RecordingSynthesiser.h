#pragma once

#include "Synthesiser.h"

#include <QStringList>

// Records what it is told; the test sends the reports a real engine would.
class RecordingSynthesiser final : public Synthesiser
{
public:
    Utterance say(const QString &text) override
    {
        lines.append(text);
        current = ++last;
        return current;
    }
    void stop() override
    {
        ++stops;
        current = 0;
    }

    void finishCurrent() { Q_EMIT finished(current); }
    // Another speaker of the same engine took over.
    void cutOffCurrent() { Q_EMIT cancelled(current); }

    QStringList lines;
    int stops = 0;
    Utterance current = 0;
    Utterance last = 0;
};
