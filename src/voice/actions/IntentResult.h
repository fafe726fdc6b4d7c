#pragma once

#include <QString>
#include <utility>

// What a voice action answers: a dialog to speak, or the question its answer parameter is asked
// with. The answer performs the same action again, with the answer filled and the deck unchanged.
struct IntentResult
{
    enum class Kind
    {
        Dialog,
        AnswerRequest
    };

    static IntentResult dialog(QString text) { return {Kind::Dialog, std::move(text)}; }
    static IntentResult answerRequest(QString prompt) { return {Kind::AnswerRequest, std::move(prompt)}; }

    Kind kind = Kind::Dialog;
    QString text; // the dialog, or the question's prompt
};
