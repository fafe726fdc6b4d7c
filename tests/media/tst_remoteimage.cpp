/*
 * Loads RemoteImage elements from a local server and checks both what is visible and what the
 * RemoteImageModel inside reports. For each test init() starts a fresh scene, create() puts an
 * element with a source into it, and shown() reduces the element's three named parts to one Shown
 * value. Most tests wait for the model to finish and then compare; others hold the server's
 * replies back, so that they can change the source or hide the element while a request is under
 * way.
 */
#include "AnimatedImageView.h"
#include "MediaScene.h"
#include "RemoteImageModel.h"

#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Links the statically built QML modules into the test, so that the import in create() can be
// resolved.
Q_IMPORT_QML_PLUGIN(Quillet_MediaPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_UiPlugin)

using namespace Qt::StringLiterals;
using Failure = RepositoryServer::Failure;

namespace {

// What the user sees, told from the visible parts and not from the model, so that the two can be
// checked against each other.
enum class Shown
{
    Loading,
    Loaded,
    Failed
};

} // namespace

// RemoteImage as the screens use it: loaded in a real window offscreen, fed by the local server,
// with the process's image client (its cache in the test-mode cache folder, emptied per run).
class TestRemoteImage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void states_data();
    void states();
    void keepsTheAspectRatioFitted_data();
    void keepsTheAspectRatioFitted();
    void sourceChangeShowsOnlyTheNewestAddress();
    void secondElementIsServedFromTheCache();
    void showingAgainLoadsAgain();

private:
    QQuickItem *create(const QString &source, QSizeF size = {400, 300});
    QString media(const QString &name) const { return m_scene.media(name).toString(); }
    static Shown shown(QQuickItem *image);
    static RemoteImageModel *model(QQuickItem *image) { return image->findChild<RemoteImageModel *>(); }

    MediaScene m_scene;
};

void TestRemoteImage::init()
{
    QVERIFY(m_scene.start({800, 600}));
}

void TestRemoteImage::cleanup()
{
    m_scene.stop();
}

QQuickItem *TestRemoteImage::create(const QString &source, QSizeF size)
{
    QQuickItem *image = m_scene.create("import Quillet.Media\nRemoteImage {}", {{u"source"_s, source}});
    // A failed creation is passed on as null, which the tests catch with QVERIFY.
    if (image)
        image->setSize(size);
    return image;
}

Shown TestRemoteImage::shown(QQuickItem *image)
{
    // A part that doesn't exist counts as hidden, so it makes no difference whether the element
    // creates its parts on demand or only hides them.
    const auto visible = [image](const char *name) {
        const auto *child = image->findChild<QQuickItem *>(QString::fromLatin1(name));
        return child && child->isVisible();
    };
    // Exactly one of the three is on screen at any time.
    const int count = visible("picture") + visible("failedNotice") + visible("progress");
    // Only a warning: the result below still goes by the order picture, notice, progress, and with
    // none of them visible it is Loading.
    if (count != 1)
        qWarning() << "visible parts:" << count;
    return visible("picture") ? Shown::Loaded : visible("failedNotice") ? Shown::Failed : Shown::Loading;
}

void TestRemoteImage::states_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<Shown>("expected");
    // The picture's own size in pixels, not the size it is drawn at. Failed rows leave it empty,
    // as states() returns before comparing it.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("animated");

    QTest::newRow("png") << u"picture.png"_s << Shown::Loaded << QSize(64, 48) << false;
    QTest::newRow("jpeg") << u"photo.jpg"_s << Shown::Loaded << QSize(120, 80) << false;
    QTest::newRow("animated gif") << u"animation.gif"_s << Shown::Loaded << QSize(60, 40) << true;
    QTest::newRow("webp") << u"sticker.webp"_s << Shown::Loaded << QSize(50, 50) << false;
    QTest::newRow("with tracking parameters")
        << u"picture.png?utm_source=card"_s << Shown::Loaded << QSize(64, 48) << false;
    QTest::newRow("404 with an HTML page") << u"missing.png"_s << Shown::Failed << QSize() << false;
    QTest::newRow("a page, not a picture") << u"page.html"_s << Shown::Failed << QSize() << false;
    QTest::newRow("blank") << u"  \n"_s << Shown::Failed << QSize() << false;
    QTest::newRow("unparsable") << u"https://exa mple.com/a.png"_s << Shown::Failed << QSize() << false;
}

void TestRemoteImage::states()
{
    QFETCH(QString, source);
    QFETCH(Shown, expected);
    QFETCH(QSize, size);
    QFETCH(bool, animated);

    // Plain file names get the server's address in front. Blank text and full addresses go in
    // unchanged, since a prefix would turn them into something else to load.
    const bool onServer = !source.trimmed().isEmpty() && !source.contains(u"://"_s);
    QQuickItem *image = create(onServer ? media(source) : source);
    QVERIFY(image);
    // Ends at once if loading is false, so it relies on a load having begun by the time create()
    // returns.
    QTRY_VERIFY(!model(image)->loading());
    QCOMPARE(shown(image), expected);
    QCOMPARE(image->property("failed").toBool(), expected == Shown::Failed);
    if (expected == Shown::Failed) {
        // shown() has just found the notice visible, so the lookup can't give null here. These are
        // QObject children, hence the text is read as a property.
        const QList<QObject *> labels = image->findChild<QQuickItem *>(u"failedNotice"_s)->children();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QObject *label) {
            return label->property("text").toString() == u"Image didn't load"_s;
        }));
        return;
    }
    QCOMPARE(model(image)->image()->size(), size);
    QCOMPARE(model(image)->image()->animated(), animated);
    if (animated) {
        auto *view = image->findChild<AnimatedImageView *>(u"picture"_s);
        // The first frame is 0, so a higher number proves that the animation runs and not merely
        // that the file was recognised as animated.
        QTRY_VERIFY(view->frame() > 0);
    }
}

void TestRemoteImage::keepsTheAspectRatioFitted_data()
{
    QTest::addColumn<QSizeF>("space");
    QTest::addColumn<QRectF>("shown");
    // photo.jpg is 120 × 80, 3:2.
    QTest::newRow("wide space, full height") << QSizeF(600, 200) << QRectF(150, 0, 300, 200);
    // At full width the height is 300 × 2 / 3 = 200, and the 200 left over are halved above and
    // below, which puts the top at 100.
    QTest::newRow("tall space, full width") << QSizeF(300, 400) << QRectF(0, 100, 300, 200);
    // Twice 120 × 80 fills the space with nothing left over, so a small picture is enlarged and
    // not just centred.
    QTest::newRow("scaled up exactly") << QSizeF(240, 160) << QRectF(0, 0, 240, 160);
}

void TestRemoteImage::keepsTheAspectRatioFitted()
{
    QFETCH(QSizeF, space);
    // Hides the member function shown() in this test; here it is the expected rectangle.
    QFETCH(QRectF, shown);
    QQuickItem *image = create(media(u"photo.jpg"_s), space);
    QVERIFY(image);
    QTRY_VERIFY(model(image)->image());
    const auto *view = image->findChild<QQuickItem *>(u"picture"_s);
    // The position is relative to the picture's parent item, so the rows count from that item's
    // corner.
    QCOMPARE(QRectF(view->position(), view->size()), shown);
}

// Both replies are held back equally, so the first address's reply would arrive before the
// second's: if it were not cancelled it would show first.
void TestRemoteImage::sourceChangeShowsOnlyTheNewestAddress()
{
    // Set before the element exists, so that the very first request is already held back.
    m_scene.server().setFailure(Failure::Slow, std::chrono::milliseconds(300));
    QQuickItem *image = create(media(u"photo.jpg"_s));
    QVERIFY(image);
    QList<QSize> shownSizes;
    const QObject watching; // ends the connection with this function
    connect(model(image), &RemoteImageModel::stateChanged, &watching, [&] {
        if (model(image)->image())
            shownSizes.append(model(image)->image()->size());
    });
    // The source may change only when the first request has reached the server; otherwise there
    // might be nothing to cancel and the test would prove little.
    QTRY_COMPARE(m_scene.server().requestCount(u"/media/photo.jpg"_s), 1);

    image->setProperty("source", media(u"picture.png"_s));
    // Checked without waiting: the change itself has to put the element into loading, which also
    // makes the wait below a real one.
    QCOMPARE(shown(image), Shown::Loading);
    QTRY_VERIFY(!model(image)->loading());
    QCOMPARE(shown(image), Shown::Loaded);
    // One entry means one state change with a picture. A late photo.jpg would add 120 × 80 to the
    // list.
    QCOMPARE(shownSizes, QList<QSize>{QSize(64, 48)});
}

void TestRemoteImage::secondElementIsServedFromTheCache()
{
    const QString source = media(u"sticker.webp?cache=no-store"_s);
    QQuickItem *first = create(source);
    QVERIFY(first);
    QTRY_VERIFY(model(first)->image());
    // Counted after the first load and compared with the count after the second, so the test
    // doesn't fix how many requests the first one takes.
    const int requests = m_scene.server().requestCount(u"/media/sticker.webp"_s);

    QQuickItem *second = create(source);
    QVERIFY(second);
    QTRY_VERIFY(model(second)->image());
    QCOMPARE(m_scene.server().requestCount(u"/media/sticker.webp"_s), requests);
}

// Leaving the screen cancels the run; showing the element again starts a new one.
void TestRemoteImage::showingAgainLoadsAgain()
{
    // 30 seconds are well beyond the default wait of the QTRY macros, so the first reply can't be
    // the one that brings the picture.
    m_scene.server().setFailure(Failure::Slow, std::chrono::seconds(30));
    QQuickItem *image = create(media(u"picture.png"_s));
    QVERIFY(image);
    QTRY_COMPARE(m_scene.server().requestCount(u"/media/picture.png"_s), 1);

    image->setVisible(false);
    // Lifted while the element is hidden, so that only the request made on showing it again is
    // answered without delay.
    m_scene.server().setFailure(Failure::None);
    image->setVisible(true);
    QCOMPARE(shown(image), Shown::Loading);
    QTRY_VERIFY(model(image)->image());
    // The second request shows that a new run was started and the first one not just picked up
    // again.
    QCOMPARE(m_scene.server().requestCount(u"/media/picture.png"_s), 2);
}

QTEST_MAIN(TestRemoteImage)
#include "tst_remoteimage.moc"
