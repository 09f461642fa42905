/*
 * Tries the lock once, without waiting, in the constructor and remembers the result.
 */
#include "shell/instanceguard.h"

#include <QDir>
#include <QStandardPaths>

InstanceGuard::InstanceGuard(const QString& lockPath) : lock_(lockPath) {
    lock_.setStaleLockTime(0); // only a lock whose process has ended is stale
    // Other errors, such as a missing permission, do not count as another instance.
    anotherRuns_ = !lock_.tryLock(0) && lock_.error() == QLockFile::LockFailedError;
}

QString InstanceGuard::defaultLockPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/torquill.lock");
}
