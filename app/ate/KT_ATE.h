#pragma once
// The automated test engine: loads an XML test script, runs one command per idle pass and
// keeps the script's variables, loops and waits. Batch-mode state and the time-stamped log
// are support/TestLog.h's (the message boxes below the application read them); the engine
// adds the script run on top of them in the same name scope.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/KTE_Core.h"
#include "platform/types.h"
#include "support/TestLog.h"

class CBrevantoDoc;
class ExportHost;
class XMLTag;

// What the engine needs of the program around it: the open project, the document
// framework's open and close, the plain message box, one pass of the event loop and the
// close request of the main window. Tests give a small host of their own.
class AteHost {
public:
    virtual ~AteHost() = default;
    virtual CBrevantoDoc* GetDocument() = 0;
    // Opens a project through the document framework; null when it could not be opened.
    virtual CBrevantoDoc* OpenDocument(const std::wstring& path) = 0;
    // Closes every open document without asking to save it.
    virtual void CloseAllDocuments() = 0;
    // The plain message box, shown even in batch mode; returns IDOK, IDYES or IDNO.
    virtual int ShowPlainMessageBox(const std::wstring& text, UINT type) = 0;
    // Waits: while one lasts, a close request of the main window is held back; at its end a
    // held request is made again.
    virtual void BeginWait() = 0;
    virtual void EndWait() = 0;
    // Dispatches the events waiting now (no idle processing).
    virtual void DispatchPending() = 0;
    // What the documenter draws and reads through; null: the document command fails.
    virtual ExportHost* GetExportHost() { return nullptr; }
};

namespace KT_ATE {

// A script error: the offending tag's name (empty for none) and the message.
struct Error {
    std::wstring tag;
    std::wstring message;
};

// An open catdir or catfile loop.
class LoopData {
public:
    virtual ~LoopData() = default;
};

// The host the engine works through (null: none; every project command then fails).
void SetHost(AteHost* host);
AteHost* GetHost();

// Loads and starts a script; false when one is loaded already, the path is empty, or the
// script or its argument text cannot be read (reported in a plain box then).
bool Load(const std::wstring& path, const std::wstring& argumentText);
// One command; true while the script goes on.
bool Step();
// The command at the current position, moving the position on; false when the script had
// ended already. Script errors leave it as KT_ATE::Error.
bool RunProgram();
// Stops everything and frees the script.
void Shutdown();
[[noreturn]] void RaiseError(const XMLTag* tag, const std::wstring& message);
// The position after a tag: its next sibling, else its parent with returned set.
XMLTag* Advance(XMLTag* tag, bool& returned);

// The loaded script's root; null while none is loaded.
XMLTag* ScriptRoot();
// True while a script is loaded (IsRunning also answers true when batch mode was set alone).
bool IsScriptLoaded();
// True when the last script ended with a script error (the program's exit code says so).
bool EndedWithError();

// Outside operations (builds) started while a script runs.
void BeginOperation();
void EndOperation(bool ok);
// Sets the result of the operations to come (compile and download start from failure).
void SetOperationResult(bool ok);
std::uint32_t GetOperationCount();

// Dispatches events for ms milliseconds, holding back a close request.
void PumpMessages(unsigned ms);
// Dispatches events while operations are in progress, at most ms milliseconds; their result.
bool WaitForOperations(unsigned ms);

// The script's variables.
KTE_Core& GetEvaluator();

}  // namespace KT_ATE

// The evaluator of the script's expressions: run-time faults are logged as warnings.
class KT_ATE_Exe : public KTE_Core {
public:
    bool OnRuntimeError(std::int32_t code, std::uint32_t index, const KTE_VarRef& ref) override;
};

// A path with either separator: ".." steps taken out, "/" between the parts that are kept;
// an unmatched ".." at the front is dropped.
std::wstring NormalisePath(const std::wstring& path);
// Creates every folder of a file name (not the file itself); false when one cannot be made
// or the path passes through something that is not a folder.
bool CreatePathDirectories(const std::wstring& fileName);
