#pragma once

#include "Error.h"
#include "Records.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class DeckStore;
class GitHubService;

// One change of decks.json, made the one way every change is made: fetch the current document,
// change it in memory, commit it with its message naming the fetched sha, publish the committed
// document in the store (so a stale raw file cannot bring the old one back), and await the
// store's reload. Nothing is retried; a refused commit changes nothing.
//
// Each caller (a screen, a command) keeps one publisher for its life, because a publisher
// remembers how its last save ended: when that save's commit may have reached the repository (its
// connection dropped or timed out after the request went out) and the document fetched by the
// next save already ends with exactly what both saves add, the next save reports success and
// reloads instead of adding it twice.
//
// A screen's save, run from a coroutine on the UI thread:
//
//     busy = true;
//     const Result<QString> saved = co_await m_publisher.publish(DeckChanges::addCard(deckId, card));
//     if (!self) co_return;                       // the screen went meanwhile
//     status = saved ? saved.value() : saved.error().description();
//     busy = false;
//
// The store is reloaded before publish() returns a success.
class DocumentPublisher
{
public:
    // What a change says, worded for the document it changed: a merge names what it added.
    struct Applied
    {
        QString message; // the commit message
        QString saved;   // the text shown once the commit is made
    };
    struct Change
    {
        // Changes the fetched document in memory; an Error ("Deck … not found") ends the save
        // with nothing committed.
        std::function<Result<Applied>(DeckFile &)> apply;
        // Whether `document` already ends with what `apply` adds (for a change already applied
        // once, what that application added).
        std::function<bool(const DeckFile &document)> alreadyApplied;
    };

    // Both outlive the publisher.
    DocumentPublisher(GitHubService &github, DeckStore &store);
    ~DocumentPublisher();
    DocumentPublisher(const DocumentPublisher &) = delete;
    DocumentPublisher &operator=(const DocumentPublisher &) = delete;

    // The save: the change's saved text, or the Error whose description is the text to show. One
    // at a time per publisher.
    QCoro::Task<Result<QString>> publish(Change change);

private:
    struct State;
    std::shared_ptr<State> m_state;
};
