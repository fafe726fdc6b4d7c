#include "AppCore.h"
#include "CardSpeaker.h"
#include "FindItem.h"
#include "GitHubService.h"
#include "Keychain.h"
#include "RepositoryServer.h"
#include "ScreenHarness.h"
#include "SettingsForm.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Quillet_AppPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_AuthoringPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_MediaPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_ModelPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_QuizPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_SpeechPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_UiPlugin)

using namespace Qt::StringLiterals;

namespace {

const QString settingsView = u"qrc:/qt/qml/Quillet/App/SettingsView.qml"_s;

// A credential store item of this run's own, so that tests side by side share none.
QString freshService()
{
    static int count = 0;
    return u"com.vantrel.quillet.test-settings-%1-%2"_s.arg(QCoreApplication::applicationPid()).arg(++count);
}

} // namespace

// The settings sheet on the real credential store (the Secret Service of the headless session).
class SettingsViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void showsTheSourcesOfAccess_data();
    void showsTheSourcesOfAccess();
    void savesTheTokenAsTyped();
    void opensWithTheSavedStateOfTheStore();
    void readAloudSwitchWritesThrough();
    void versionLine_data();
    void versionLine();
    // Run by tst_settingsview_nostore, without a session bus.
    void refusedSaveShowsTheStoresError();

private:
    // The settings sheet on a core whose token sources are a fresh credential store item, the
    // tools at `tools` and the configured token `configured` (none when empty).
    QQuickItem *open(const QStringList &tools = {}, const QString &configured = {});
    QQuickItem *item(const QString &name) const { return findItem(m_harness->window().contentItem(), name); }
    bool shown(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        QVERIFY2(target, qPrintable(name));
        QTest::mouseClick(&m_harness->window(), Qt::LeftButton, {},
                          target->mapToScene(target->boundingRect().center()).toPoint());
    }
    void type(const QString &text)
    {
        QTest::sendKeyEvent(QTest::KeyAction::Click, &m_harness->window(), Qt::Key_unknown, text, {});
    }
    // A command-line tool that prints `token` after `delay` seconds.
    QString tool(const QString &token, int delay);

    QString m_service;
    std::unique_ptr<QTemporaryDir> m_tools;
    std::unique_ptr<ScreenHarness> m_harness;
};

void SettingsViewTest::initTestCase()
{
    // Before the version is first worked out.
    qputenv("QUILLET_BUILD_NUMBER", "42");
}

void SettingsViewTest::init()
{
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    qunsetenv("QUILLET_GITHUB_TOKEN");
    m_service = freshService();
    m_tools = std::make_unique<QTemporaryDir>();
}

void SettingsViewTest::cleanup()
{
    m_harness.reset();
    m_tools.reset();
    qunsetenv("QUILLET_GITHUB_TOKEN");
}

QQuickItem *SettingsViewTest::open(const QStringList &tools, const QString &configured)
{
    if (!configured.isEmpty())
        qputenv("QUILLET_GITHUB_TOKEN", configured.toUtf8());
    m_harness = std::make_unique<ScreenHarness>(RepositoryServer::closedOrigin(), [&](AppCore::Setup &setup) {
        setup.github.keychain = Keychain(m_service);
        setup.github.toolLocations = tools;
    });
    if (!QTest::qWaitForWindowExposed(&m_harness->window()))
        return nullptr;
    QString errors;
    QQuickItem *screen = m_harness->openView(settingsView, &errors);
    if (!screen)
        qWarning("%s", qPrintable(errors));
    return screen;
}

QString SettingsViewTest::tool(const QString &token, int delay)
{
    const QString path = m_tools->filePath(u"gh"_s);
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write(u"#!/bin/sh\nsleep %1\necho %2\n"_s.arg(delay).arg(token).toUtf8());
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void SettingsViewTest::showsTheSourcesOfAccess_data()
{
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("loggedIn");
    QTest::newRow("neither") << false << false;
    QTest::newRow("configured token") << true << false;
    QTest::newRow("command-line login") << false << true;
    QTest::newRow("both") << true << true;
}

// The labels name the sources there are; the command-line tool answers after the screen is up.
void SettingsViewTest::showsTheSourcesOfAccess()
{
    QFETCH(bool, configured);
    QFETCH(bool, loggedIn);
    const QStringList tools = loggedIn ? QStringList{tool(u"gho_cli"_s, 1)} : QStringList{};
    QVERIFY(open(tools, configured ? u"ghp_configured"_s : QString()));
    QVERIFY(shown(u"tokenField"_s));
    QVERIFY(!item(u"saveTokenButton"_s)->isEnabled());
    QVERIFY(!shown(u"tokenSavedLabel"_s));
    QCOMPARE(shown(u"configuredTokenLabel"_s), configured);
    QVERIFY(!shown(u"cliLoginLabel"_s)); // the tool is still running
    QTRY_VERIFY_WITH_TIMEOUT(m_harness->core().github().commandLineTokenKnown(), 15000);
    QCOMPARE(shown(u"cliLoginLabel"_s), loggedIn);
    QCOMPARE(item(u"cliLoginLabelText"_s)->property("text").toString(),
             u"Using this computer's GitHub CLI login"_s);
    if (configured && loggedIn) {
        QTRY_VERIFY(item(u"configuredTokenLabel"_s)->mapToScene({0, 0}).y() <
                    item(u"cliLoginLabel"_s)->mapToScene({0, 0}).y());
    }
    // No token shows anywhere, and the field is empty.
    QCOMPARE(item(u"tokenField"_s)->property("text").toString(), QString());
}

// A token of spaces is a token: saved exactly as typed, then the field is cleared.
void SettingsViewTest::savesTheTokenAsTyped()
{
    QVERIFY(open());
    click(u"tokenField"_s);
    type(u"  ghp_ab cd "_s);
    QVERIFY(item(u"saveTokenButton"_s)->isEnabled());
    QCOMPARE(item(u"tokenField"_s)->property("echoMode").toInt(), 2); // TextInput.Password
    click(u"saveTokenButton"_s);
    QTRY_VERIFY(shown(u"tokenSavedLabel"_s));
    QCOMPARE(item(u"tokenSavedLabelText"_s)->property("text").toString(), u"Token saved in the keyring"_s);
    QCOMPARE(item(u"tokenField"_s)->property("text").toString(), QString());
    QVERIFY(!item(u"saveTokenButton"_s)->isEnabled());
    QVERIFY(!shown(u"tokenSaveError"_s));
    QCOMPARE(QCoro::waitFor(Keychain(m_service).readToken()), std::optional<QString>(u"  ghp_ab cd "_s));

    // Return in the field saves too, replacing the token saved before.
    click(u"tokenField"_s);
    type(u"ghp_second"_s);
    QTest::keyClick(&m_harness->window(), Qt::Key_Return);
    QTRY_COMPARE(item(u"tokenField"_s)->property("text").toString(), QString());
    QCOMPARE(QCoro::waitFor(Keychain(m_service).readToken()), std::optional<QString>(u"ghp_second"_s));
}

// Reopened after a save elsewhere, the sheet says a token is saved and shows none of it.
void SettingsViewTest::opensWithTheSavedStateOfTheStore()
{
    QVERIFY(open());
    QTest::qWait(200);
    QVERIFY(!shown(u"tokenSavedLabel"_s));
    m_harness.reset();

    QVERIFY(QCoro::waitFor(Keychain(m_service).saveToken(u"ghp_saved"_s)));
    QVERIFY(open());
    QTRY_VERIFY(shown(u"tokenSavedLabel"_s));
    QCOMPARE(item(u"tokenField"_s)->property("text").toString(), QString());
}

void SettingsViewTest::readAloudSwitchWritesThrough()
{
    QVERIFY(open());
    CardSpeaker &speaker = m_harness->core().cardSpeaker();
    speaker.setEnabled(false);
    QVERIFY(!item(u"readAloudSwitch"_s)->property("checked").toBool());
    click(u"readAloudSwitch"_s);
    QVERIFY(speaker.enabled());
    click(u"readAloudSwitch"_s);
    QVERIFY(!speaker.enabled());
    // The switch follows the speaker, whoever changes it.
    speaker.setEnabled(true);
    QVERIFY(item(u"readAloudSwitch"_s)->property("checked").toBool());
}

void SettingsViewTest::versionLine_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("build");
    QTest::addColumn<QString>("line");
    QTest::newRow("both") << u"1.3"_s << u"42"_s << u"1.3 (build 42)"_s;
    QTest::newRow("no build number") << u"1.3"_s << QString() << u"1.3 (build ?)"_s;
    QTest::newRow("no version") << QString() << u"42"_s << u"? (build 42)"_s;
}

void SettingsViewTest::versionLine()
{
    QFETCH(QString, version);
    QFETCH(QString, build);
    QFETCH(QString, line);
    QCOMPARE(SettingsForm::appVersion(version, build), line);
    // The screen shows this build's.
    QVERIFY(open());
    QCOMPARE(item(u"appVersion"_s)->property("text").toString(), u"1.3 (build 42)"_s);
}

void SettingsViewTest::refusedSaveShowsTheStoresError()
{
    if (QDBusConnection::sessionBus().isConnected())
        QSKIP("needs a session without a credential store: run as tst_settingsview_nostore");
    QVERIFY(open());
    click(u"tokenField"_s);
    type(u"ghp_refused"_s);
    click(u"saveTokenButton"_s);
    QTRY_VERIFY(shown(u"tokenSaveError"_s));
    QVERIFY2(item(u"tokenSaveErrorText"_s)
                 ->property("text")
                 .toString()
                 .startsWith(u"The credential store did not save the token: "_s),
             qPrintable(item(u"tokenSaveErrorText"_s)->property("text").toString()));
    QVERIFY(!shown(u"tokenSavedLabel"_s));
    // The token stays in the field, so it can be saved once the store works.
    QCOMPARE(item(u"tokenField"_s)->property("text").toString(), u"ghp_refused"_s);
    QVERIFY(item(u"saveTokenButton"_s)->isEnabled());
}

QTEST_MAIN(SettingsViewTest)
#include "tst_settingsview.moc"
