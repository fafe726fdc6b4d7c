#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <mutex>
#include <optional>

// The command-line tool's token: `gh auth token --hostname HOST` run from the first location
// where an executable file exists that exits 0 and prints a token. Looked up once and kept, found
// or not: a login made later is seen after a restart. Any thread may ask; one that asks while the
// lookup runs waits for it.
class CommandLineToken
{
public:
    CommandLineToken(QStringList locations, QString hostName, std::chrono::milliseconds timeLimit);

    // Blocks the calling thread during the lookup; never call it on the UI thread.
    std::optional<QString> value();
    // Whether the lookup has ended.
    bool known() const;

private:
    std::optional<QString> lookUp() const;

    const QStringList m_locations;
    const QString m_hostName;
    const std::chrono::milliseconds m_timeLimit;
    std::once_flag m_once;
    std::optional<QString> m_value;
    std::atomic<bool> m_known = false;
};
