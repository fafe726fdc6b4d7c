#pragma once

#include "AppCore.h"

#include <QProcess>
#include <QString>
#include <QUrl>

// The offline demo: the local repository server with the sample decks, run as a child process
// for as long as the app runs. It stands in for every outside service: the deck repository and
// its contents API, the tutor relay and the image-conversion proxy.
class DemoRepository
{
public:
    // The token the demo server accepts, published so that saving can be tried.
    static QString token();

    DemoRepository();
    ~DemoRepository();
    DemoRepository(const DemoRepository &) = delete;
    DemoRepository &operator=(const DemoRepository &) = delete;

    // Starts the server, waiting (briefly) for the address it listens on, and points `setup` at
    // it, with preferences of the demo's own beside the user's; false when it did not start.
    bool start(AppCore::Setup &setup);
    // The sample flashcard page the server serves, to try the import with.
    QString samplePage() const;

private:
    QProcess m_server;
    QString m_origin;
};
