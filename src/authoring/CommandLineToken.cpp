#include "CommandLineToken.h"

CommandLineToken::CommandLineToken(QStringList locations, QString hostName,
                                   std::chrono::milliseconds timeLimit)
    : m_locations(std::move(locations)), m_hostName(std::move(hostName)), m_timeLimit(timeLimit)
{}

std::optional<QString> CommandLineToken::value()
{
    std::call_once(m_once, [this] {
        m_value = lookUp();
        m_known = true;
    });
    return m_value;
}

bool CommandLineToken::known() const
{
    return m_known;
}

std::optional<QString> CommandLineToken::lookUp() const
{
    return std::nullopt;
}
