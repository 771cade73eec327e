#pragma once

namespace karolix {

// The system's default beep. Every beep is counted, so a test can check how many a command sounded; a test also
// silences the speaker.
class Beeper
{
public:
    static void beep();
    static int count();
    static void resetCount();
    static void setSilent(bool silent);
};

} // namespace karolix
