#pragma once

#include <QObject>

namespace karolix::test {

// Karo.ini as the main window reads it at creation and writes it at the end of the run.
class IniFileTest : public QObject
{
    Q_OBJECT
private slots:
    void readAndWriteBack_data();
    void readAndWriteBack();
    void failedWriteKeepsOldFile();
};

} // namespace karolix::test
