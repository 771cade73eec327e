#pragma once

#include <QObject>

namespace karolix::test {

// The VIN cells: the key chain's net effects, the automatic search, arrows, clicks and F1.
class VinEntryTest : public QObject
{
    Q_OBJECT
private slots:
    void netEffect_data();
    void netEffect();
    void arrows_data();
    void arrows();
    void clickSelectsWholeCell();
    void pasteIsTypedThroughTheChain_data();
    void pasteIsTypedThroughTheChain();
    void deleteAfterCell17SearchesAgain();
    void keysThatTypeNothing_data();
    void keysThatTypeNothing();
    void characterAfterHomeOrEnd_data();
    void characterAfterHomeOrEnd();
    void f1SearchesOnceWhileTheFocusIsAway();
    void storedVinLoadsQuietly();
    void f1WithPanelHiddenDoesNothing();
    void f1InCellSearches();
};

} // namespace karolix::test
