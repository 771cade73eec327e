#include "ViewerGeometryTest.h"

#include <QApplication>
#include <QTest>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    karolix::test::ViewerGeometryTest geometry;
    return QTest::qExec(&geometry, argc, argv);
}
