#include "CardSpeaker.h"

#include "Preferences.h"
#include "RootInstance.h"

#include <QStringList>
#include <tuple>

using namespace Qt::StringLiterals;

CardSpeaker::CardSpeaker(Preferences &preferences, std::unique_ptr<Synthesiser> synthesiser, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_synthesiser(std::move(synthesiser))
{
    connect(m_synthesiser.get(), &Synthesiser::finished, this, &CardSpeaker::lineEnded);
    connect(m_synthesiser.get(), &Synthesiser::cancelled, this, &CardSpeaker::lineEnded);
}

CardSpeaker::~CardSpeaker() = default;

CardSpeaker *CardSpeaker::create(QQmlEngine *, QJSEngine *engine)
{
    return RootInstance::of<CardSpeaker>(engine);
}

bool CardSpeaker::enabled() const
{
    const QCborValue stored = m_preferences.value(enabledKey);
    return stored.isBool() ? stored.toBool() : true;
}

void CardSpeaker::setEnabled(bool enabled)
{
    // A write that fails leaves the stored switch, and so the one shown, as it was.
    std::ignore = m_preferences.set(enabledKey, enabled);
    Q_EMIT enabledChanged();
    if (!enabled)
        stop();
}

void CardSpeaker::speak(const QString &text)
{
    stop();
    m_current = m_synthesiser->say(spoken(text));
    setSpeaking(true);
}

void CardSpeaker::stop()
{
    m_synthesiser->stop();
    m_current = 0;
    setSpeaking(false);
}

void CardSpeaker::lineEnded(Synthesiser::Utterance utterance)
{
    // A late report about a line a later speak replaced says nothing about the current one.
    if (utterance == m_current)
        setSpeaking(false);
}

void CardSpeaker::setSpeaking(bool speaking)
{
    if (m_speaking == speaking)
        return;
    m_speaking = speaking;
    Q_EMIT speakingChanged();
}

QString CardSpeaker::spoken(const QString &text)
{
    QStringList lines;
    qsizetype lineStart = 0;
    const auto addLine = [&](qsizetype end) {
        // QChar::isSpace is the Unicode White_Space property.
        const QString line = text.sliced(lineStart, end - lineStart).simplified();
        if (!line.isEmpty())
            lines.append(line);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A carriage return and line feed pair is one character, and not a line feed.
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) {
            addLine(i);
            lineStart = i + 1;
        }
    }
    addLine(text.size());

    QString result = lines.join(u", "_s);
    while (result.endsWith(u'.'))
        result.chop(1);
    return result;
}
