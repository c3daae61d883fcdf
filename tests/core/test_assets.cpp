// Pictures the application ships in more than one size: the small ones are the large one scaled ahead,
// so a changed logo shows the same everywhere.
#include <QImage>
#include <QTest>

namespace {

// Largest difference of any channel between two images of one size.
int largestChannelDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = lineA[x], pb = lineB[x];
            largest = std::max({largest, std::abs(qRed(pa) - qRed(pb)), std::abs(qGreen(pa) - qGreen(pb)),
                                std::abs(qBlue(pa) - qBlue(pb)), std::abs(qAlpha(pa) - qAlpha(pb))});
        }
    }
    return largest;
}

}  // namespace

class TestAssets : public QObject {
    Q_OBJECT

private slots:
    // The views draw the logo at 48 px and less; decoding the 310 px original for them cost the home
    // page's first frame several milliseconds. After a change of the original, write the small one
    // again with QImage::scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation).
    void smallLogoIsTheOriginalScaled()
    {
        const QImage original(QStringLiteral(":/assets/icons/ms-icon-310x310.png"));
        const QImage small(QStringLiteral(":/assets/icons/ms-icon-96x96.png"));
        QVERIFY(!original.isNull());
        QVERIFY(!small.isNull());
        QCOMPARE(small.size(), QSize(96, 96));
        const QImage expected = original.scaled(small.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(largestChannelDifference(expected, small.convertToFormat(QImage::Format_ARGB32)) <= 2,
                 "ms-icon-96x96.png is not ms-icon-310x310.png scaled: write it again");
    }
};

QTEST_GUILESS_MAIN(TestAssets)
#include "test_assets.moc"
