#include "shell/powerevents.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

LogindPowerEvents::LogindPowerEvents(QObject* parent, const QDBusConnection& bus)
    : PowerEvents(parent), bus_(bus) {
    if (!bus_.isConnected())
        return;
    listening_ = bus_.connect(QString::fromLatin1(Service), QString::fromLatin1(Path),
                              QString::fromLatin1(Interface), QStringLiteral("PrepareForSleep"),
                              this, SLOT(onPrepareForSleep(bool)));
    if (listening_)
        takeDelayLock();
}

void LogindPowerEvents::takeDelayLock() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(Service), QString::fromLatin1(Path),
                                       QString::fromLatin1(Interface), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Torquill")
         << QStringLiteral("Closing the controller link") << QStringLiteral("delay");
    // Asynchronous: start-up does not wait for logind, and a bus without it only answers
    // with an error, which leaves the program without the lock.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        if (reply.isValid())
            delayLock_ = reply.value();
        w->deleteLater();
    });
}

void LogindPowerEvents::onPrepareForSleep(bool sleeping) {
    if (!sleeping) {
        takeDelayLock();
        return;
    }
    emit powerBroadcast(Suspend);
    delayLock_ = QDBusUnixFileDescriptor(); // closing it lets the machine go to sleep
}
