#pragma once

#include <QDBusConnection>
#include <QList>
#include <QRect>
#include <QString>

// What a screen reader reads of another process's window: its accessibility tree, walked over
// AT-SPI on the session's accessibility bus.
class AccessibleTree
{
public:
    struct Node
    {
        QString role; // AT-SPI's role name: "push button", "label", "list", …
        QString name;
        QString description;
        bool focused = false;
        int depth = 0;
        QString path; // its object on the bus
    };

    // Starts the session's accessibility bus if it does not run yet and connects to it; a process
    // started afterwards with its accessibility bridge on joins it.
    AccessibleTree();
    ~AccessibleTree();
    AccessibleTree(const AccessibleTree &) = delete;
    AccessibleTree &operator=(const AccessibleTree &) = delete;

    bool isConnected() const { return m_bus.isConnected(); }

    // The visible nodes of process `pid`'s tree, depth first; empty while it is not on the bus.
    QList<Node> visibleNodes(qint64 pid) const;

    // Where `node` of process `pid` is on the screen; empty if it is gone.
    QRect extents(qint64 pid, const Node &node) const;

    // The nodes one to a line, indented by depth, for a failure's message.
    static QString describe(const QList<Node> &nodes);

private:
    QString serviceOf(qint64 pid) const;
    // Appends the visible nodes from `path` down; false if a call failed.
    bool walk(const QString &service, const QString &path, int depth, QList<Node> &nodes) const;

    QDBusConnection m_bus;
};
