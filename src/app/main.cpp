// karolix [DIR]: the desktop program. DIR, when given, is the database directory and becomes the current
// directory before anything else runs; without it the current directory is used.

#include "ui/main/Frame.h"
#include "ui/main/SignalWatcher.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("karolix"));

    const QStringList args = QApplication::arguments();
    if (args.size() > 2) {
        std::fprintf(stderr, "usage: karolix [DIR]\n");
        return 2;
    }
    if (args.size() == 2 && !QDir::setCurrent(args[1])) {
        std::fprintf(stderr,
                     "karolix: cannot change into the database directory %s: it does not exist or is not "
                     "readable\n",
                     qPrintable(QDir::toNativeSeparators(args[1])));
        return 2;
    }

    karolix::SignalWatcher watcher;
    karolix::Frame frame;
    QObject::connect(&watcher, &karolix::SignalWatcher::signalled, &frame, &karolix::Frame::requestQuit);
    frame.start();
    return frame.run();
}
