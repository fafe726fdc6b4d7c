/*
 * Lists the quit shortcuts for QML as portable text, which does not change with the user's
 * language.
 */
#include "QuitKeys.h"

#include <QKeySequence>

QVariantList QuitKeys::sequences()
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (keys.isEmpty())
        keys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QVariantList texts;
    for (const QKeySequence &key : std::as_const(keys))
        texts.append(key.toString(QKeySequence::PortableText));
    return texts;
}
