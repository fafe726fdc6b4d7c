#pragma once

#include "Synthesiser.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

class Preferences;
class QJSEngine;
class QQmlEngine;

// Reads card text aloud on demand: the study screen, the quiz, the tutor chat and the settings
// switch share the one instance. UI thread only.
class CardSpeaker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool speaking READ speaking NOTIFY speakingChanged)

public:
    static inline const QString enabledKey = QStringLiteral("speakCards");

    CardSpeaker(Preferences &preferences, std::unique_ptr<Synthesiser> synthesiser,
                QObject *parent = nullptr);
    ~CardSpeaker() override;

    // The root's speaker.
    static CardSpeaker *create(QQmlEngine *, QJSEngine *engine);

    // "speakCards", read afresh each time; absent or not a Boolean reads as true.
    bool enabled() const;
    // Turning read-aloud off also stops speech.
    void setEnabled(bool enabled);

    bool speaking() const { return m_speaking; }

    // Callers check `enabled` first; speak itself does not.
    Q_INVOKABLE void speak(const QString &text);
    Q_INVOKABLE void stop();

    // The speech text: lines split at line feeds, whitespace collapsed, empty lines dropped, the
    // lines joined with ", " and full stops at the very end removed.
    static QString spoken(const QString &text);

Q_SIGNALS:
    void enabledChanged();
    void speakingChanged();

private:
    void setSpeaking(bool speaking);
    void lineEnded(Synthesiser::Utterance utterance);

    Preferences &m_preferences;
    std::unique_ptr<Synthesiser> m_synthesiser;
    Synthesiser::Utterance m_current = 0;
    bool m_speaking = false;
};
