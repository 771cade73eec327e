#pragma once

#include "engine/Identify.h"

namespace karolix {

class Dataset;
class Frame;

// The search command of the main window (SpeedButton1Click) and the blinking of the warning fields
// (Timer2Timer). It applies one lookup of the engine to the tables and the windows: the result record in one
// post, the reference cursors where the walk stopped, the red marks, the beeps, the picture buttons, the journal
// entry of a failed or warned lookup, and then the description window or the failure message.
class SearchCommand
{
public:
    explicit SearchCommand(Frame& frame) : m_frame(frame) {}

    // An error in a step is reported with its own text and ends the command there; what was posted stays.
    void run();
    void blink();

    int warningBits() const { return m_warningBits; }

private:
    void writeResult(Dataset& result, const ResultRecord& record);
    void setPictureButtons();

    Frame& m_frame;
    int m_warningBits = 0;
};

} // namespace karolix
