/*
 * Checks CardSpeaker without sound: how card text becomes speech, when it counts as speaking, and
 * how its on/off preference is stored and seen from QML. Most tests build a Fixture, whose
 * RecordingSynthesiser notes each line and numbers it, and then send the finished or cancelled
 * reports themselves. Speaking lasts from speak() until a report bearing the current number, or
 * until stop().
 */
#include "CardSpeaker.h"
#include "Preferences.h"
#include "RecordingSynthesiser.h"
#include "RootInstance.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// Needed for the import of Quillet.Speech in the last test, as the module is linked statically.
Q_IMPORT_QML_PLUGIN(Quillet_SpeechPlugin)

using namespace Qt::StringLiterals;

class TestCardSpeaker : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // Order matters: the preferences need the folder's path and the speaker needs both members
        // before it. On the way out the speaker goes first.
        QTemporaryDir folder;
        Preferences preferences{folder.path()};
        // The speaker owns this object through the unique_ptr below; the raw pointer is kept for
        // the tests and must not be deleted.
        RecordingSynthesiser *synthesiser = new RecordingSynthesiser;
        CardSpeaker speaker{preferences, std::unique_ptr<Synthesiser>(synthesiser)};
    };

private Q_SLOTS:
    // The rows fix these rules: a bare line feed separates lines, white space in a line shrinks to
    // single spaces, blank lines vanish, the rest is joined with ", ", and full stops at the very
    // end go. For example, "First.\nSecond." joins to "First., Second." and loses just the last
    // stop.
    void spoken_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("speech");
        QTest::newRow("lines and runs of spaces")
            << u"  Paris \n\n  capital   of France.  "_s << u"Paris, capital of France"_s;
        QTest::newRow("trailing full stops") << u"Yes..."_s << u"Yes"_s;
        QTest::newRow("space before the last stop stays") << u"a. ."_s << u"a. "_s;
        QTest::newRow("inner full stops stay") << u"Mr. Smith\nDr. Jones"_s << u"Mr. Smith, Dr. Jones"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("only whitespace lines") << u" \n\t "_s << QString();
        QTest::newRow("CRLF is not a line break") << u"one\r\ntwo"_s << u"one two"_s;
        QTest::newRow("CR before CRLF") << u"one\r\r\ntwo"_s << u"one two"_s;
        QTest::newRow("lone CR is whitespace") << u"one\rtwo"_s << u"one two"_s;
        QTest::newRow("Unicode white space") << u"a\u00a0\u2003b\u2028c\u3000"_s << u"a b c"_s;
        // Joined, the lines read "..., ."; dropping the final stop leaves the comma and space.
        QTest::newRow("only full stops") << u"...\n."_s << u"..., "_s;
        QTest::newRow("stop before line end stays") << u"First.\nSecond."_s << u"First., Second"_s;
    }
    void spoken()
    {
        QFETCH(QString, text);
        QFETCH(QString, speech);
        QCOMPARE(CardSpeaker::spoken(text), speech);
    }

    void speakHandsTheSpeechTextOverUntilItFinishes()
    {
        Fixture f;
        QSignalSpy changes(&f.speaker, &CardSpeaker::speakingChanged);
        f.speaker.speak(u"Paris.\nFrance"_s);
        QCOMPARE(f.synthesiser->lines, QStringList{u"Paris., France"_s});
        QVERIFY(f.speaker.speaking());
        f.synthesiser->finishCurrent();
        QVERIFY(!f.speaker.speaking());
        // One change when speaking starts and one when it ends.
        QCOMPARE(changes.size(), 2);
    }

    void emptyTextIsStillSpokenUntilReported()
    {
        Fixture f;
        f.speaker.speak(u" \n "_s);
        // A list holding one empty string, not an empty list: the blank line is still handed over,
        // and the speaker waits for its report.
        QCOMPARE(f.synthesiser->lines, QStringList{QString()});
        QVERIFY(f.speaker.speaking());
        f.synthesiser->finishCurrent();
        QVERIFY(!f.speaker.speaking());
    }

    void lateReportOfAnEarlierLineChangesNothing()
    {
        Fixture f;
        f.speaker.speak(u"first"_s);
        const auto first = f.synthesiser->current;
        f.speaker.speak(u"second"_s);
        // Each speak() stops the synthesiser before its line, the first one included.
        QCOMPARE(f.synthesiser->stops, 2);
        Q_EMIT f.synthesiser->cancelled(first);
        Q_EMIT f.synthesiser->finished(first);
        QVERIFY(f.speaker.speaking());
        Q_EMIT f.synthesiser->cancelled(f.synthesiser->current);
        QVERIFY(!f.speaker.speaking());
    }

    void stopSilencesAtOnce()
    {
        Fixture f;
        f.speaker.speak(u"text"_s);
        f.speaker.stop();
        // No report is sent here: stop() ends the speaking by itself.
        QVERIFY(!f.speaker.speaking());
        QCOMPARE(f.synthesiser->current, 0u);
    }

    // A stored boolean false turns speech off. A missing value, or one of another type such as the
    // text "false" or the number 0, leaves it on.
    void enabled_data()
    {
        QTest::addColumn<QCborValue>("stored");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("never written") << QCborValue() << true;
        QTest::newRow("false") << QCborValue(false) << false;
        QTest::newRow("true") << QCborValue(true) << true;
        QTest::newRow("a text") << QCborValue(u"false"_s) << true;
        QTest::newRow("a number") << QCborValue(0) << true;
    }
    void enabled()
    {
        QFETCH(QCborValue, stored);
        QFETCH(bool, enabled);
        Fixture f;
        // A default QCborValue is undefined and stands for a preference that was not written at
        // all.
        if (!stored.isUndefined())
            QVERIFY(f.preferences.set(CardSpeaker::enabledKey, stored));
        QCOMPARE(f.speaker.enabled(), enabled);
    }

    void turningOffStoresAndStops()
    {
        Fixture f;
        QSignalSpy changes(&f.speaker, &CardSpeaker::enabledChanged);
        f.speaker.speak(u"text"_s);
        f.speaker.setEnabled(false);
        QCOMPARE(changes.size(), 1);
        QVERIFY(!f.speaker.speaking());
        QCOMPARE(f.synthesiser->current, 0u);
        QCOMPARE(f.preferences.value(CardSpeaker::enabledKey), QCborValue(false));
        // Read afresh: another writer's value is seen at once.
        QVERIFY(Preferences(f.folder.path()).set(CardSpeaker::enabledKey, true));
        QVERIFY(f.speaker.enabled());
    }

    void qmlSeesTheSpeakerItWasGiven()
    {
        Fixture f;
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        // The instance is provided before the component is created, so the QML singleton resolves
        // to this speaker.
        RootInstance::provide(engine, f.speaker);
        QQmlComponent component(&engine);
        component.setData(
            "import QtQml\nimport Quillet.Speech\n"
            "QtObject { property bool on: CardSpeaker.enabled; property bool busy: CardSpeaker.speaking }",
            QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("on").toBool(), true);
        f.speaker.setEnabled(false);
        // The object is not reloaded; its binding follows enabledChanged.
        QCOMPARE(object->property("on").toBool(), false);
        QCOMPARE(object->property("busy").toBool(), false);
    }
};

QTEST_GUILESS_MAIN(TestCardSpeaker)
#include "tst_cardspeaker.moc"
