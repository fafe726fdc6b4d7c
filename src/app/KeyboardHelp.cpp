/*
 * Keeps the help text for the app's keys in one fixed table and hands it to QML as a list of maps.
 * The list is filled by walking that table from top to bottom, so the order written here is the
 * order shown. The text only describes keys and binds none, so a changed shortcut needs its row
 * changed by hand.
 */
#include "KeyboardHelp.h"

#include <QVariantMap>

const QList<KeyboardHelp::Row> &KeyboardHelp::table()
{
    // Built on the first call and kept until the process ends, which is what lets the function
    // return a reference to it.
    static const QList<Row> rows{
        {QStringLiteral("Everywhere"),
         QStringLiteral(
             "Ctrl+Q quits; Escape or Alt+Left goes back (a practice test with answers given and "
             "questions left asks first: \"Keep going\" or \"Leave test\"); F1 or Ctrl+? shows these "
             "keys")},
        {QStringLiteral("Home"),
         QStringLiteral(
             "arrow keys, Home, End, Page Up and Page Down move between tiles; Space, Return or Enter "
             "opens the deck; the Menu key or Shift+F10 opens a tile's menu (\"Practice Test\"); F5 or "
             "Ctrl+R refreshes; Ctrl+N adds a card or deck; Ctrl+, opens the settings")},
        {QStringLiteral("Study"),
         QStringLiteral(
             "Space turns the card; Right grades it \"Got it\", Left \"Missed\", Down skips it; Tab "
             "reaches undo, read-aloud, the card's speaker and the practice test")},
        {QStringLiteral("Practice test"),
         QStringLiteral(
             "the option's letter (Caps Lock or not) or number (also on the keypad) picks it; Return or "
             "Enter checks the answer, then goes to the next question; in the tutor chat Return sends, "
             "Tab and Shift+Tab move between the field, Send and Next, and Escape leaves the field")},
        {QStringLiteral("Sheets (editor, settings, import)"),
         QStringLiteral("Tab and Shift+Tab move between the fields and buttons; Return or Enter presses the "
                        "focused button; Escape closes the sheet")},
        {QStringLiteral("Nonstop quiz bar"), QStringLiteral("Tab reaches its stop button")},
    };
    return rows;
}

QVariantList KeyboardHelp::rows()
{
    // Row is a plain struct whose fields QML cannot read by name, so each one is copied into a
    // map.
    QVariantList list;
    for (const Row &row : table())
        list.append(QVariantMap{{QStringLiteral("where"), row.where}, {QStringLiteral("keys"), row.keys}});
    return list;
}
