#pragma once
// The outside tools' process: started without a shell in its own process group, its standard
// output and error read through one non-blocking pipe, stopped with an interrupt to the group.
#include <memory>
#include <string>
#include <vector>

#include "support/ProgrammerHandshake.h"

class ToolProcess {
public:
    virtual ~ToolProcess() = default;
    // Starts argv[0] (a path) with the arguments in the working folder; false (with the
    // system's reason) when it cannot be started.
    virtual bool Start(const std::vector<std::wstring>& argv, const std::wstring& workingFolder, std::wstring& error) = 0;
    // Up to max bytes that are waiting now; 0 when none wait (never blocks).
    virtual size_t Read(char* buffer, size_t max) = 0;
    virtual bool IsRunning() = 0;
    // The exit code once it has ended (128 + the signal when a signal ended it).
    virtual int GetExitCode() = 0;
    // Interrupts the process group (the console's Ctrl+C); kills it when that cannot be sent.
    virtual void Interrupt() = 0;
};

// The POSIX implementation.
std::unique_ptr<ToolProcess> CreateToolProcess();

// Command lines split by the Windows rules: SplitCommandLine (support/ProgrammerHandshake.h).
