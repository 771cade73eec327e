#pragma once

#include <QObject>

class QSocketNotifier;

namespace karolix {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the user-interface thread. The handler itself only writes
// the signal number into a socket pair; everything else happens when the event loop reads it.
class SignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit SignalWatcher(QObject* parent = nullptr);
    ~SignalWatcher() override;

signals:
    void signalled(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace karolix
