#pragma once

#include <QObject>

namespace karolix::test {

// Where the picture viewer puts a picture: own size centred or from the corner, or stretched by the 4:3 rule.
class ViewerGeometryTest : public QObject
{
    Q_OBJECT
private slots:
    void pictureRect_data();
    void pictureRect();
};

} // namespace karolix::test
