/*
 * Reads another process's accessibility tree over D-Bus with blocking calls. The constructor asks
 * the session bus for the accessibility bus's address and opens a named connection to it, which
 * the other methods share. visibleNodes() turns a pid into a bus name, then walk() recurses from
 * the root object, appending each node ahead of its children. A node keeps its object path, so
 * extents() can later ask the same process where that object lies.
 */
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
    // The error itself is dropped here; callers learn of a failed connection through
    // isConnected().
    return address.isValid() ? address.value() : QString();
}

QDBusMessage call(const QDBusConnection &bus, const QString &service, const QString &path,
                  const QString &interface, const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // A call unanswered after ten seconds comes back as an error message, so callers test for
    // ReplyMessage instead of catching anything.
    return bus.call(message, QDBus::Block, 10'000);
}

// The object paths of an a(so) reply.
QStringList childPaths(const QDBusMessage &reply)
{
    QStringList paths;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return paths;
    // The const matters: it selects QDBusArgument's reading overloads of beginArray() and
    // beginStructure(), where a non-const object would pick the writing ones.
    const QDBusArgument array = reply.arguments().constFirst().value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        QString service;
        QDBusObjectPath path;
        array.beginStructure();
        // The service is unused but must be read to reach the path behind it; walk() asks children
        // at their parent's service.
        array >> service >> path;
        array.endStructure();
        paths.append(path.path());
    }
    array.endArray();
    return paths;
}

// Zero on failure or an empty list, which walk() treats as neither visible nor focused.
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
    // Connection names are shared across the process, so a second tree alive at the same time
    // would lose its connection here too.
    QDBusConnection::disconnectFromBus(connectionName);
}

// Needs a live connection, as interface() is null without one. Each unique name costs a round trip
// to learn its pid; the prefix test comes first to spare that for well-known names.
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
    const QString service = serviceOf(pid);
    // A tree that changed while it was read, or a window too busy to answer, gives nothing: the
    // caller looks again rather than at half a screen.
    if (service.isEmpty() || !walk(service, rootPath, 0, nodes))
        return {};
    return nodes;
}

bool AccessibleTree::walk(const QString &service, const QString &path, int depth, QList<Node> &nodes) const
{
    const auto ask = [&](const QString &interface, const QString &method,
                         const QVariantList &arguments = {}) {
        return call(m_bus, service, path, interface, method, arguments);
    };
    // The state is asked first, so a hidden node costs one call and its subtree none. Hidden
    // counts as success: returning false would discard the whole tree.
    const QDBusMessage state = ask(accessibleInterface, u"GetState"_s);
    if (state.type() != QDBusMessage::ReplyMessage)
        return false;
    // The application object itself carries no state.
    if (depth > 0 && !(firstStateWord(state) & visibleState))
        return true;
    // Qt's bridge answers Properties.Get; its GetAll crashes the app in Qt 6.4.
    const QString properties = u"org.freedesktop.DBus.Properties"_s;
    const QDBusMessage role = ask(accessibleInterface, u"GetRoleName"_s);
    const QDBusMessage name = ask(properties, u"Get"_s, {accessibleInterface, u"Name"_s});
    const QDBusMessage description = ask(properties, u"Get"_s, {accessibleInterface, u"Description"_s});
    const QDBusMessage children = ask(accessibleInterface, u"GetChildren"_s);
    for (const QDBusMessage *reply : {&role, &name, &description, &children}) {
        if (reply->type() != QDBusMessage::ReplyMessage || reply->arguments().isEmpty())
            return false;
    }
    // Properties.Get wraps its value in a variant, unlike GetRoleName, whose string is read
    // directly.
    const auto text = [](const QDBusMessage &reply) {
        return reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
    };
    nodes.append(Node{role.arguments().constFirst().toString(), text(name), text(description),
                      (firstStateWord(state) & focusedState) != 0, depth, path});
    const QStringList paths = childPaths(children);
    // Stops at the first child that fails, and the false travels up through every level to
    // visibleNodes(), which then drops the nodes gathered so far.
    return std::all_of(paths.cbegin(), paths.cend(),
                       [&](const QString &child) { return walk(service, child, depth + 1, nodes); });
}

QRect AccessibleTree::extents(qint64 pid, const Node &node) const
{
    // Unsigned so that the argument travels as D-Bus type u; an int would change the call's
    // signature.
    constexpr uint screenCoordinates = 0;
    const QDBusMessage reply = call(m_bus, serviceOf(pid), node.path, u"org.a11y.atspi.Component"_s,
                                    u"GetExtents"_s, {screenCoordinates});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    int x = 0, y = 0, width = 0, height = 0;
    const QDBusArgument rectangle = reply.arguments().constFirst().value<QDBusArgument>();
    rectangle.beginStructure();
    rectangle >> x >> y >> width >> height;
    rectangle.endStructure();
    return QRect(x, y, width, height);
}

// A focused label "Mars" at depth 2 without a description becomes four spaces, then label “Mars”
// [focused].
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
