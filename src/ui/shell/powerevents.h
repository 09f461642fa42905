#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

// Tells the main window when the machine is about to sleep, so that the controller link is
// closed first; after the wake-up the reconnection finds the controller again.
class PowerEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The power broadcast's event number for "the system is suspending".
    static constexpr int Suspend = 4;

signals:
    // `event`: the power broadcast's event number (Suspend).
    void powerBroadcast(int event);
};

// Power events from systemd-logind: its PrepareForSleep signal on the system bus. While the
// program runs it holds a delay inhibitor lock, so that the link is closed before the machine
// sleeps; the lock is taken again after the wake-up. Without the bus or without logind it
// simply reports nothing.
class LogindPowerEvents : public PowerEvents {
    Q_OBJECT
public:
    static constexpr const char* Service = "org.freedesktop.login1";
    static constexpr const char* Path = "/org/freedesktop/login1";
    static constexpr const char* Interface = "org.freedesktop.login1.Manager";

    // Listens on `bus` (default: the system bus).
    explicit LogindPowerEvents(QObject* parent = nullptr,
                               const QDBusConnection& bus = QDBusConnection::systemBus());

    // Whether the signal could be subscribed to.
    bool listening() const { return listening_; }

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    void takeDelayLock();

    QDBusConnection bus_;
    QDBusUnixFileDescriptor delayLock_;
    bool listening_ = false;
};
