#pragma once

#include <QObject>
#include <QString>

// Speaks one line at a time. Each line gets an id of its own, and every report names the line it
// is about, so a late report about a line that was cut off is never taken for the current one.
// Reports arrive from the event loop of the object's thread, never from inside say or stop.
class Synthesiser : public QObject
{
    Q_OBJECT

public:
    using Utterance = quint64;

    using QObject::QObject;

    // Cuts off the line in progress, if any, and starts this one.
    virtual Utterance say(const QString &text) = 0;
    // Cuts off the line in progress at once.
    virtual void stop() = 0;
    // 0.0 (silent) to 1.0 (the engine's full volume), for the lines said after (and the line in
    // progress, if the engine has not begun it); other speakers of the same engine keep theirs.
    virtual void setVolume(double volume) = 0;

Q_SIGNALS:
    void started(Synthesiser::Utterance utterance);
    // The line was spoken to its end.
    void finished(Synthesiser::Utterance utterance);
    // The line was cut off by stop, by a later say, or by another speaker of the same engine.
    void cancelled(Synthesiser::Utterance utterance);
};
