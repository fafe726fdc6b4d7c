#pragma once

#include <QProcess>
#include <QUrl>

// The offline demo: the local repository server with the sample decks, run as a child process
// for as long as the app runs.
class DemoRepository
{
public:
    DemoRepository();
    ~DemoRepository();

    // Starts the server and waits (briefly) for the address it listens on; empty on failure.
    QUrl start();

private:
    QProcess m_server;
};
