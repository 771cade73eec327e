#include "FrameTest.h"
#include "ProgramRunTest.h"
#include "SearchTest.h"
#include "VinEntryTest.h"
#include "widgets/Beeper.h"
#include "widgets/Messages.h"

#include <QApplication>
#include <QMetaMethod>
#include <QTest>

namespace {

// Runs one test class with the command line; named test functions that the class does not have skip the class,
// so one function of one class can be run alone.
int run(QObject* test, int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        QByteArray name(argv[i]);
        if (name.startsWith('-'))
            return 0; // options: run everything
        name = name.split(':').first() + "()";
        if (test->metaObject()->indexOfSlot(name.constData()) < 0)
            return 0;
    }
    return QTest::qExec(test, argc, argv);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    karolix::Messages::setBoxesShown(false);
    karolix::Beeper::setSilent(true);

    int failed = 0;
    {
        karolix::test::FrameTest t;
        failed += run(&t, argc, argv);
    }
    {
        karolix::test::VinEntryTest t;
        failed += run(&t, argc, argv);
    }
    {
        karolix::test::SearchTest t;
        failed += run(&t, argc, argv);
    }
    {
        karolix::test::ProgramRunTest t;
        failed += run(&t, argc, argv);
    }
    return failed == 0 ? 0 : 1;
}
