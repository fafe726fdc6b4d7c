#pragma once

#include "Synthesiser.h"

#include <QStringList>

class RecordingSynthesiser;

// What a listener hears from the speakers that share it, in one process or several: every line
// they say, in order, and who said it.
struct Room
{
    struct Line
    {
        RecordingSynthesiser *speaker;
        QString text;
    };
    QList<Line> lines;

    QStringList said() const
    {
        QStringList texts;
        for (const Line &line : lines)
            texts.append(line.text);
        return texts;
    }
};

// Records what it is told; the test sends the reports a real engine would.
class RecordingSynthesiser final : public Synthesiser
{
public:
    explicit RecordingSynthesiser(Room *room = nullptr) : m_room(room) {}

    Utterance say(const QString &text) override
    {
        lines.append(text);
        if (m_room)
            m_room->lines.append({this, text});
        current = ++last;
        return current;
    }
    void stop() override
    {
        ++stops;
        current = 0;
    }
    void setVolume(double newVolume) override { volume = newVolume; }

    void finishCurrent() { Q_EMIT finished(current); }
    // Another speaker of the same engine took over.
    void cutOffCurrent() { Q_EMIT cancelled(current); }

    QStringList lines;
    int stops = 0;
    double volume = 1.0;
    Utterance current = 0;
    Utterance last = 0;

private:
    Room *m_room;
};
