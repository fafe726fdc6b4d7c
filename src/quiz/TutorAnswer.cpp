/*
 * Parses the JSON reply with exceptions off, so malformed or empty bytes lead to a fixed text.
 */
#include "TutorAnswer.h"

#include <nlohmann/json.hpp>

QString TutorAnswer::of(const QByteArray &reply)
{
    const nlohmann::json parsed = nlohmann::json::parse(reply.cbegin(), reply.cend(), nullptr, false);
    if (parsed.is_discarded())
        return unreachable;
    if (!parsed.is_object())
        return noAnswer;
    // An "answer" that isn't a string gives noAnswer, even beside a usable "error".
    const auto member = parsed.contains("answer") ? parsed.find("answer") : parsed.find("error");
    if (member == parsed.end() || !member->is_string())
        return noAnswer;
    return QString::fromStdString(member->get<std::string>());
}
