#include "controls/qtprogramstarter.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>

std::optional<ProgramStarter::ProcessId>
QtProgramStarter::Start(const std::string& path, const std::vector<std::string>& arguments) {
    QStringList args;
    for (const std::string& a : arguments)
        args << QString::fromStdString(a);
    const QString program = QString::fromStdString(path);
    qint64 pid = 0;
    if (!QProcess::startDetached(program, args, QFileInfo(program).absolutePath(), &pid))
        return std::nullopt;
    return pid;
}

ProgramStarter::Status QtProgramStarter::Query(ProcessId process, std::string& errorText) {
    // A detached program is no child of ours: it is reaped elsewhere (or, where nobody reaps,
    // stays a zombie), so a process that no longer exists, is a zombie or now belongs to
    // another user has ended.
    if (process <= 0)
        return Status::Ended;
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    if (stat && std::getline(stat, line)) {
        const std::size_t name = line.rfind(')');
        if (name != std::string::npos && name + 2 < line.size()) {
            const char state = line[name + 2];
            return state == 'Z' || state == 'X' ? Status::Ended : Status::Running;
        }
    }
    if (::kill(static_cast<pid_t>(process), 0) == 0)
        return Status::Running;
    if (errno == ESRCH || errno == EPERM)
        return Status::Ended;
    errorText = std::strerror(errno);
    return Status::Unknown;
}
