#include "CardFaceLayout.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Media = CardFaceLayout::Media;
using Kind = CardFaceLayout::MediaKind;

Q_DECLARE_METATYPE(Media)

namespace {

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

    void textByLength()
    {
        QCOMPARE(CardFaceLayout::textStyle(QString(120, u'x')), CardFaceLayout::TextStyle::Large);
        QCOMPARE(CardFaceLayout::textStyle(QString(121, u'x')), CardFaceLayout::TextStyle::Medium);
        QCOMPARE(CardFaceLayout::textStyle(QString(320, u'x')), CardFaceLayout::TextStyle::Medium);
        QCOMPARE(CardFaceLayout::textStyle(QString(321, u'x')), CardFaceLayout::TextStyle::Small);
        QVERIFY(!CardFaceLayout::scrolls(QString(300, u'x')));
        QVERIFY(CardFaceLayout::scrolls(QString(301, u'x')));
        QCOMPARE(CardFaceLayout::pictureMaxHeight(QString(89, u'x')), 360);
        QCOMPARE(CardFaceLayout::pictureMaxHeight(QString(90, u'x')), 180);
        QVERIFY(CardFaceLayout::flushLeft(u"one\ntwo"_s));
        QVERIFY(!CardFaceLayout::flushLeft(u"one two"_s));
    }
};

QTEST_GUILESS_MAIN(TestCardFaceLayout)
#include "tst_cardfacelayout.moc"
