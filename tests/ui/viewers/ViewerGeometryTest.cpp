#include "ViewerGeometryTest.h"

#include "ui/viewers/ViewerGeometry.h"

#include <QTest>

namespace karolix::test {

void ViewerGeometryTest::pictureRect_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("stretch");
    QTest::addColumn<QRect>("expected");

    const QSize xga(1024, 768);
    const QSize wide(1920, 1080);
    const QSize portrait(768, 1024);

    // Own size: centred while it fits (odd spare pixels go right and down), else from the top-left corner.
    QTest::newRow("own size, centred") << QSize(400, 300) << xga << false << QRect(312, 234, 400, 300);
    QTest::newRow("own size, odd spare") << QSize(401, 301) << xga << false << QRect(311, 233, 401, 301);
    QTest::newRow("own size, exactly the screen") << xga << xga << false << QRect(0, 0, 1024, 768);
    QTest::newRow("own size, one pixel too wide") << QSize(1025, 300) << xga << false << QRect(0, 0, 1025, 300);
    QTest::newRow("own size, one pixel too tall") << QSize(300, 769) << xga << false << QRect(0, 0, 300, 769);
    QTest::newRow("own size, larger both ways") << QSize(3000, 2000) << xga << false << QRect(0, 0, 3000, 2000);

    // Stretched, no wider than 4:3: the height is the screen's less 4, the width follows truncated.
    QTest::newRow("4:3 fits the height, spare 6 stays left")
        << QSize(400, 300) << xga << true << QRect(0, 0, 1018, 764);
    QTest::newRow("large 4:3 shrinks the same") << QSize(2048, 1536) << xga << true << QRect(0, 0, 1018, 764);
    QTest::newRow("3:4 centred across") << QSize(300, 400) << xga << true << QRect(225, 0, 573, 764);
    QTest::newRow("spare exactly 25 centres") << QSize(999, 764) << xga << true << QRect(12, 0, 999, 764);
    QTest::newRow("spare 24 stays left") << QSize(1000, 764) << xga << true << QRect(0, 0, 1000, 764);
    QTest::newRow("width truncated, not rounded") << QSize(301, 400) << xga << true << QRect(225, 0, 574, 764);

    // Stretched, wider than 4:3: the width is the screen's less 4, the height follows truncated.
    QTest::newRow("16:9 fits the width, centred down") << QSize(1600, 900) << xga << true << QRect(0, 97, 1020, 573);
    QTest::newRow("just over 4:3") << QSize(401, 300) << xga << true << QRect(0, 0, 1020, 763);
    QTest::newRow("spare exactly 25 centres down") << QSize(1020, 743) << xga << true << QRect(0, 12, 1020, 743);
    QTest::newRow("spare 24 stays at the top") << QSize(1020, 744) << xga << true << QRect(0, 0, 1020, 744);

    // The 4:3 test ignores the screen's own shape: the picture may come out larger than the screen.
    QTest::newRow("8:5 on a 16:9 screen is taller than it")
        << QSize(1600, 1000) << wide << true << QRect(0, 0, 1916, 1197);
    QTest::newRow("4:3 on a portrait screen is wider than it")
        << QSize(400, 300) << portrait << true << QRect(0, 0, 1360, 1020);
    QTest::newRow("3:4 on a 16:9 screen") << QSize(300, 400) << wide << true << QRect(556, 0, 807, 1076);

    QTest::newRow("empty picture, own size") << QSize() << xga << false << QRect();
    QTest::newRow("empty picture, stretched") << QSize(0, 0) << xga << true << QRect();
}

void ViewerGeometryTest::pictureRect()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, screen);
    QFETCH(bool, stretch);
    QFETCH(QRect, expected);

    QCOMPARE(viewerPictureRect(picture, screen, stretch), expected);
}

} // namespace karolix::test
