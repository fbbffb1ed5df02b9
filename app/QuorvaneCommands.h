#pragma once
// The main program's command line: at most one project file, and for batch runs an automated
// test script ("-ate <script>") with argument text ("-atearg <text>").
#include <string>
#include <vector>

// The framework's command-line information: the file to open and what the shell should do.
class CCommandLineInfo {
public:
    enum ShellCommand { FileNew, FileOpen, FileNothing };

    virtual ~CCommandLineInfo() = default;
    // One parameter, with the leading "-" or "/" of a flag removed.
    virtual void ParseParam(const std::wstring& param, bool isFlag, bool isLast);

    std::wstring m_strFileName;
    ShellCommand m_nShellCommand = FileNew;
    // Flags the framework was given (it acts on none of them here).
    std::vector<std::wstring> m_flags;
};

class QuorvaneCommands : public CCommandLineInfo {
public:
    void ParseParam(const std::wstring& param, bool isFlag, bool isLast) override;

    std::wstring m_scriptName;
    std::wstring m_scriptArgument;
    int m_pending = 0;  // 1: the previous parameter was "ate", 2: it was "atearg"
};

// Hands every parameter (argv[1]...) to info.ParseParam. "-x" is a flag; so is "/x" when x
// holds no further "/" or "." and no such file exists (on Linux "/" also starts a path).
void ParseCommandLine(CCommandLineInfo& info, const std::vector<std::wstring>& params);
