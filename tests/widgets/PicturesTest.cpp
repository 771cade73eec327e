#include "widgets/BlobPicture.h"
#include "widgets/PictureLayout.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace karolix {

namespace {

// A picture with something in it, so no decoder can take a blank shortcut.
QImage sample(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(40, 90, 160));
    painter.fillRect(QRect(QPoint(0, 0), size / 2), QColor(230, 200, 20));
    return image;
}

QByteArray encoded(QSize size, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!sample(size).save(&buffer, format))
        qFatal("cannot write a %s picture", format);
    return bytes;
}

} // namespace

class PicturesTest : public QObject
{
    Q_OBJECT

private slots:
    void layout_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("stretched");
        const QSize frame(251, 151); // usable area 247 x 147
        QTest::newRow("fits, centred") << QSize(246, 146) << frame << QRect(0, 0, 246, 146) << false;
        QTest::newRow("small, centred") << QSize(47, 47) << frame << QRect(100, 50, 47, 47) << false;
        QTest::newRow("width reaches the area") << QSize(247, 100) << frame << QRect(0, 25, 247, 100) << true;
        QTest::newRow("exactly the area") << QSize(247, 147) << frame << QRect(0, 0, 247, 147) << true;
        QTest::newRow("wide: 74.1 -> 74, top 38") << QSize(1000, 300) << frame << QRect(0, 38, 247, 74) << true;
        QTest::newRow("tall: 44.1 -> 44, left 103") << QSize(300, 1000) << frame << QRect(103, 0, 44, 147) << true;
        QTest::newRow("wide, 24 free: not centred") << QSize(247, 127) << frame << QRect(0, 0, 247, 127) << true;
        QTest::newRow("wide, 25 free: top 12") << QSize(247, 126) << frame << QRect(0, 12, 247, 126) << true;
        QTest::newRow("tall, 24 free: not centred") << QSize(227, 147) << frame << QRect(0, 0, 227, 147) << true;
        QTest::newRow("tall, 25 free: left 12") << QSize(226, 147) << frame << QRect(12, 0, 226, 147) << true;
        QTest::newRow("large photo, low frame") << QSize(4000, 3000) << QSize(251, 56) << QRect(91, 0, 69, 52) << true;
        QTest::newRow("no picture") << QSize(0, 0) << frame << QRect() << false;
    }

    void layout()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, frame);
        QFETCH(QRect, rect);
        QFETCH(bool, stretched);
        const ImageLayout layout = SizeImageToBox(picture, frame);
        QCOMPARE(layout.rect, rect);
        QCOMPARE(layout.stretched, stretched);
    }

    void kind_data()
    {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("decodes");
        const QByteArray bmp = encoded(QSize(20, 10), "BMP");
        QByteArray lowerBmp = bmp;
        lowerBmp[0] = 'b';
        lowerBmp[1] = 'm';
        QTest::newRow("BM: bitmap") << bmp << int(BlobKind::Bitmap) << true;
        QTest::newRow("bm: handed to JPEG") << lowerBmp << int(BlobKind::Jpeg) << false;
        QTest::newRow("JPEG start") << encoded(QSize(20, 10), "JPEG") << int(BlobKind::Jpeg) << true;
        QTest::newRow("PNG") << encoded(QSize(20, 10), "PNG") << int(BlobKind::Png) << true;
        // A format Qt could read by content is still handed to the JPEG decoder, which refuses it.
        QTest::newRow("PPM: handed to JPEG") << encoded(QSize(20, 10), "PPM") << int(BlobKind::Jpeg) << false;
        QTest::newRow("BM then JPEG") << QByteArray("BM") + encoded(QSize(20, 10), "JPEG") << int(BlobKind::Bitmap)
                                      << false;
    }

    void kind()
    {
        QFETCH(QByteArray, blob);
        QFETCH(int, kind);
        QFETCH(bool, decodes);
        QCOMPARE(int(blobKind(blob)), kind);
        const BlobPicture picture = LoadBlobPicture(blob);
        QCOMPARE(picture.hasPicture(), decodes);
        QCOMPARE(picture.error.isEmpty(), decodes);
        if (decodes) {
            QCOMPARE(picture.image.size(), QSize(20, 10));
            QCOMPARE(picture.naturalSize, QSize(20, 10));
        }
    }

    void decodesAtTheFrameSize_data()
    {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("JPEG shrunk") << encoded(QSize(1000, 300), "JPEG") << QSize(247, 74);
        QTest::newRow("bitmap shrunk") << encoded(QSize(300, 1000), "BMP") << QSize(44, 147);
        QTest::newRow("small JPEG as it is") << encoded(QSize(120, 80), "JPEG") << QSize(120, 80);
    }

    void decodesAtTheFrameSize()
    {
        QFETCH(QByteArray, blob);
        QFETCH(QSize, shown);
        const BlobPicture framed = LoadBlobPicture(blob, QSize(251, 151));
        QVERIFY(framed.error.isEmpty());
        QCOMPARE(framed.image.size(), shown);
        QCOMPARE(framed.layout.rect.size(), shown);
        QCOMPARE(LoadBlobPicture(blob).image.size(), framed.naturalSize);
    }
};

} // namespace karolix

QTEST_MAIN(karolix::PicturesTest)
#include "PicturesTest.moc"
