#pragma once
// The outside tools' process: started without a shell in its own process group, its standard
// output and error read through one non-blocking pipe, stopped with an interrupt to the group.
#include <memory>
#include <string>
#include <vector>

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

// Splits a command-line text into arguments by the Windows rules: blanks separate, double
// quotes group, 2n backslashes before a quote give n and the quote acts, 2n+1 give n and a
// literal quote, other backslashes are literal, and "" inside quotes gives one quote.
std::vector<std::wstring> SplitCommandLine(const std::wstring& text);
