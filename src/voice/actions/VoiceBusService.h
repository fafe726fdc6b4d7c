#pragma once

#include "DeckSource.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>

class VoiceActions;

// The voice actions on the session bus, for a desktop's voice assistant, a keyboard shortcut, a
// script or `quillet voice`, under the app's own name (AppConfig::applicationId): whoever owns that
// name hosts the quiz, so a caller reaches the process that plays it. The name is claimed in one
// step, so of two processes starting at once exactly one gets it. A deck is given by its id or its
// name; a failure is a D-Bus error (errorName) whose message is the text to say.
class VoiceBusService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.vantrel.quillet.Voice")

public:
    static inline const QString objectPath = QStringLiteral("/com/vantrel/quillet/Voice");
    static inline const QString interfaceName = QStringLiteral("com.vantrel.quillet.Voice");
    static inline const QString errorName = QStringLiteral("com.vantrel.quillet.Voice.Failed");
    // Longer arguments are refused at once: they name no deck and say no answer, and matching them
    // would stall the app.
    static constexpr qsizetype maxDeckLength = 1'000;
    static constexpr qsizetype maxAnswerLength = 10'000;

    // Who may hold the app's name. A window keeps it from every later start and takes it over
    // from a `quillet voice` that hosts the actions only until a window comes.
    enum class Holder
    {
        Window,
        VoiceCommand,
    };

    // A missing bus or a name kept by another leaves it unregistered; nothing else changes.
    VoiceBusService(QDBusConnection bus, DeckSource &decks, VoiceActions &actions, Holder holder,
                    QObject *parent = nullptr);
    ~VoiceBusService() override;

    // Whether this process got the app's name (a window may take it over from a voice command since).
    bool ownsAppName() const { return m_registered; }

public Q_SLOTS:
    // The question's prompt with awaitingAnswer true (call again with the answer), or the verdict.
    Q_SCRIPTABLE QString QuizMe(const QString &deck, const QString &answer, bool &awaitingAnswer);
    Q_SCRIPTABLE QString NonstopQuiz(const QString &deck);
    Q_SCRIPTABLE QString StopQuiz();

private:
    QDBusConnection m_bus;
    DeckSource &m_decks;
    VoiceActions &m_actions;
    bool m_registered = false;
};
