#include "BrowserProcess.h"
#include "DeckDocument.h"
#include "FindItem.h"
#include "KeyboardHelp.h"
#include "Navigation.h"
#include "QuilletApp.h"
#include "RepositoryServer.h"
#include "TestSetup.h"
#include "WindowPlugins.h"

#include <QAccessible>
#include <QFile>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

Deck capitals()
{
    Deck deck{u"capitals"_s, u"Capitals"_s, {}};
    for (const auto &[country, city] : {std::pair{u"France"_s, u"Paris"_s},
                                        {u"Italy"_s, u"Rome"_s},
                                        {u"Spain"_s, u"Madrid"_s},
                                        {u"Greece"_s, u"Athens"_s}})
        deck.cards.append(Card{u"Capital of "_s + country + u'?', city});
    return deck;
}

// The rows of the table under the README's "## Keyboard" heading.
QList<KeyboardHelp::Row> readmeKeys()
{
    QFile file(QStringLiteral(QUILLET_TEST_DATA "/../../README.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QList<KeyboardHelp::Row> rows;
    bool inSection = false;
    for (const QString &line : lines) {
        if (line.startsWith(u"## "_s)) {
            inSection = line == u"## Keyboard"_s;
            continue;
        }
        if (!inSection || !line.startsWith(u'|') || line.startsWith(u"|---"_s) ||
            line == u"| Where | Keys |"_s)
            continue;
        const QStringList cells = line.mid(1, line.size() - 2).split(u" | "_s);
        if (cells.size() == 2)
            rows.append({cells[0].trimmed(), cells[1].trimmed()});
    }
    return rows;
}

// The browser engine's items inside a web view are built without the type information the
// sanitizer build checks calls against, so the tests look at the view and never into it.
bool isWebView(QQuickItem *item)
{
    return item->inherits("QQuickWebEngineView");
}

// The visible, enabled items under `root` that Tab reaches; a web page is one.
QList<QQuickItem *> tabStops(QQuickItem *root)
{
    QList<QQuickItem *> stops;
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible() || !item->isEnabled())
            return;
        if (item->activeFocusOnTab() || isWebView(item))
            stops.append(item);
        if (isWebView(item))
            return;
        const auto children = item->childItems();
        for (QQuickItem *child : children)
            walk(child);
    };
    walk(root);
    return stops;
}

bool visibleRing(QQuickItem *root)
{
    if (!root->isVisible())
        return false;
    if (root->objectName() == u"focusRing"_s)
        return true;
    if (isWebView(root))
        return false;
    const auto children = root->childItems();
    return std::any_of(children.begin(), children.end(), visibleRing);
}

QString describe(QQuickItem *item)
{
    return item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                        : item->objectName();
}

} // namespace

// Every screen and sheet of the app's window by keyboard and screen reader: the keys the help
// lists, the names and roles of the controls, and how the sheets open, move and close.
class KeyboardAccessTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void helpListsTheReadmesKeys();
    void helpOpensOverEveryScreen_data();
    void helpOpensOverEveryScreen();
    void helpScrollsByKeysInAShortWindow();
    void everyControlHasANameAndRole_data();
    void everyControlHasANameAndRole();
    void sheetsWorkByKeyboard_data();
    void sheetsWorkByKeyboard();
    void toolBarTooltipsShowTheKeys_data();
    void toolBarTooltipsShowTheKeys();

private:
    void openHome();
    // The screen or sheet `name` opened through the navigation, settled and with the keys.
    void show(const QString &name);
    QQuickItem *item(const QString &name) const { return findItem(m_window->contentItem(), name); }
    // The item with the keys, or the web view when they are inside its page: the browser engine's
    // own items are not looked into.
    QQuickItem *keysAt() const
    {
        QQuickItem *page = item(u"importPageView"_s);
        return page && page->hasActiveFocus() ? page : m_window->activeFocusItem();
    }
    bool isShown(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    QString focused() const
    {
        QQuickItem *focus = keysAt();
        return focus ? describe(focus) : QString();
    }
    // Whether the keys are with the item `name` or inside it (a grid's current tile).
    bool hasKeys(const QString &name) const
    {
        for (QQuickItem *at = keysAt(); at; at = at->parentItem()) {
            if (at->objectName() == name)
                return true;
        }
        return false;
    }

    QTemporaryDir m_folder;
    std::unique_ptr<RepositoryServer> m_server;
    std::unique_ptr<QuilletApp> m_app;
    QQuickWindow *m_window = nullptr;
};

void KeyboardAccessTest::initTestCase()
{
    QDir(m_folder.path()).mkpath(u"repository"_s);
    QFile file(m_folder.filePath(u"repository/decks.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(DeckDocument::write(DeckFile{{capitals()}}));
}

void KeyboardAccessTest::init()
{
    // Save what the browser engine says of itself as the import sheet starts it.
    QTest::failOnWarning(QRegularExpression(u"^(?!.*(QWebEngine|graphics backend)).*"_s));
    QVERIFY(QDir(m_folder.filePath(u"preferences"_s)).removeRecursively());
    m_server = std::make_unique<RepositoryServer>(u"owner"_s, m_folder.filePath(u"repository"_s));
    QVERIFY(m_server->listen().ok());
}

void KeyboardAccessTest::cleanup()
{
    m_app.reset();
    m_server.reset();
    m_window = nullptr;
}

void KeyboardAccessTest::openHome()
{
    AppCore::Setup setup = testSetup(m_folder.path(), m_server->decksUrl());
    setup.tutorHost = m_server->tutorUrl().toString();
    m_app = std::make_unique<QuilletApp>(std::move(setup));
    m_window = m_app->openWindow();
    QVERIFY(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_VERIFY(!m_app->store().loading());
}

void KeyboardAccessTest::show(const QString &name)
{
    Navigation &navigation = m_app->navigation();
    if (name == u"study"_s)
        navigation.openStudy(0);
    else if (name == u"quiz"_s)
        navigation.openQuiz(0, u"capitals"_s);
    else if (name == u"editor"_s)
        navigation.showEditor();
    else if (name == u"settings"_s)
        navigation.showSettings();
    else if (name == u"import"_s)
        navigation.showImport();
    const QString shown = name == u"home"_s       ? u"deckGrid"_s
                          : name == u"study"_s    ? u"studyView"_s
                          : name == u"quiz"_s     ? u"quizView"_s
                          : name == u"editor"_s   ? u"editorView"_s
                          : name == u"settings"_s ? u"settingsView"_s
                                                  : u"importLink"_s;
    QTRY_VERIFY2(isShown(shown), qPrintable(shown));
    QTRY_VERIFY(!item(u"screens"_s)->property("busy").toBool());
}

void KeyboardAccessTest::helpListsTheReadmesKeys()
{
    const QList<KeyboardHelp::Row> readme = readmeKeys();
    QVERIFY(!readme.isEmpty());
    const QList<KeyboardHelp::Row> &help = KeyboardHelp::table();
    QCOMPARE(help.size(), readme.size());
    for (qsizetype i = 0; i < help.size(); ++i) {
        QCOMPARE(help[i].where, readme[i].where);
        QCOMPARE(help[i].keys, readme[i].keys);
    }
}

void KeyboardAccessTest::helpOpensOverEveryScreen_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QString>("keysAfter");

    QTest::newRow("home, F1") << u"home"_s << QKeyCombination(Qt::Key_F1) << u"deckGrid"_s;
    QTest::newRow("home, Ctrl+?") << u"home"_s << QKeyCombination(Qt::ControlModifier, Qt::Key_Question)
                                  << u"deckGrid"_s;
    QTest::newRow("study") << u"study"_s << QKeyCombination(Qt::Key_F1) << u"studyView"_s;
    QTest::newRow("editor sheet") << u"editor"_s << QKeyCombination(Qt::Key_F1) << u"frontField"_s;
}

// Escape closes the help alone: the screen or sheet below keeps its place and gets the keys back.
void KeyboardAccessTest::helpOpensOverEveryScreen()
{
    QFETCH(QString, screen);
    QFETCH(QKeyCombination, key);
    QFETCH(QString, keysAfter);

    openHome();
    show(screen);
    QTest::keyClick(m_window, key.key(), key.keyboardModifiers());
    QTRY_VERIFY(isShown(u"keyboardHelp"_s));
    int rows = 0;
    const std::function<void(QQuickItem *)> count = [&](QQuickItem *at) {
        rows += at->objectName() == u"keyboardHelpRow"_s;
        for (QQuickItem *child : at->childItems())
            count(child);
    };
    count(item(u"keyboardHelp"_s));
    QCOMPARE(rows, KeyboardHelp::table().size());

    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(!isShown(u"keyboardHelp"_s));
    QTRY_VERIFY2(hasKeys(keysAfter), qPrintable(focused()));
    QCOMPARE(m_app->navigation().screen(),
             screen == u"study"_s ? Navigation::Screen::Study : Navigation::Screen::Home);
    QCOMPARE(m_app->navigation().sheet() == Navigation::Sheet::Editor, screen == u"editor"_s);
}

// At the window's smallest, the table is taller than the sheet and has no control to Tab to: the
// keys scroll it.
void KeyboardAccessTest::helpScrollsByKeysInAShortWindow()
{
    openHome();
    m_window->resize(m_window->minimumSize());
    QTest::keyClick(m_window, Qt::Key_F1);
    QTRY_VERIFY(isShown(u"keyboardHelp"_s));
    QQuickItem *scroller = item(u"keyboardHelpScroller"_s);
    QList<QQuickItem *> rows;
    const std::function<void(QQuickItem *)> collect = [&](QQuickItem *at) {
        if (at->objectName() == u"keyboardHelpRow"_s)
            rows.append(at);
        for (QQuickItem *child : at->childItems())
            collect(child);
    };
    collect(scroller);
    QVERIFY(rows.size() > 1);
    const auto inSight = [&](QQuickItem *row) {
        const QRectF at = row->mapRectToItem(scroller, row->boundingRect());
        return at.top() >= 0 && at.bottom() <= scroller->height();
    };
    QTRY_VERIFY(rows.constFirst()->height() > 0);
    QVERIFY(!inSight(rows.constLast()));

    QTest::keyClick(m_window, Qt::Key_End);
    QTRY_VERIFY(inSight(rows.constLast()));
    QTest::keyClick(m_window, Qt::Key_Home);
    QTRY_VERIFY(inSight(rows.constFirst()));
    QTest::keyClick(m_window, Qt::Key_PageDown);
    QTRY_VERIFY(!inSight(rows.constFirst()));
    QTest::keyClick(m_window, Qt::Key_Up);
    QTest::keyClick(m_window, Qt::Key_PageUp);
    QTRY_VERIFY(inSight(rows.constFirst()));
}

void KeyboardAccessTest::everyControlHasANameAndRole_data()
{
    QTest::addColumn<QString>("screen");
    for (const char *screen : {"home", "study", "quiz", "editor", "settings", "import"})
        QTest::newRow(screen) << QString::fromLatin1(screen);
}

// What Tab reaches, a screen reader must be able to name and say what it is. No screen reader runs
// here, so a control has an interface only where it declares its accessible name, as every control
// of ours does.
void KeyboardAccessTest::everyControlHasANameAndRole()
{
    QFETCH(QString, screen);

    openHome();
    show(screen);
    const QList<QQuickItem *> stops = tabStops(m_window->contentItem());
    QVERIFY(stops.size() > 1);
    QStringList unnamed;
    for (QQuickItem *stop : stops) {
        // A web page is read by the browser engine's own accessible tree.
        if (isWebView(stop))
            continue;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(stop);
        if (!face) {
            unnamed.append(describe(stop) + u": no interface"_s);
            continue;
        }
        const QAccessible::Role role = face->role();
        if (role == QAccessible::NoRole || role == QAccessible::Client || role == QAccessible::Pane)
            unnamed.append(describe(stop) + u": role "_s + QString::number(role));
        if (face->text(QAccessible::Name).trimmed().isEmpty())
            unnamed.append(describe(stop) + u": no name"_s);
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u"; "_s)));
}

void KeyboardAccessTest::sheetsWorkByKeyboard_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QString>("first");
    // Where the keys go back to: what had them as the sheet opened.
    QTest::addColumn<QString>("keysAfter");

    QTest::newRow("editor") << u"editor"_s << QKeyCombination(Qt::ControlModifier, Qt::Key_N)
                            << u"frontField"_s << u"deckGrid"_s;
    QTest::newRow("settings") << u"settings"_s << QKeyCombination(Qt::ControlModifier, Qt::Key_Comma)
                              << u"settingsView"_s << u"deckGrid"_s;
    QTest::newRow("import") << u"import"_s << QKeyCombination() << u"importLink"_s << u"importButton"_s;
}

// Opened by its key (the import sheet from its tool bar button by Tab and Return), a sheet's
// controls are each reached by Tab and show a focus ring there, and Escape gives the keys back to
// what had them before. The import sheet's web page is one stop among them: Tab and Shift+Tab
// leave it for the controls beside it, and Escape closes the sheet from inside it.
void KeyboardAccessTest::sheetsWorkByKeyboard()
{
    QFETCH(QString, sheet);
    QFETCH(QKeyCombination, key);
    QFETCH(QString, first);
    QFETCH(QString, keysAfter);

    openHome();
    QTRY_VERIFY2(hasKeys(u"deckGrid"_s), qPrintable(focused()));
    if (key.key() != Qt::Key_unknown) {
        QTest::keyClick(m_window, key.key(), key.keyboardModifiers());
    } else {
        for (int i = 0; i < 10 && focused() != u"importButton"_s; ++i)
            QTest::keyClick(m_window, Qt::Key_Tab);
        QCOMPARE(focused(), u"importButton"_s);
        QTest::keyClick(m_window, Qt::Key_Return);
    }
    show(sheet);
    QTRY_COMPARE(focused(), first);

    QStringList reached;
    QStringList ringless;
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(m_window, Qt::Key_Tab);
        const QString name = focused();
        QVERIFY(!name.isEmpty());
        if (reached.contains(name))
            break;
        reached.append(name);
        // Only the focused control shows its ring, which may frame it from outside (the web page).
        if (!visibleRing(m_window->contentItem()))
            ringless.append(name);
    }
    QVERIFY2(reached.size() > 1, qPrintable(reached.join(u", "_s)));
    QVERIFY2(ringless.isEmpty(), qPrintable(u"no focus ring: "_s + ringless.join(u", "_s)));

    const qsizetype page = reached.indexOf(u"importPageView"_s);
    if (sheet == u"import"_s) {
        QVERIFY2(page > 0 && page + 1 < reached.size(), qPrintable(reached.join(u", "_s)));
        for (int i = 0; i < reached.size() && focused() != reached[page]; ++i)
            QTest::keyClick(m_window, Qt::Key_Tab);
        QCOMPARE(focused(), reached[page]);
        QTest::keyClick(m_window, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), reached[page - 1]);
        QTest::keyClick(m_window, Qt::Key_Tab);
        QCOMPARE(focused(), reached[page]);
    } else {
        QCOMPARE(page, -1);
    }

    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY2(m_app->navigation().sheet() == Navigation::Sheet::None, qPrintable(focused()));
    QTRY_VERIFY2(hasKeys(keysAfter), qPrintable(focused()));
}

void KeyboardAccessTest::toolBarTooltipsShowTheKeys_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("tip");

    QTest::newRow("help") << u"keyboardHelpButton"_s << u"Keyboard shortcuts (F1)"_s;
    QTest::newRow("refresh") << u"refreshButton"_s << u"Refresh decks (F5)"_s;
    QTest::newRow("add") << u"addButton"_s << u"Add a card or deck (Ctrl+N)"_s;
    QTest::newRow("settings") << u"settingsButton"_s << u"Settings (Ctrl+,)"_s;
}

void KeyboardAccessTest::toolBarTooltipsShowTheKeys()
{
    QFETCH(QString, button);
    QFETCH(QString, tip);

    openHome();
    QQuickItem *found = item(button);
    QVERIFY(found);
    QCOMPARE(QQmlProperty::read(found, u"ToolTip.text"_s, qmlContext(found)).toString(), tip);
}

int main(int argc, char *argv[])
{
    BrowserProcess::prepare();
    QGuiApplication application(argc, argv);
    KeyboardAccessTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keyboardaccess.moc"
