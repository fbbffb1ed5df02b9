#pragma once
// The programmer's shared state, held by its main form for the life of the process: the
// fields the engine, transports, HEX image and other forms read and write, and the status and
// progress services every long operation reports through. The window shows them through a
// QLPStatusSink; questions and messages go through a QLPHost (both installed by the forms).
#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "programmer/forms/DebugLog.h"

class ConfigScreenModel;

// What the main window shows of the state.
class QLPStatusSink {
public:
    virtual ~QLPStatusSink() = default;
    virtual void ShowStatus(const std::string& text) = 0;
    virtual void ShowProgress(int maximum, int position) = 0;
    virtual void SetControlsEnabled(bool enabled) = 0;
};

// Message boxes, questions and input boxes of the forms.
class QLPHost {
public:
    virtual ~QLPHost() = default;
    virtual void ShowMessage(const std::string& text) = 0;
    // A confirmation with Yes and No: true for Yes.
    virtual bool AskYesNo(const std::string& question) = 0;
    // An input box; nothing when it is cancelled.
    virtual std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                                const std::string& defaultText) = 0;
};

inline constexpr const char* kNoFileName = "<none>";
inline constexpr const char* kInternalFileName = "<internal>";
inline constexpr int kConfigRegisterCount = 18;
inline constexpr int kConfigOptionCount = 59;

class QLPState {
public:
    // programFolder: the folder of the programmer's files, with or without a final "/".
    explicit QLPState(std::string programFolder = {});

    // --- Shared fields ---
    std::string FileName = kNoFileName;
    bool FileSet = false;
    bool ConfigOnly = false;
    bool NoGui = false;
    int ConfigSlot = 0;
    std::string ChipName = "PIC16F84A";
    std::array<int, kConfigRegisterCount> ConfigWords;
    std::array<std::string, kConfigRegisterCount> ConfigWordNames;
    std::array<std::string, kConfigOptionCount> ConfigOptions;
    int ExitCode = 0;
    std::string HelpFile;
    bool Busy = false;
    bool bAskHexFileFormat = false;
    // Line index where the chip-script reader starts, from the script data file.
    int ScriptStartIdx = 0;
    // The expert configuration screen once it exists (the HEX image's map choice asks for it).
    ConfigScreenModel* ConfigScreen = nullptr;

    // --- Status and progress ---
    void SetStatus(const std::string& text);
    void WriteStdOut(const std::string& text);
    void StartProgress(int n);
    void StepProgress(int n);
    void EnableControls();
    void DisableControls();
    const std::string& GetFileName() const { return FileName; }

    const std::string& StatusText() const { return m_status; }
    int ProgressMax() const { return m_progressMax; }
    int ProgressPosition() const { return m_progressPos; }

    // --- Messages and questions (through the host; without one, messages go to the log
    // and questions are answered No, so an unattended run never blocks) ---
    void ShowMessage(const std::string& text);
    bool AskYesNo(const std::string& question);
    std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                        const std::string& defaultText = {});

    // --- Services ---
    const std::string& ProgramFolder() const { return m_folder; }
    // A file of the program folder.
    std::string ProgramFile(const std::string& name) const { return m_folder + name; }
    DebugLog& Log() { return m_log; }
    void AddDebugLine(const std::string& text, bool force = false) { m_log.AddDebugLine(text, force); }

    void SetSink(QLPStatusSink* sink) { m_sink = sink; }
    void SetHost(QLPHost* host) { m_host = host; }
    // Where WriteStdOut writes (the process's standard output unless a caller redirects it).
    void SetStdOut(std::FILE* out) { m_stdout = out; }

private:
    std::string m_folder;
    DebugLog m_log;
    QLPStatusSink* m_sink = nullptr;
    QLPHost* m_host = nullptr;
    std::FILE* m_stdout = stdout;
    std::string m_status;
    int m_progressMax = 0;
    int m_progressPos = 0;
};
