/*
 * Tests the tutor box of a quiz run against a local server: the JSON it posts, the text it shows
 * for each kind of reply, and when it refuses to send. A Fixture builds a real run and answers its
 * first card wrongly, after which the tests use the run's box. Its ask() sends one message and
 * turns the event loop until the box is no longer busy. All tests share one server, whose reply
 * kind is set per test.
 */
#include "AskBox.h"
#include "ManualGapTimer.h"
#include "QuizServices.h"
#include "RepositoryServer.h"

#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using TutorReply = RepositoryServer::TutorReply;

Q_DECLARE_METATYPE(TutorReply)

namespace {

// The options are lines of the front, so tapping option 0 picks "A. Mars", while the back names B
// as the right one.
Card jupiter()
{
    Card card;
    card.front = u"Largest planet?\nA. Mars\nB. Jupiter\nC. Venus\nD. Earth"_s;
    card.back = u"B. Jupiter"_s;
    card.why = u"It is a gas giant."_s;
    return card;
}

} // namespace

// The tutor box against the local relay: what it sends, and what each kind of reply shows.
class TestAskBox : public QObject
{
    Q_OBJECT

    struct Fixture : QuizServices
    {
        // The QuizServices base is built before the run that uses it and destroyed after it. Three
        // equal cards make their order irrelevant and leave a next card to move on to.
        explicit Fixture(const QUrl &tutor)
            : run(Deck{u"planets"_s, u"Planets"_s, {jupiter(), jupiter(), jupiter()}},
                  services(AskBox::endpointFor(tutor.toString())), std::make_unique<ManualGapTimer>(),
                  QRandomGenerator(1))
        {
            speaker.setEnabled(false);
            run.shown();
            run.tapOption(0); // wrong: Mars
        }
        QuizRun run;

        // Follows the pointer without a check, so it is for use while the current card has its
        // box.
        AskBox &box() { return *run.askBox(); }
        // Needs a message that really gets sent: with no turn there is no last answer to return.
        // After ten seconds without a reply it gives a text of its own, so the comparison in the
        // test fails instead of hanging.
        QString ask(const QString &message)
        {
            box().setText(message);
            box().send();
            if (!QTest::qWaitFor([&] { return !box().busy(); }, 10'000))
                return u"(no reply)"_s;
            return box().turns().constLast().answer;
        }
    };

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<RepositoryServer>(u"owner"_s, m_folder.path());
        QVERIFY(m_server->listen().ok());
    }
    // The reply kind outlives a test on the shared server, so it is set back before each test and
    // row.
    void init() { m_server->setTutorReply(TutorReply::Normal); }

    void sendsTheQuestionAndTheConversation()
    {
        Fixture f(m_server->tutorUrl());
        QVERIFY(f.run.askBox());
        f.ask(u"  why not Mars?\n"_s);
        const auto body = nlohmann::json::parse(m_server->lastRequestBody(u"/explain"_s).toStdString());
        const auto text = [&](const char *member) {
            return QString::fromStdString(body[member].get<std::string>());
        };
        // The six members are the five texts checked below and the history, so an added member
        // fails here.
        QCOMPARE(body.size(), size_t(6));
        QCOMPARE(text("question"), u"Largest planet?\nA. Mars\nB. Jupiter\nC. Venus\nD. Earth"_s);
        QCOMPARE(text("answer"), u"B. Jupiter"_s);
        QCOMPARE(text("picked"), u"A. Mars"_s);
        QCOMPARE(text("why"), u"It is a gas giant."_s);
        // The spaces before the message and the line break after it are gone.
        QCOMPARE(text("ask"), u"why not Mars?"_s);
        QVERIFY(body["history"].is_array() && body["history"].empty());
        QVERIFY(f.box().turns().constFirst().answer.contains(u"why not Mars?"_s));
        QVERIFY(m_server->lastRequestHeader(u"/explain"_s, "Content-Type") == "application/json");

        f.ask(u"and Venus?"_s);
        f.ask(u"thanks"_s);
        // The third request carries the two earlier turns, oldest first, and its own message only
        // as "ask", not in the history.
        const auto third = nlohmann::json::parse(m_server->lastRequestBody(u"/explain"_s).toStdString());
        QCOMPARE(third["history"].size(), size_t(2));
        QVERIFY(third["history"][0]["ask"] == "why not Mars?");
        QVERIFY(third["history"][1]["ask"] == "and Venus?");
    }

    void repliesShowTheirAnswerOrAFixedText_data()
    {
        QTest::addColumn<TutorReply>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("error member") << TutorReply::ErrorMember << u"rate limited"_s;
        QTest::newRow("answer not a text") << TutorReply::NonStringAnswer << AskBox::noAnswer;
        QTest::newRow("JSON array") << TutorReply::JsonArray << AskBox::noAnswer;
        QTest::newRow("HTML 502 page") << TutorReply::BadGateway << AskBox::unreachable;
    }
    void repliesShowTheirAnswerOrAFixedText()
    {
        QFETCH(TutorReply, reply);
        QFETCH(QString, shown);
        m_server->setTutorReply(reply);
        Fixture f(m_server->tutorUrl());
        QCOMPARE(f.ask(u"why?"_s), shown);
    }

    // Feeds replies straight to the parser, without a server. An empty answer is shown as empty,
    // while null counts as no answer even when an error text stands beside it.
    void answerOf_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("answer") << QByteArray("{\"answer\":\"Because \\u2026\"}") << u"Because \u2026"_s;
        QTest::newRow("null answer hides the error")
            << QByteArray("{\"answer\":null,\"error\":\"x\"}") << AskBox::noAnswer;
        QTest::newRow("empty answer") << QByteArray("{\"answer\":\"\"}") << QString();
        QTest::newRow("not JSON") << QByteArray("<html>") << AskBox::unreachable;
    }
    void answerOf()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        QCOMPARE(TutorAnswer::of(reply), shown);
    }

    void oneRequestAtATimeAndNothingForBlankMessages()
    {
        // The delay keeps the first request open while the second message is tried.
        m_server->setTutorReply(TutorReply::Slow, 300ms);
        Fixture f(m_server->tutorUrl());
        f.box().setText(u" \n\t"_s);
        QVERIFY(f.box().canSend()); // the button trims spaces and tabs only
        // Sending trims line breaks too, finds nothing left, and leaves the text in the box.
        f.box().send();
        QVERIFY(!f.box().busy());
        QCOMPARE(f.box().text(), u" \n\t"_s);

        f.box().setText(u"first"_s);
        f.box().send();
        f.box().setText(u"second"_s);
        f.box().send(); // busy: nothing
        QVERIFY(!f.box().canSend());
        QTRY_VERIFY(!f.box().busy());
        QCOMPARE(f.box().turns().size(), 1);
        // The refused message stays in the box, ready to be sent once the first is answered.
        QCOMPARE(f.box().text(), u"second"_s);
    }

    // A failed connection shows the same fixed text as a reply that is not JSON.
    void unreachableRelay()
    {
        Fixture down(RepositoryServer::closedOrigin());
        QCOMPARE(down.ask(u"hello"_s), AskBox::unreachable);
    }

    // A setting that is no http(s) address sends nothing and says what is wrong with it.
    void tutorSettings_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("shown"); // empty: configured
        const QString notHttp = u"The tutor setting QUILLET_TUTOR_HOST is not an http or https address: "_s;
        QTest::newRow("empty")
            << u" "_s << QString()
            << u"No tutor is set up for this app: QUILLET_TUTOR_HOST names the tutor relay."_s;
        QTest::newRow("no scheme") << u"relay.example.org"_s << QString() << notHttp + u"relay.example.org"_s;
        QTest::newRow("ftp") << u"ftp://relay.example.org"_s << QString()
                             << notHttp + u"ftp://relay.example.org"_s;
        QTest::newRow("http") << u"http://relay.example.org/"_s << u"http://relay.example.org/explain"_s
                              << QString();
        QTest::newRow("https") << u"https://relay.example.org/api"_s
                               << u"https://relay.example.org/api/explain"_s << QString();
    }
    void tutorSettings()
    {
        QFETCH(QString, host);
        QFETCH(QString, endpoint);
        QFETCH(QString, shown);
        // Braces, because with parentheses this line would declare a function.
        Fixture f{QUrl(host)};
        QCOMPARE(f.box().configured(), shown.isEmpty());
        if (!shown.isEmpty()) {
            QCOMPARE(f.box().unconfiguredText(), shown);
            // Sent by hand and not through ask(), which would look for a last turn where none may
            // exist.
            f.box().setText(u"hello"_s);
            f.box().send();
            QVERIFY(!f.box().busy());
            QVERIFY(f.box().turns().isEmpty());
        } else {
            QCOMPARE(AskBox::endpointFor(host).toString(), endpoint);
        }
    }

    // With automatic moving on switched on, the end of a spoken tutor answer must still leave the
    // run on its first card.
    void spokenAnswerDoesNotMoveOn()
    {
        Fixture f(m_server->tutorUrl());
        QVERIFY(f.preferences.set(QuizRun::autoNextKey, true));
        // The fixture switched speech off; it has to be on before the answer arrives for it to be
        // spoken.
        f.speaker.setEnabled(true);
        f.box().openBox();
        const QString answer = f.ask(u"why?"_s);
        QCOMPARE(f.synthesiser->lines.constLast(), CardSpeaker::spoken(answer));
        f.synthesiser->finishCurrent();
        // Lets queued events run first, so that a late move to the next card would be seen.
        QCoreApplication::processEvents();
        QCOMPARE(f.run.index(), 0);
    }

private:
    // Declared before the server, so the folder is still there when the server is destroyed.
    QTemporaryDir m_folder;
    std::unique_ptr<RepositoryServer> m_server;
};

QTEST_GUILESS_MAIN(TestAskBox)
#include "tst_askbox.moc"
