#include "base/programsignals.h"

#include "base/atomicfile.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

const char* programName = "torquill";

void writeText(const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

const char* signalName(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "SIGHUP";
    }
}

// Async-signal-safe only: unlink, write, sigaction, raise.
void onStopSignal(int signal) {
    const int removed = RemoveUnfinishedFiles();
    writeText(programName);
    writeText(": stopped by ");
    writeText(signalName(signal));
    writeText(removed > 0 ? "; its unfinished output was removed\n" : "\n");
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    ::sigaction(signal, &defaults, nullptr);
    ::raise(signal); // delivered when the handler returns
}

} // namespace

namespace ProgramSignals {

void install(const char* program) {
    programName = program;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stop.sa_mask, signal);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        // A signal ignored by whoever started the program (nohup, a background job) stays so.
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &stop, nullptr);
    }
}

} // namespace ProgramSignals
