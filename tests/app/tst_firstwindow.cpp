#include "QuilletApp.h"
#include "TestSetup.h"

#include <QDebug>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Quillet_AppPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_MediaPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_ModelPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_QuizPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_SpeechPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_StudyPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_UiPlugin)

using namespace Qt::StringLiterals;

// Run on a screen 600 high (CTest hands the offscreen platform that screen): shorter than the
// window's default height and its minimum.
class FirstWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fitsTheScreensFreeArea();
};

void FirstWindowTest::fitsTheScreensFreeArea()
{
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(room.height(), 600);
    QTemporaryDir folder;
    // Nothing listens there: the first load fails at once and the window shows.
    QuilletApp app(testSetup(folder.path(), QUrl(u"http://127.0.0.1:9/owner/quillet/main/decks.json"_s)));
    QQuickWindow *window = app.openWindow();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The default width; the height and the minimum height cut to what the screen has.
    QCOMPARE(window->width(), 520);
    QCOMPARE(window->minimumSize(), QSize(420, window->height()));
    QVERIFY2(room.contains(window->frameGeometry()), qPrintable(QDebug::toString(window->frameGeometry())));
}

QTEST_MAIN(FirstWindowTest)
#include "tst_firstwindow.moc"
