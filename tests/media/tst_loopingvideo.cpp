/*
 * Drives a LoopingVideoView through its properties and watches the QMediaPlayer underneath it. For
 * each test init() starts a scene with its local server and cleanup() stops it, while create()
 * builds the view from two lines of QML with its url already set. Playback moves on with the event
 * loop, so the tests wait for a player state with the QTRY macros before they check what follows
 * from it, including how many requests the server counted.
 */
#include "LoopingVideoPlayer.h"
#include "MediaScene.h"

#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Links the statically built QML modules into the test, so that the import in create() can be
// resolved.
Q_IMPORT_QML_PLUGIN(Quillet_MediaPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_UiPlugin)

using namespace Qt::StringLiterals;

// LoopingVideoView in a real window offscreen, playing half-second videos from the local server
// through Qt Multimedia's GStreamer backend, fetched with the process's client (its cache in the
// test-mode cache folder; every test's server has its own port, so its own addresses).
class TestLoopingVideo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void loopsMutedWithoutEnding();
    void hiddenPausesAndShownResumes();
    void newAddressMakesANewLoop();
    void failedVideoLeavesTheViewEmpty();

private:
    QQuickItem *create(const QString &name);
    // Needs a view that has a LoopingVideoPlayer among its descendants, so the tests check the
    // view itself first.
    static const QMediaPlayer &player(QQuickItem *view)
    {
        return view->findChild<LoopingVideoPlayer *>()->player();
    }
    QUrl media(const QString &name) const { return m_scene.media(name); }

    MediaScene m_scene;
};

void TestLoopingVideo::init()
{
    QVERIFY(m_scene.start({320, 240}));
}

void TestLoopingVideo::cleanup()
{
    m_scene.stop();
}

QQuickItem *TestLoopingVideo::create(const QString &name)
{
    return m_scene.create("import Quillet.Media\nLoopingVideoView { width: 160; height: 120 }",
                          {{u"url"_s, media(name)}});
}

// The player wraps from the end to the start by itself: no EndOfMedia, no stop in between.
void TestLoopingVideo::loopsMutedWithoutEnding()
{
    QQuickItem *view = create(u"ball.webm"_s);
    QVERIFY(view);
    const QMediaPlayer &video = player(view);
    QVERIFY(view->findChild<LoopingVideoPlayer *>()->audioOutput().isMuted());

    qint64 last = 0;
    int wraps = 0;
    bool ended = false;
    bool stopped = false;
    // Declared after the variables the lambdas capture, so it is destroyed before them, also when
    // a failed check returns early.
    const QObject watching; // ends the connections below with this function
    // Within a pass the position only grows, so a smaller one than the last means the player has
    // gone back to the start.
    connect(&video, &QMediaPlayer::positionChanged, &watching, [&](qint64 position) {
        if (position < last)
            ++wraps;
        last = position;
    });
    connect(&video, &QMediaPlayer::mediaStatusChanged, &watching,
            [&](QMediaPlayer::MediaStatus status) { ended |= status == QMediaPlayer::EndOfMedia; });
    QTRY_COMPARE_WITH_TIMEOUT(video.playbackState(), QMediaPlayer::PlayingState, 10000);
    // Connected only once the video plays, so that the states on the way there don't count as a
    // stop.
    connect(&video, &QMediaPlayer::playbackStateChanged, &watching,
            [&](QMediaPlayer::PlaybackState state) { stopped |= state != QMediaPlayer::PlayingState; });

    QTRY_VERIFY_WITH_TIMEOUT(wraps >= 2, 15000);
    QVERIFY(!ended);
    QVERIFY(!stopped);
    QCOMPARE(video.error(), QMediaPlayer::NoError);
    QVERIFY(view->findChild<LoopingVideoPlayer *>()->audioOutput().isMuted());
}

void TestLoopingVideo::hiddenPausesAndShownResumes()
{
    QQuickItem *view = create(u"ball.webm"_s);
    QVERIFY(view);
    const QMediaPlayer &video = player(view);
    QTRY_COMPARE_WITH_TIMEOUT(video.playbackState(), QMediaPlayer::PlayingState, 10000);

    view->setVisible(false);
    // Checked without waiting: the pause has to happen within setVisible(). Resuming may take some
    // turns of the event loop.
    QCOMPARE(video.playbackState(), QMediaPlayer::PausedState);
    view->setVisible(true);
    QTRY_COMPARE(video.playbackState(), QMediaPlayer::PlayingState);
    QCOMPARE(video.source(), media(u"ball.webm"_s));
    // Still one request, so resuming went on with the video it had and didn't fetch it again.
    QCOMPARE(m_scene.server().requestCount(u"/media/ball.webm"_s), 1);
}

void TestLoopingVideo::newAddressMakesANewLoop()
{
    QQuickItem *view = create(u"ball.webm"_s);
    QVERIFY(view);
    const QMediaPlayer &video = player(view);
    QTRY_COMPARE_WITH_TIMEOUT(video.playbackState(), QMediaPlayer::PlayingState, 10000);

    view->setProperty("url", media(u"smpte.webm"_s));
    // video still refers to the player found before the change, so the view has to give its
    // existing player the new source, and the endless loop setting must hold for that too.
    QTRY_COMPARE(video.source(), media(u"smpte.webm"_s));
    QTRY_COMPARE_WITH_TIMEOUT(video.mediaStatus(), QMediaPlayer::BufferedMedia, 10000);
    QCOMPARE(video.playbackState(), QMediaPlayer::PlayingState);
    QCOMPARE(video.loops(), int(QMediaPlayer::Infinite));
    QCOMPARE(m_scene.server().requestCount(u"/media/smpte.webm"_s), 1);
}

void TestLoopingVideo::failedVideoLeavesTheViewEmpty()
{
    QQuickItem *view = create(u"missing.webm"_s);
    QVERIFY(view);
    // The wait ends with the request; from then on the player must have neither a source nor a
    // running state.
    QTRY_COMPARE(m_scene.server().requestCount(u"/media/missing.webm"_s), 1);
    QCOMPARE(player(view).playbackState(), QMediaPlayer::StoppedState);
    QVERIFY(player(view).source().isEmpty());
    // A failed video doesn't collapse the view: it keeps its place in the layout at full size.
    QVERIFY(view->isVisible());
    QCOMPARE(view->size(), QSizeF(160, 120));
}

QTEST_MAIN(TestLoopingVideo)
#include "tst_loopingvideo.moc"
