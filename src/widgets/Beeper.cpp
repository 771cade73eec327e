#include "widgets/Beeper.h"

#include <QApplication>

namespace karolix {

namespace {
int g_count = 0;
bool g_silent = false;
} // namespace

void Beeper::beep()
{
    ++g_count;
    if (!g_silent)
        QApplication::beep();
}

int Beeper::count()
{
    return g_count;
}

void Beeper::resetCount()
{
    g_count = 0;
}

void Beeper::setSilent(bool silent)
{
    g_silent = silent;
}

} // namespace karolix
