#pragma once

#include "CardSide.h"
#include "Records.h"
#include "StudyProgress.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>
#include <optional>

class CardSpeaker;
class ProgressStore;

// One swipe-study run over a copy of one deck: the queue by box, the current card and its side,
// got, missed and skip with exact undo, and the fly-off that holds further requests off. Grades
// go through the store; undo writes the card's progress back as it was. With read-aloud on, each
// side is read as it comes into view. The screen only draws it and animates what it announces.
// UI thread only.
class StudyRun : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for one deck")
    Q_PROPERTY(QString deckName READ deckName CONSTANT)
    Q_PROPERTY(int cardCount READ cardCount NOTIFY changed)
    Q_PROPERTY(int index READ index NOTIFY changed)
    Q_PROPERTY(bool flipped READ flipped NOTIFY changed)
    Q_PROPERTY(int gotCount READ gotCount NOTIFY changed)
    Q_PROPERTY(int missedCount READ missedCount NOTIFY changed)
    Q_PROPERTY(bool flyingOff READ flyingOff NOTIFY changed)
    Q_PROPERTY(bool complete READ complete NOTIFY changed)
    // Complete because the deck has no cards at all.
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(CardSide current READ currentSide NOTIFY changed)
    // The next card's front, drawn behind the current one; only while there is a next card.
    Q_PROPERTY(bool hasBehind READ hasBehind NOTIFY changed)
    Q_PROPERTY(CardSide behind READ behindSide NOTIFY changed)
    Q_PROPERTY(QSizeF drag READ drag WRITE setDrag NOTIFY dragChanged)

public:
    enum class Verdict
    {
        Got,
        Missed,
        Skipped,
    };
    Q_ENUM(Verdict)

    // What taking one verdict back needs: the card's progress just before it.
    struct Step
    {
        StudyProgress::CardProgress progress;
        Verdict verdict;
    };

    // What is on screen; the screen reacts to each change of it.
    struct ShownSide
    {
        qsizetype index = 0;
        bool flipped = false;
        friend bool operator==(const ShownSide &, const ShownSide &) = default;
    };

    // How far a graded card flies, and how much it drops on the way.
    static constexpr qreal flyDistance = 700;
    static constexpr qreal flyDrop = 40;

    StudyRun(Deck deck, ProgressStore &progress, CardSpeaker &speaker, QObject *parent = nullptr);

    // The deck's cards sorted by box, lowest first, document order within a box; counters and
    // history cleared.
    Q_INVOKABLE void start();
    // A got or missed verdict for the current card, then the next card.
    void grade(bool got);
    // Passes over the current card (animated by the screen); nothing while flying off or complete.
    Q_INVOKABLE void skip();
    // Got or missed from a button, key or swipe: announces flyStarted, and the screen animates
    // the card off and calls finishFly, which grades it. Requests while a card flies off are
    // dropped.
    Q_INVOKABLE void fly(StudyRun::Verdict verdict);
    Q_INVOKABLE void finishFly();
    // Takes the newest step back, progress included, exactly as it was before.
    Q_INVOKABLE void undo();
    Q_INVOKABLE void flip();
    // The screen shows: the first showing starts the run, later ones keep it; either way the
    // shown side is read when read-aloud is on.
    Q_INVOKABLE void shown();
    // The screen goes away: a card on its way off is graded, speech stops, and from now on the run
    // says nothing.
    void closed();

    // A swipe on the top card, pressed at `start` and now at `position`, in window coordinates:
    // it moves the card (see CardSwipe), and its release with the horizontal velocity (points/s)
    // grades it, or announces springBack.
    Q_INVOKABLE void dragTo(QPointF start, QPointF position);
    Q_INVOKABLE void release(qreal velocity);
    // Space and Up flip, Down skips, Left and Right grade; false (the key is not handled) for
    // other keys and whenever there is no card or one flies off.
    Q_INVOKABLE bool handleKey(int key);

    // The tool bar's switch: a side comes into view read once it is turned on.
    Q_INVOKABLE void toggleReadAloud();
    // The card's own speaker button: stops while speaking, else reads the shown side even with
    // read-aloud off.
    Q_INVOKABLE void readCardAloud();

    const Deck &deck() const { return m_deck; }
    QString deckName() const { return m_deck.name; }
    const QList<Card> &queue() const { return m_queue; }
    const QList<Step> &history() const { return m_history; }
    int cardCount() const { return int(m_queue.size()); }
    int index() const { return int(m_index); }
    bool flipped() const { return m_flipped; }
    int gotCount() const { return m_gotCount; }
    int missedCount() const { return m_missedCount; }
    bool flyingOff() const { return m_flyingOff; }
    bool complete() const { return m_index >= m_queue.size(); }
    bool empty() const { return m_queue.isEmpty(); }
    bool canUndo() const { return !m_history.isEmpty() && !m_flyingOff; }
    QString front() const;
    CardSide currentSide() const;
    bool hasBehind() const { return m_index + 1 < m_queue.size(); }
    CardSide behindSide() const;
    QSizeF drag() const { return m_drag; }
    void setDrag(QSizeF drag);
    ShownSide shownSide() const { return {m_index, m_flipped}; }

Q_SIGNALS:
    void changed();
    void dragChanged();
    void shownSideChanged();
    // For the screen's animations: a graded card leaves towards `target` (its final drag offset),
    // a released card springs back to rest, a skip brings the next card forward, a flip turns it.
    void flyStarted(QSizeF target);
    void springBack();
    void skipped();
    void turned();

private:
    const Card *current() const;
    void record(Verdict verdict);
    void advance();
    void update(const ShownSide &before);
    void readCurrent();
    void speakShown();

    Deck m_deck;
    ProgressStore &m_progress;
    CardSpeaker &m_speaker;
    QList<Card> m_queue;
    qsizetype m_index = 0;
    bool m_flipped = false;
    int m_gotCount = 0;
    int m_missedCount = 0;
    QSizeF m_drag{0, 0}; // at rest
    bool m_flyingOff = false;
    std::optional<Verdict> m_flying;
    QList<Step> m_history;
    bool m_closed = false;
};
