#pragma once

#include "controls/controlservices.h"

// Starts programs with QProcess::startDetached (no shell, an argument vector, not waited for;
// they keep running when the program ends) and asks the system whether they still run.
class QtProgramStarter : public ProgramStarter {
public:
    std::optional<ProcessId> Start(const std::string& path,
                                   const std::vector<std::string>& arguments) override;
    Status Query(ProcessId process, std::string& errorText) override;
};
