#include "SoftShadow.h"

#include <QPainter>
#include <QTest>

// The shadow as the card draws it: blurred in place, so every pixel must come from its own place
// in the shape whatever the image's row padding.
namespace {

QImage painted(QSize size)
{
    SoftShadow shadow;
    shadow.setSize(size);
    shadow.setRadius(12);
    shadow.setCornerRadius(6);
    shadow.setColor(QColor(0, 0, 0, 200));
    QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    shadow.paint(&painter);
    return drawn;
}

} // namespace

class TestSoftShadow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blurIsSymmetricAndSolidInside_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("rows padded") << QSize(101, 61);
        QTest::newRow("rows aligned") << QSize(120, 80);
        QTest::newRow("tall") << QSize(61, 250);
        QTest::newRow("large, stretched from a patch") << QSize(760, 520);
    }
    void blurIsSymmetricAndSolidInside()
    {
        QFETCH(QSize, size);
        const QImage drawn = painted(size);
        const auto alpha = [&](int x, int y) { return qAlpha(drawn.pixel(x, y)); };
        const int w = size.width(), h = size.height();
        QCOMPARE(alpha(w / 2, h / 2), 200);
        QCOMPARE(alpha(0, 0), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                QVERIFY2(std::abs(alpha(x, y) - alpha(w - 1 - x, y)) <= 1,
                         qPrintable(u"%1,%2"_qs.arg(x).arg(y)));
                QVERIFY2(std::abs(alpha(x, y) - alpha(x, h - 1 - y)) <= 1,
                         qPrintable(u"%1,%2"_qs.arg(x).arg(y)));
            }
        for (int x = 1; x <= w / 2; ++x)
            QVERIFY(alpha(x, h / 2) >= alpha(x - 1, h / 2));
    }

    // A large shadow is stretched from a small blurred patch; its corners and edges must be the
    // ones a whole blur at that size gives, which a shadow just small enough to be blurred whole
    // shows (its corners and middle rows are past the blur's reach from the far sides).
    void stretchedShadowMatchesAWholeBlur()
    {
        const int patch = 2 * (2 * 12 + 6 + 1) + 1;
        const QImage whole = painted(QSize(patch, patch));
        const QImage large = painted(QSize(700, 400));
        const int half = patch / 2;
        for (int y = 0; y < patch; ++y)
            for (int x = 0; x < patch; ++x) {
                const int lx = x < half ? x : x > half ? 700 - patch + x : 350;
                const int ly = y < half ? y : y > half ? 400 - patch + y : 200;
                QVERIFY2(std::abs(qAlpha(whole.pixel(x, y)) - qAlpha(large.pixel(lx, ly))) <= 1,
                         qPrintable(u"%1,%2"_qs.arg(x).arg(y)));
            }
    }
};

QTEST_MAIN(TestSoftShadow)
#include "tst_softshadow.moc"
