#include "AccessibleTree.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

using namespace Qt::StringLiterals;

namespace {

const QString accessibleInterface = u"org.a11y.atspi.Accessible"_s;
const QString rootPath = u"/org/a11y/atspi/accessible/root"_s;
const QString connectionName = u"accessibility bus"_s;

// Bits of the first word of an AT-SPI state set.
constexpr quint32 focusedState = 1u << 12;
constexpr quint32 visibleState = 1u << 30;

QString busAddress()
{
    const QDBusReply<QString> address = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.a11y.Bus"_s, u"GetAddress"_s));
    return address.isValid() ? address.value() : QString();
}

QDBusMessage call(const QDBusConnection &bus, const QString &service, const QString &path,
                  const QString &interface, const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, 5'000);
}

// The object paths of an a(so) reply.
QStringList childPaths(const QDBusMessage &reply)
{
    QStringList paths;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return paths;
    const QDBusArgument array = reply.arguments().constFirst().value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        QString service;
        QDBusObjectPath path;
        array.beginStructure();
        array >> service >> path;
        array.endStructure();
        paths.append(path.path());
    }
    array.endArray();
    return paths;
}

quint32 firstStateWord(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    QList<quint32> words;
    reply.arguments().constFirst().value<QDBusArgument>() >> words;
    return words.isEmpty() ? 0 : words.constFirst();
}

} // namespace

AccessibleTree::AccessibleTree() : m_bus(QDBusConnection::connectToBus(busAddress(), connectionName)) {}

AccessibleTree::~AccessibleTree()
{
    QDBusConnection::disconnectFromBus(connectionName);
}

QString AccessibleTree::serviceOf(qint64 pid) const
{
    const QStringList names = m_bus.interface()->registeredServiceNames().value();
    for (const QString &name : names) {
        if (name.startsWith(u':') && m_bus.interface()->servicePid(name).value() == pid)
            return name;
    }
    return {};
}

QList<AccessibleTree::Node> AccessibleTree::visibleNodes(qint64 pid) const
{
    QList<Node> nodes;
    if (const QString service = serviceOf(pid); !service.isEmpty())
        walk(service, rootPath, 0, nodes);
    return nodes;
}

void AccessibleTree::walk(const QString &service, const QString &path, int depth, QList<Node> &nodes) const
{
    const quint32 state = firstStateWord(call(m_bus, service, path, accessibleInterface, u"GetState"_s));
    // The application object itself carries no state.
    if (depth > 0 && !(state & visibleState))
        return;
    const QDBusMessage role = call(m_bus, service, path, accessibleInterface, u"GetRoleName"_s);
    nodes.append(Node{
        role.arguments().value(0).toString(),
        property(service, path, u"Name"_s),
        property(service, path, u"Description"_s),
        (state & focusedState) != 0,
        depth,
    });
    const QStringList children =
        childPaths(call(m_bus, service, path, accessibleInterface, u"GetChildren"_s));
    for (const QString &child : children)
        walk(service, child, depth + 1, nodes);
}

// Qt's bridge answers Properties.Get; its GetAll crashes the app in Qt 6.4.
QString AccessibleTree::property(const QString &service, const QString &path, const QString &name) const
{
    const QDBusMessage reply = call(m_bus, service, path, u"org.freedesktop.DBus.Properties"_s, u"Get"_s,
                                    {accessibleInterface, name});
    return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
}

QString AccessibleTree::describe(const QList<Node> &nodes)
{
    QString text;
    for (const Node &node : nodes) {
        text += QString(node.depth * 2, u' ') + node.role + u" \u201c"_s + node.name + u'\u201d';
        if (!node.description.isEmpty())
            text += u" ("_s + node.description + u')';
        if (node.focused)
            text += u" [focused]"_s;
        text += u'\n';
    }
    return text;
}
