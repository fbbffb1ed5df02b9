#pragma once
// The compiler-messages window's logic: its line assembly, the search for the icon a tool's
// message points at, the chip-family fix-up of tool names, and the build itself (code errors,
// then compile, link and program steps through the outside tools, their output shown live).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/CodeBuffer.h"
#include "platform/types.h"

class BVCommand;
class BVPICDevice;
class BVProject;
class CommandRefList;
namespace plat {
class ToolProcess;
}

// Appends text to the list's lines: breaks before or after add CR LF there; the text is cut
// at line feeds (empty pieces dropped, carriage returns removed); the piece before the first
// line feed joins the last line, the others are new lines; a text ending in CR or LF starts a
// new empty line.
void AppendMessageText(std::vector<std::wstring>& lines, const std::wstring& text, bool breakBefore, bool breakAfter);

// The icon a tool's message points at: the text must name the C file (no folder; ASCII case
// ignored); numbers after the name that stand alone are looked up as generated lines.
BVCommand* FindCommandInText(const std::wstring& cFileName, const std::wstring& text,
                             const std::function<BVCommand*(int line)>& iconAtLine);

// Every occurrence of the pattern ("boostc.pic16") converted to the chip's family: "16" ->
// "18" for an 18-family chip, "18" -> "16" for a 16-family chip; case of the text kept.
std::wstring FixChipFamilyName(const std::wstring& text, const std::wstring& chipName, const std::wstring& pattern);

// What the build needs of the project; the project document implements it.
class CompilerBuildHost {
public:
    virtual ~CompilerBuildHost() = default;
    // The generated file's header in its plain form.
    virtual std::wstring GetHeaderText() = 0;
    // The C file's path.
    virtual std::wstring GetCFilePath() = 0;
    // One argument of a tool's switches with its placeholders expanded (%f, %d, %t...).
    virtual std::wstring ExpandToolSwitches(const std::wstring& argument, bool configuration) = 0;
    virtual std::wstring GetDocumentFolder() = 0;
    // Time slots: 1 modified, 3 compiled, 4 linked. Compare: <0, 0, >0.
    virtual int CompareTimeStamps(int first, int second) = 0;
    virtual void StampTime(int slot) = 0;
    // The error list (list 0) and the project its references resolve in.
    virtual CommandRefList* GetErrorList() = 0;
    virtual BVProject* GetProject() = 0;
    // The explorer shows the error list; the explorer panes are rebuilt.
    virtual void ShowErrorList() {}
    virtual void InvalidateExplorer() {}
    virtual void GoToCommand(BVCommand* icon) {}
};

// What the build needs of its window.
class CompilerBuildView {
public:
    virtual ~CompilerBuildView() = default;
    virtual void AddText(const std::wstring& text, bool breakBefore, bool breakAfter) = 0;
    virtual void SetColumnTitle(UINT textNumber) = 0;
    // Lets the window handle its waiting events (Cancel) while a tool runs.
    virtual void PumpMessages() = 0;
    virtual bool IsShiftDown() = 0;
    virtual void EnableButtons(bool ok, bool cancel) = 0;
};

struct ToolSettings {
    std::wstring path, switches;
};

class CompilerBuild {
public:
    explicit CompilerBuild(CompilerBuildView& view, CompilerBuildHost* host = nullptr) : m_view(view), m_host(host) {}
    void SetHost(CompilerBuildHost* host) { m_host = host; }
    CompilerBuildHost* GetHost() const { return m_host; }

    bool compileStep = true, linkStep = true, programStep = true;
    bool configuration = false;
    CodeBuffer code;
    void SetDevice(const BVPICDevice* chip) { m_chip = chip; }
    void SetProgramFolder(const std::wstring& folder) { m_programFolder = folder; }
    // Tool processes (tests hand in their own); the POSIX one by default.
    void SetProcessFactory(std::function<std::unique_ptr<plat::ToolProcess>()> factory) {
        m_factory = std::move(factory);
    }
    // Milliseconds of silence before the first progress dot (3000), then between dots (250).
    void SetSilenceLimits(int first, int next) { m_firstSilence = first, m_nextSilence = next; }
    // Milliseconds a tool may run before it is stopped and its step fails (0: no limit).
    void SetToolTimeout(int ms) { m_toolTimeout = ms; }
    // The millisecond clock of the silence and time-out checks (the system's by default).
    void SetTickSource(std::function<std::uint32_t()> source) { m_ticks = std::move(source); }

    // The whole build; the callback's overall result (false without a host).
    bool Run();
    void RequestAbort() { m_abort = true; }
    bool IsBusy() const { return m_busy; }
    bool IsAborted() const { return m_abort; }
    bool GetProgrammingResult() const { return m_programmed; }
    const std::wstring& GetCollectedErrors() const { return m_collected; }

    // One tool run; success when it ran and exited with 0.
    // args are the expanded switches, one argument each.
    bool RunTool(const std::wstring& path, const std::vector<std::wstring>& args, const std::wstring& folder,
                 UINT cannotStartText, UINT failedText);
    bool ReportCodeErrors();
    BVCommand* FindCommandInText(const std::wstring& text);

    // The tool settings of a step from the profile section "Compiler".
    static ToolSettings CompilerSettings();
    static ToolSettings LinkerSettings();
    static ToolSettings ProgrammerSettings();

private:
    bool RunStep(const ToolSettings& tool, bool configurationFlag, UINT intro, UINT cannotStart, UINT failed);
    std::wstring CFileName();
    std::wstring ResolveToolPath(const std::wstring& path) const;

    CompilerBuildView& m_view;
    CompilerBuildHost* m_host;
    const BVPICDevice* m_chip = nullptr;
    std::wstring m_programFolder;
    std::uint32_t Now() const;

    std::function<std::unique_ptr<plat::ToolProcess>()> m_factory;
    std::function<std::uint32_t()> m_ticks;
    int m_firstSilence = 3000, m_nextSilence = 250;
    int m_toolTimeout = 300000;
    bool m_abort = false, m_busy = false, m_programmed = false;
    std::wstring m_collected;
};
