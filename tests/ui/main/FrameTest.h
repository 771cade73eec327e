#pragma once

#include <QObject>

namespace karolix::test {

// Start-up behind the splash, the language switch, the about box and the end of a run, in-process.
class FrameTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void startUpOrderAndSplash();
    void startWithoutTables();
    void startAndEndMarks();
    void missingHeaderKeepsLanguage();
    void applyLanguage_data();
    void applyLanguage();
    void titleBarButtons_data();
    void titleBarButtons();
    void layout_data();
    void layout();
    void focusBackAfterAboutBox();
    void encryptedTablesAskOnce_data();
    void encryptedTablesAskOnce();
};

} // namespace karolix::test
