/*
 * Drives the Quillet.Ui controls in a real window and checks focus rings, key presses and the
 * place of a screen bar's title. load() turns QML text into a fresh engine and window, and
 * cleanup() takes both down after each test. init() loads the button scene, except for the title
 * tests, which load the bar scene themselves. The tests find items by objectName through child(),
 * send events to the window and read back item properties and the press counters on the scene's
 * root.
 */
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>
#include <memory>

// Pulls in the statically linked QML module, without which the scenes' import of Quillet.Ui would
// not resolve.
Q_IMPORT_QML_PLUGIN(Quillet_UiPlugin)

using namespace Qt::StringLiterals;

namespace {

// Two bar buttons, one pressing itself and one an action, and a text action.
const char scene[] = R"(
import QtQuick
import QtQuick.Controls
import Quillet.Ui

ThemedWindow {
    property int plainPresses: 0
    property int actionPresses: 0

    width: 400
    height: 200
    visible: true

    Action {
        id: refresh

        onTriggered: actionPresses += 1
    }
    Row {
        anchors.centerIn: parent
        spacing: 12

        BarButton {
            objectName: "plain"
            symbol: "plus"
            label: "Add"
            onClicked: plainPresses += 1
        }
        BarButton {
            objectName: "withAction"
            symbol: "arrow.clockwise"
            label: "Refresh"
            action: refresh
        }
        ActionButton {
            objectName: "textAction"
            text: "Study again"
        }
    }
}
)";

// A screen pushed over another, its bar with two buttons of its own.
const char barScene[] = R"(
import QtQuick
import QtQuick.Controls
import Quillet.Ui

ThemedWindow {
    property string screenTitle

    width: 420
    height: 200
    visible: true

    Component {
        id: screen

        Page {
            id: page

            title: screenTitle
            header: ScreenBar {
                screen: page
                backObjectName: "back"

                BarButton {
                    objectName: "firstButton"
                    symbol: "plus"
                    label: "Add"
                }
                BarButton {
                    symbol: "gearshape"
                    label: "Settings"
                }
            }
        }
    }
    StackView {
        anchors.fill: parent
        initialItem: Page {}
        Component.onCompleted: push(screen, {}, StackView.Immediate)
    }
}
)";

// Depth-first search of the visual tree, root included, so the first match in child order wins
// when a name is used twice. It walks childItems(), not QObject children, and returns null when
// nothing fits; root itself must not be null.
QQuickItem *child(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    const auto children = root->childItems();
    for (QQuickItem *item : children) {
        if (QQuickItem *found = child(item, name))
            return found;
    }
    return nullptr;
}

} // namespace

class ControlsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void tabShowsTheRingOfTheFocusedControlOnly();
    void aClickShowsNoRing();
    void barButtonsPressOnTheirKeys_data();
    void barButtonsPressOnTheirKeys();
    void barTitleStaysBetweenTheButtons_data();
    void barTitleStaysBetweenTheButtons();

private:
    QQuickItem *item(const QString &name) const { return child(m_window->contentItem(), name); }
    // A control without a focusRing item counts as showing none, so only the checks that expect a
    // ring prove that the name is right. isVisible() also takes hidden parents into account.
    bool ringShown(const QString &control) const
    {
        QQuickItem *ring = child(item(control), u"focusRing"_s);
        return ring && ring->isVisible();
    }

    void load(const char *qml);

    // Declared before the window so that it is destroyed after it: the window's QML objects still
    // need their engine.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

void ControlsTest::init()
{
    // The pattern matches every message, so a QML warning such as a failed binding fails the test.
    // The setting lasts for one test function only, hence its place here.
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    if (!QByteArray(QTest::currentTestFunction()).startsWith("barTitle"))
        load(scene);
}

void ControlsTest::load(const char *qml)
{
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(u"qrc:/qt/qml"_s);
    QQmlComponent component(m_engine.get());
    component.setData(qml, {});
    // The cast gives null both when the QML does not compile and when its root is no window.
    m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
    QVERIFY2(m_window, qPrintable(component.errorString()));
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void ControlsTest::cleanup()
{
    m_window.reset();
    m_engine.reset();
}

void ControlsTest::tabShowsTheRingOfTheFocusedControlOnly()
{
    const QStringList controls = {u"plain"_s, u"withAction"_s, u"textAction"_s};
    for (const QString &focused : controls) {
        // Each turn sends one Tab, so the list must keep the order of the scene's row. On the
        // second turn the focus is on withAction, and the ring of plain must have gone again.
        QTest::keyClick(m_window.get(), Qt::Key_Tab);
        QVERIFY2(item(focused)->hasActiveFocus(), qPrintable(focused));
        for (const QString &control : controls)
            QCOMPARE(ringShown(control), control == focused);
    }
}

// The ring tells where the keys go; a click moves no key focus that the user meant to see.
void ControlsTest::aClickShowsNoRing()
{
    QQuickItem *plain = item(u"plain"_s);
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                      plain->mapToScene(plain->boundingRect().center()).toPoint());
    // Shows that the click landed; a click that missed would also leave no ring.
    QCOMPARE(m_window->property("plainPresses").toInt(), 1);
    QVERIFY(!ringShown(u"plain"_s));
}

void ControlsTest::barButtonsPressOnTheirKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void ControlsTest::barButtonsPressOnTheirKeys()
{
    QFETCH(int, key);
    QTest::keyClick(m_window.get(), Qt::Key_Tab);
    QTest::keyClick(m_window.get(), Qt::Key(key));
    QCOMPARE(m_window->property("plainPresses").toInt(), 1);
    // The second Tab moves from plain to withAction, whose press is counted through its Action.
    // Checking plainPresses again shows that the key reached that button alone.
    QTest::keyClick(m_window.get(), Qt::Key_Tab);
    QTest::keyClick(m_window.get(), Qt::Key(key));
    QCOMPARE(m_window->property("actionPresses").toInt(), 1);
    QCOMPARE(m_window->property("plainPresses").toInt(), 1);
}

void ControlsTest::barTitleStaysBetweenTheButtons_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("short") << u"Planets"_s << false;
    QTest::newRow("long") << u"The planets, moons and dwarf planets of the solar system"_s << false;
    QTest::newRow("short Arabic") << u"\u0627\u0644\u0643\u0648\u0627\u0643\u0628"_s << true;
    QTest::newRow("long Arabic")
        << u"\u0627\u0644\u0643\u0648\u0627\u0643\u0628 \u0648\u0627\u0644\u0646\u062c\u0648\u0645 "
           u"\u0641\u064a \u0627\u0644\u0645\u062c\u0645\u0648\u0639\u0629 "
           u"\u0627\u0644\u0634\u0645\u0633\u064a\u0629 \u0648\u0645\u0627 "
           u"\u0628\u0639\u062f\u0647\u0627"_s
        << true;
    QTest::newRow("long Hebrew") << u"\u05de\u05d9\u05dc\u05d9\u05dd \u05d1\u05e2\u05d1\u05e8\u05d9\u05ea "
                                    u"\u05dc\u05de\u05ea\u05d7\u05d9\u05dc\u05d9\u05dd "
                                    u"\u05d5\u05dc\u05de\u05ea\u05e7\u05d3\u05de\u05d9\u05dd "
                                    u"\u05d1\u05db\u05dc \u05d4\u05e8\u05de\u05d5\u05ea"_s
                                 << true;
}

// Where the title's text is drawn, from its alignment and the width the text takes.
void ControlsTest::barTitleStaysBetweenTheButtons()
{
    QFETCH(QString, title);
    QFETCH(bool, rightToLeft);
    load(barScene);
    // The screen is already pushed by now; its title follows through the binding to this property.
    m_window->setProperty("screenTitle", title);
    QQuickItem *label = item(u"screenTitle"_s);
    QQuickItem *back = item(u"back"_s);
    QQuickItem *first = item(u"firstButton"_s);
    QVERIFY(label && back && first);
    QTRY_VERIFY(back->isVisible());
    QCOMPARE(label->property("effectiveHorizontalAlignment").toInt(),
             rightToLeft ? Qt::AlignRight : Qt::AlignLeft);

    // The title's room in window coordinates, without its padding. If it runs from 60 to 340 and
    // the text is 80 wide, left-aligned text covers 60 to 140 and right-aligned text 260 to 340.
    const qreal left = label->mapToScene({label->property("leftPadding").toReal(), 0}).x();
    const qreal right = label->mapToScene({label->width() - label->property("rightPadding").toReal(), 0}).x();
    const qreal text = label->property("contentWidth").toReal();
    QVERIFY(text <= right - left);
    const qreal textLeft = rightToLeft ? right - text : left;
    const qreal textRight = rightToLeft ? right : left + text;
    // Clear of the buttons on both sides.
    const qreal gap = 8;
    // The back button is expected on the left and firstButton on the right for both text
    // directions, so the same two checks serve every row.
    QVERIFY(textLeft >= back->mapToScene({back->width(), 0}).x() + gap);
    QVERIFY(textRight <= first->mapToScene({0, 0}).x() - gap);
}

QTEST_MAIN(ControlsTest)
#include "tst_controls.moc"
