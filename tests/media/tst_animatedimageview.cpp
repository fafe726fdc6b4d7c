/*
 * Checks that DecodedImage::decode tells pictures from other bytes, and that AnimatedImageView
 * restarts an animation only for a different image object. The first test goes through rows of
 * fixture bytes; the second follows the frame number of one view across three calls of setImage.
 */
#include "AnimatedImageView.h"
#include "DecodedImage.h"
#include "MediaScene.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAnimatedImageView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodes_data();
    void decodes();
    void sameImageKeepsTheAnimationRunning();
};

void TestAnimatedImageView::decodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size"); // empty: not a picture
    QTest::addColumn<bool>("animated");

    QTest::newRow("png") << mediaFixture(u"picture.png"_s) << QSize(64, 48) << false;
    QTest::newRow("jpeg") << mediaFixture(u"photo.jpg"_s) << QSize(120, 80) << false;
    QTest::newRow("gif, 3 frames") << mediaFixture(u"animation.gif"_s) << QSize(60, 40) << true;
    QTest::newRow("webp") << mediaFixture(u"sticker.webp"_s) << QSize(50, 50) << false;
    QTest::newRow("svg") << mediaFixture(u"drawing.svg"_s) << QSize(100, 50) << false;
    QTest::newRow("html page") << mediaFixture(u"page.html"_s) << QSize() << false;
    QTest::newRow("no bytes") << QByteArray() << QSize() << false;
    // The signature and header chunk of a PNG take 33 bytes, so these 40 still state a size but
    // hold no complete picture data.
    QTest::newRow("png cut short") << mediaFixture(u"picture.png"_s).left(40) << QSize() << false;
}

void TestAnimatedImageView::decodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(bool, animated);
    const std::unique_ptr<DecodedImage> image = DecodedImage::decode(bytes);
    // An empty expected size stands for a null result, which has nothing further to compare.
    QCOMPARE(bool(image), !size.isEmpty());
    if (image) {
        QCOMPARE(image->size(), size);
        QCOMPARE(image->animated(), animated);
    }
}

void TestAnimatedImageView::sameImageKeepsTheAnimationRunning()
{
    const std::unique_ptr<DecodedImage> gif = DecodedImage::decode(mediaFixture(u"animation.gif"_s));
    QVERIFY(gif);
    AnimatedImageView view;
    view.setImage(gif.get());
    // Frames count from 0, so 2 is the last of three; a restart would show as 0.
    QTRY_COMPARE(view.frame(), 2);

    QSignalSpy imageChanges(&view, &AnimatedImageView::imageChanged);
    view.setImage(gif.get());
    // The test runs no event loop since setImage, so the animation has had no chance to move on by
    // itself.
    QCOMPARE(view.frame(), 2);
    QCOMPARE(imageChanges.count(), 0);

    // Another object with the same bytes is another image: it starts from its first frame.
    const std::unique_ptr<DecodedImage> again = DecodedImage::decode(mediaFixture(u"animation.gif"_s));
    view.setImage(again.get());
    QCOMPARE(view.frame(), 0);
}

QTEST_MAIN(TestAnimatedImageView)
#include "tst_animatedimageview.moc"
