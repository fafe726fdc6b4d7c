#pragma once

#include <QString>
#include <QStringView>

// A note field written as HTML, reduced to the plain text a card shows: tags dropped, line breaks
// (<br>, block ends) kept, white space collapsed as a browser does, entities decoded. Pictures
// (<img>) and sounds ([sound:…]) are left out and counted.
struct NoteText
{
    QString text;
    int pictures = 0;
    int sounds = 0;

    static NoteText fromHtml(QStringView html);
};
