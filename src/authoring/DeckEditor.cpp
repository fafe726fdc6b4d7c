#include "DeckEditor.h"

QString DeckEditor::newDeckId(const QString &name)
{
    QString id;
    for (const QChar c : name.toLower()) {
        if (c == u' ')
            id += u'-';
        else if (c.isLetterOrNumber() || c == u'-')
            id += c;
    }
    return id;
}
