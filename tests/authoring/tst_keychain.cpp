/*
 * Saves and reads tokens through Keychain and checks the result against the Secret Service,
 * counting the stored items over D-Bus instead of asking Keychain about itself. The test functions
 * share one Keychain, whose service name ends in a fresh UUID, so items left by earlier runs do
 * not match. They run in the order of their declaration, and the first one that reads expects that
 * no token has been saved yet. With QUILLET_TEST_NO_STORE set, the tests that need a store skip
 * themselves and the refused save is checked instead.
 */
#include "Awaited.h"
#include "Keychain.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// The Secret Service's items with the attributes the credential store gives the token's item.
int itemsOf(const Keychain &keychain)
{
    QDBusMessage search =
        QDBusMessage::createMethodCall(u"org.freedesktop.secrets"_s, u"/org/freedesktop/secrets"_s,
                                       u"org.freedesktop.Secret.Service"_s, u"SearchItems"_s);
    // QtDBus can marshal the map as the call's string-to-string dictionary once the type is
    // registered, so this comes before the call.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QMap<QString, QString> attributes{{u"server"_s, keychain.service()}, {u"user"_s, Keychain::tokenKey}};
    search << QVariant::fromValue(attributes);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(search);
    // SearchItems answers with two lists, unlocked and locked items. The -1 for anything else
    // equals no expected count, so a failed call cannot pass for an empty store.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return -1;
    const auto paths = [](const QVariant &list) {
        return qdbus_cast<QList<QDBusObjectPath>>(list.value<QDBusArgument>()).size();
    };
    return int(paths(reply.arguments().at(0)) + paths(reply.arguments().at(1)));
}

} // namespace

// Against the real Secret Service: run inside scripts/headless-session.
class KeychainTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void saveReplacesTheOneItem();
    void tokensAreKeptExactly_data();
    void tokensAreKeptExactly();
    void refusedSaveIsAnError();

private:
    Keychain m_keychain{u"com.vantrel.quillet.test."_s + QUuid::createUuid().toString(QUuid::WithoutBraces)};
};

void KeychainTest::initTestCase()
{
    // This has to return without failing: a failure here would keep refusedSaveIsAnError from
    // running.
    if (qEnvironmentVariableIsSet("QUILLET_TEST_NO_STORE"))
        return;
    if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(u"org.freedesktop.secrets"_s))
        QFAIL("No Secret Service on the session bus: run the tests inside scripts/headless-session.");
}

void KeychainTest::saveReplacesTheOneItem()
{
    if (qEnvironmentVariableIsSet("QUILLET_TEST_NO_STORE"))
        QSKIP("Needs the Secret Service.");
    // Holds while no earlier test function has saved under this service name.
    QCOMPARE(awaited(m_keychain.readToken()), std::nullopt);
    QCOMPARE(itemsOf(m_keychain), 0);
    QVERIFY(awaited(m_keychain.saveToken(u"first"_s)));
    QVERIFY(awaited(m_keychain.saveToken(u"second"_s)));
    QCOMPARE(itemsOf(m_keychain), 1);
    QCOMPARE(awaited(m_keychain.readToken()), u"second"_s);
    // Another service's item is another item.
    const Keychain other(m_keychain.service() + u".other"_s);
    QCOMPARE(awaited(other.readToken()), std::nullopt);
}

void KeychainTest::tokensAreKeptExactly_data()
{
    QTest::addColumn<QString>("token");
    // QString compares null and empty as equal, so this row tells a saved empty token from
    // std::nullopt, not null from empty.
    QTest::newRow("empty, which still counts as saved") << QString();
    QTest::newRow("spaces as typed") << u"  "_s;
    QTest::newRow("not ASCII") << u"tøken—✓"_s;
}

void KeychainTest::tokensAreKeptExactly()
{
    if (qEnvironmentVariableIsSet("QUILLET_TEST_NO_STORE"))
        QSKIP("Needs the Secret Service.");
    QFETCH(QString, token);
    QVERIFY(awaited(m_keychain.saveToken(token)));
    QCOMPARE(awaited(m_keychain.readToken()), token);
}

// Run by itself with no session bus (see CMakeLists.txt): a save fails with the store's error and
// a read gives no token.
void KeychainTest::refusedSaveIsAnError()
{
    if (!qEnvironmentVariableIsSet("QUILLET_TEST_NO_STORE"))
        QSKIP("Runs without a Secret Service.");
    const Result<void> saved = awaited(m_keychain.saveToken(u"token"_s));
    QVERIFY(!saved);
    QCOMPARE(saved.error().kind(), Error::Kind::Device);
    QVERIFY(saved.error().description().startsWith(u"The credential store did not save the token: "_s));
    QCOMPARE(awaited(m_keychain.readToken()), std::nullopt);
}

QTEST_GUILESS_MAIN(KeychainTest)
#include "tst_keychain.moc"
