#pragma once
// The test engine run headless: a host that records its boxes and keeps one project
// document, and a runner that takes a script text to its end with a bounded number of steps.
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ate/KT_ATE.h"
#include "common/TestSupport.h"
#include "components/host/CPanelHost.h"
#include "document/HeadlessDocumentFrame.h"

namespace atetest {

// Answers the project options with a chip, as a user would pick one.
class ChipFrame : public HeadlessDocumentFrame {
public:
    bool RunProjectOptions(CBrevantoDoc&, ProjectOptionsData& data) override {
        data.chipName = chip;
        return true;
    }
    std::wstring chip = L"ATMEGA328P";
};

class ScriptHost : public AteHost {
public:
    ScriptHost();
    ~ScriptHost() override;
    CBrevantoDoc* GetDocument() override { return doc.get(); }
    CBrevantoDoc* OpenDocument(const std::wstring& path) override;
    void CloseAllDocuments() override;
    int ShowPlainMessageBox(const std::wstring& text, UINT type) override;
    void BeginWait() override { ++waits; }
    void EndWait() override { --waits; }
    void DispatchPending() override {
        ++passes;
        if (onPass) onPass();
    }

    std::unique_ptr<CBrevantoDoc> doc;
    ChipFrame frame;
    CPanelHost panel;
    std::vector<std::wstring> boxes;
    std::deque<int> answers;  // for yes/no boxes; Yes when empty
    int waits = 0, passes = 0;
    std::function<void()> onPass;
};

struct RunResult {
    bool loaded = false;
    bool ended = false;               // the script came to its end within the steps
    bool failed = false;              // it ended with a script error
    std::vector<std::wstring> lines;  // log lines without their time stamp: "level text"
};

// Writes the script into the folder and runs it (argument: the atearg text). The log is read
// from the unwritten text shown at the end, or from the log file the script opened.
RunResult RunScript(const std::filesystem::path& folder, const std::string& script, ScriptHost& host,
                    const std::wstring& argument = {}, int maxSteps = 10000);
// The lines of a log text, each without its time stamp.
std::vector<std::wstring> LogLines(const std::wstring& text);
// True when a line equals text.
bool HasLine(const RunResult& r, const std::wstring& line);
// The log lines as one text, for failure messages.
std::string Dump(const RunResult& r);
// The print output lines, in order.
std::vector<std::wstring> Printed(const RunResult& r);
// Writes a new project with the chip to path; with lines, Main holds a calculation of them.
void WriteProject(const std::filesystem::path& path, const std::wstring& chip,
                  const std::vector<std::wstring>& calculation = {});

}  // namespace atetest
