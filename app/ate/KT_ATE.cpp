#include "app/ate/KT_ATE.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "engine/KTE_VarRef.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"
#include "support/XMLReader.h"
#include "support/XMLTag.h"

namespace KT_ATE {

namespace {

// At program exit the loops are freed with the engine; the open log file closes with the
// log's own state.
struct Engine {
    AteHost* host = nullptr;
    std::wstring scriptPath;
    XMLTagPtr root;
    XMLTag* current = nullptr;
    bool returned = false;
    std::uint32_t operations = 0;
    bool operationResult = true;
    bool endedWithError = false;
    bool stepping = false;
    std::vector<std::unique_ptr<LoopData>> loops;
};

Engine& State() {
    static Engine engine;
    return engine;
}

void ShowPlain(const std::wstring& text, UINT type = MB_OK) {
    if (AteHost* host = State().host) {
        host->ShowPlainMessageBox(text, type);
        return;
    }
    std::fprintf(stderr, "%s\n", plat::ToUtf8(text).c_str());
}

// Script commands are the elements; text between them is no command.
XMLTag* FirstElement(XMLTag* tag) {
    XMLTag* child = tag ? tag->firstChild : nullptr;
    while (child && child->name.empty()) child = child->nextSibling;
    return child;
}

using Clock = std::chrono::steady_clock;

unsigned ElapsedMs(Clock::time_point start) {
    return static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// One pass of a wait: the events waiting now, then a short rest so a wait does not spin.
void WaitPass() {
    if (AteHost* host = State().host) host->DispatchPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace

void SetHost(AteHost* host) {
    State().host = host;
}
AteHost* GetHost() {
    return State().host;
}

KTE_Core& GetEvaluator() {
    static KT_ATE_Exe evaluator;
    return evaluator;
}

XMLTag* Advance(XMLTag* tag, bool& returned) {
    XMLTag* next = tag->nextSibling;
    while (next && next->name.empty()) next = next->nextSibling;
    if (next) {
        returned = false;
        return next;
    }
    returned = true;
    return tag->parent;
}

void RaiseError(const XMLTag* tag, const std::wstring& message) {
    throw Error{tag ? tag->name : std::wstring(), message};
}

bool Load(const std::wstring& path, const std::wstring& argumentText) {
    Engine& e = State();
    if (e.root) return false;
    e.scriptPath = path;
    if (path.empty()) return false;
    XMLReader reader;
    XMLTagPtr root(reader.LoadFile(path));
    if (!root) {
        ShowPlain(L"Failed to load ATE commands:\r\n" + path);
        return false;
    }
    if (!argumentText.empty()) {
        XMLReader argumentReader;
        XMLTagPtr arguments(argumentReader.LoadText(L"<add>" + argumentText + L"</add>"));
        XMLTag* first = FirstElement(arguments.Get());
        if (!first) {
            ShowPlain(L"Failed to load ATE arguments:\r\n" + argumentText);
            return false;
        }
        if (XMLTag* firstCommand = FirstElement(root.Get()))
            first->InsertBefore(firstCommand);
        else
            delete first;  // a script without commands runs nothing, the argument neither
    }
    e.root = std::move(root);
    e.current = FirstElement(e.root.Get());
    e.returned = false;
    e.endedWithError = false;
    SetRunning(true);
    Log(L"Started ATE: " + path, L':');
    return true;
}

bool Step() {
    Engine& e = State();
    if (!e.root) return false;
    // One command at a time: a command that waits lets events run, and an idle pass among
    // them must not start the next command inside this one.
    if (e.stepping) return true;
    struct Stepping {
        bool& on;
        explicit Stepping(bool& flag) : on(flag) { on = true; }
        ~Stepping() { on = false; }
    } stepping(e.stepping);
    bool failed = false;
    Error error;
    try {
        if (!RunProgram()) Log(L"Kill ATE due to end of script", L':');
        if (e.current) return true;
    } catch (const Error& thrown) {
        failed = true;
        error = thrown;
    } catch (const std::exception& thrown) {
        // A fault of the program itself (a file or component error) ends the script the same way.
        failed = true;
        error = {e.current ? e.current->name : std::wstring(), plat::FromUtf8(thrown.what())};
    }
    if (failed) {
        Log(L"Program terminated: Error in " + error.tag + L": " + error.message, L':');
        e.endedWithError = true;
        Shutdown();
    }
    if (!GetUnwrittenLog().empty()) ShowPlain(L"Unwritten log messages:\r\n" + GetUnwrittenLog());
    Shutdown();
    return false;
}

void Shutdown() {
    Engine& e = State();
    GetEvaluator().Reset();
    CloseLogFile();
    e.loops.clear();
    e.current = nullptr;
    e.returned = false;
    e.root = nullptr;
    SetRunning(false);
}

bool IsScriptLoaded() {
    return static_cast<bool>(State().root);
}

bool EndedWithError() {
    return State().endedWithError;
}

void BeginOperation() {
    Engine& e = State();
    if (e.operations == 0) {
        e.operations = 1;
        e.operationResult = true;
    } else {
        ++e.operations;
    }
}

void EndOperation(bool ok) {
    Engine& e = State();
    if (e.operations == 0) return;
    --e.operations;
    e.operationResult = e.operationResult && ok;
}

void SetOperationResult(bool ok) {
    State().operationResult = ok;
}
std::uint32_t GetOperationCount() {
    return State().operations;
}

void PumpMessages(unsigned ms) {
    if (ms == 0) return;
    AteHost* host = State().host;
    if (host) host->BeginWait();
    const auto start = Clock::now();
    do WaitPass();
    while (ElapsedMs(start) < ms);
    if (host) host->EndWait();
}

bool WaitForOperations(unsigned ms) {
    Engine& e = State();
    if (ms == 0) return e.operationResult;
    AteHost* host = e.host;
    if (host) host->BeginWait();
    const auto start = Clock::now();
    while (e.operations > 0) {
        WaitPass();
        if (ElapsedMs(start) >= ms) break;
    }
    if (host) host->EndWait();
    // A build still going when the time is up has not succeeded.
    return e.operations == 0 && e.operationResult;
}

// Internal to the command walk (KT_ATE_Commands.cpp).
XMLTag*& CurrentTag() {
    return State().current;
}
bool& ReturnedFromBody() {
    return State().returned;
}
XMLTag* ScriptRoot() {
    return State().root.Get();
}
std::vector<std::unique_ptr<LoopData>>& Loops() {
    return State().loops;
}

}  // namespace KT_ATE

bool KT_ATE_Exe::OnRuntimeError(std::int32_t code, std::uint32_t index, const KTE_VarRef& ref) {
    const std::wstring name = ref.var ? ref.var->GetName() : L"[null]";
    KT_ATE::Log(plat::Format(L"Warning: Runtime error 0x%x, cell source: ", static_cast<unsigned>(code)) + name, L':');
    return true;
}
