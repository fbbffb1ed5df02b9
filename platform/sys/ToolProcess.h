#pragma once
// Outside tools as processes: started without a shell from an argument vector, in a process
// group of their own, their standard output and error read through one non-blocking pipe,
// stopped with an interrupt to the group (the console's Ctrl+C), killed when that does not
// end them.
#include <memory>
#include <string>
#include <vector>

#include "platform/PlatformApi.h"

QV_PLATFORM_API_BEGIN

namespace plat {

class ToolProcess {
public:
    virtual ~ToolProcess() = default;
    // Starts argv[0] (a path) with the arguments in the working folder; false (with the
    // system's reason) when it cannot be started.
    virtual bool Start(const std::vector<std::wstring>& argv, const std::wstring& workingFolder,
                       std::wstring& error) = 0;
    // Up to max bytes that are waiting now; 0 when none wait (never blocks).
    virtual size_t Read(char* buffer, size_t max) = 0;
    virtual bool IsRunning() = 0;
    // The exit code once it has ended (128 + the signal when a signal ended it), else -1.
    virtual int GetExitCode() = 0;
    // Interrupts the process group; kills the group when the interrupt cannot be sent or
    // the process has not ended within graceMs.
    virtual void Interrupt(int graceMs = 1000) = 0;
};

// The POSIX implementation.
std::unique_ptr<ToolProcess> CreateToolProcess();

// Starts a program and does not wait for it (a viewer): no shell, its own session, its
// output where the program's goes. False (with the reason) when it could not be started.
bool StartDetachedProcess(const std::vector<std::wstring>& argv, const std::wstring& workingFolder,
                          std::wstring& error);

}  // namespace plat

QV_PLATFORM_API_END
