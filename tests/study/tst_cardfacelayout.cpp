/*
 * Checks the choices made for a card face: which medium a side shows, how large its text is, when
 * it scrolls, how tall a picture may be and when lines are set flush left. The two tests with a
 * _data slot run once for each row of that table. The numeric limits are tried on both sides, with
 * the last value that belongs to a class and the first that does not.
 */
#include "CardFaceLayout.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Media = CardFaceLayout::Media;
using Kind = CardFaceLayout::MediaKind;

Q_DECLARE_METATYPE(Media)

namespace {

// The texts are fixed, so rows differ only in their media; {} leaves a field unset.
Card cardWith(std::optional<QString> image, std::optional<QString> video, std::optional<QString> backImage)
{
    Card card;
    card.front = u"Q"_s;
    card.back = u"A"_s;
    card.image = std::move(image);
    card.video = std::move(video);
    card.backImage = std::move(backImage);
    return card;
}

} // namespace

class TestCardFaceLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void media_data()
    {
        QTest::addColumn<Card>("card");
        QTest::addColumn<bool>("flipped");
        QTest::addColumn<Media>("media");
        const QString picture = u"https://example.org/p.png"_s;
        const QString back = u"https://example.org/b.png"_s;
        const QString video = u"https://example.org/v.mp4"_s;
        QTest::newRow("video and picture: front")
            << cardWith(picture, video, {}) << false << Media{Kind::Video, video};
        QTest::newRow("video and picture: back")
            << cardWith(picture, video, {}) << true << Media{Kind::Picture, picture};
        QTest::newRow("back picture wins on the back")
            << cardWith(picture, video, back) << true << Media{Kind::Picture, back};
        // The video is set but its address is invalid, with a space in the host and a broken
        // percent escape, so the front falls back to the picture.
        QTest::newRow("video that does not parse: the picture")
            << cardWith(picture, u"http://exa mple.org/%zz"_s, {}) << false << Media{Kind::Picture, picture};
        QTest::newRow("text only") << cardWith({}, {}, {}) << false << Media{};
        QTest::newRow("back picture only: nothing on the front")
            << cardWith({}, {}, back) << false << Media{};
    }
    void media()
    {
        QFETCH(Card, card);
        QFETCH(bool, flipped);
        QFETCH(Media, media);
        QCOMPARE(CardFaceLayout::media(card, flipped), media);
    }

    // Limits count characters as read: each row's unit is one character however many code units
    // it takes.
    void textByLength_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::newRow("letter") << u"x"_s;
        QTest::newRow("emoji: a surrogate pair") << u"\U0001F600"_s;
        QTest::newRow("letter and combining accent") << u"e\u0301"_s;
        QTest::newRow("flag: two regional indicators") << u"\U0001F1EB\U0001F1F7"_s;
    }
    void textByLength()
    {
        QFETCH(QString, unit);
        // 120 emoji are 240 code units and 120 flags are 480, yet both must be Large: a count of
        // code units would give Medium and Small.
        const auto times = [&](int count) { return unit.repeated(count); };
        QCOMPARE(CardFaceLayout::textStyle(times(120)), CardFaceLayout::TextStyle::Large);
        QCOMPARE(CardFaceLayout::textStyle(times(121)), CardFaceLayout::TextStyle::Medium);
        QCOMPARE(CardFaceLayout::textStyle(times(320)), CardFaceLayout::TextStyle::Medium);
        QCOMPARE(CardFaceLayout::textStyle(times(321)), CardFaceLayout::TextStyle::Small);
        // Scrolling begins inside the Medium range, which runs on to 320, so the text style alone
        // does not tell whether a text scrolls.
        QVERIFY(!CardFaceLayout::scrolls(times(300)));
        QVERIFY(CardFaceLayout::scrolls(times(301)));
        // The picture's limit halves at the 90th character.
        QCOMPARE(CardFaceLayout::pictureMaxHeight(times(89)), 360);
        QCOMPARE(CardFaceLayout::pictureMaxHeight(times(90)), 180);
    }

    void flushLeft()
    {
        QVERIFY(CardFaceLayout::flushLeft(u"one\ntwo"_s));
        QVERIFY(!CardFaceLayout::flushLeft(u"one two"_s));
    }
};

QTEST_GUILESS_MAIN(TestCardFaceLayout)
#include "tst_cardfacelayout.moc"
