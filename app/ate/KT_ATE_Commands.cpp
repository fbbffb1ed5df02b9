// The script walk: one command per call of KT_ATE::RunProgram.
#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "app/ate/AteProcess.h"
#include "app/ate/KT_ATE.h"
#include "document/CBrevantoDoc.h"
#include "documenter/ExportData.h"
#include "engine/KTE_Exception.h"
#include "model/CNames.h"
#include "model/Calculation.h"
#include "model/CodeBuffer.h"
#include "model/PortVariable.h"
#include "platform/file/File.h"
#include "platform/text/Text.h"
#include "support/CDualFile.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/ProgrammerHandshake.h"
#include "support/TextUtilities.h"
#include "support/XMLReader.h"
#include "support/XMLTag.h"

namespace KT_ATE {

// The walk's state between two calls of RunProgram: the tag to run next, whether the walk comes
// back to it from the end of its body, and the open loops with the innermost last. These return
// references, so RunProgram and the loop commands change the state in place.
XMLTag*& CurrentTag();
bool& ReturnedFromBody();
std::vector<std::unique_ptr<LoopData>>& Loops();

namespace {

// A build may take minutes; one that is still going after this long has failed.
constexpr unsigned kBuildWaitMs = 10 * 60 * 1000;
// Shell asks at this interval whether its process still runs and dispatches events in between.
constexpr unsigned kShellPollMs = 50;

// The folder is listed in full before the first pass, so files the body creates or deletes do not
// change which names the loop visits. The condition is kept as text because it is evaluated anew
// after a pass.
class CatDirData : public LoopData {
public:
    std::vector<std::wstring> entries;  // accepted names, in order
    // With three entries this is 1 during the first pass and 3 during the last, and 3 is what ends
    // the loop.
    size_t nextEntry = 0;
    std::wstring directory, filter, variable, condition;
    bool directories = false;
};

// The stream stays open between passes and is read one line per pass; it closes when EndLoop frees
// this object.
class CatFileData : public LoopData {
public:
    std::wifstream file;
    std::wstring variable, condition;
};

// RunProgram lowers the tag name with this, so a tag written CatDir runs the catdir command.
std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// Tags without a name are not commands and are stepped over; null means that the tag has no body
// to run.
XMLTag* FirstCommand(XMLTag* tag) {
    XMLTag* child = tag->firstChild;
    while (child && child->name.empty()) child = child->nextSibling;
    return child;
}

// Where the walk goes after the command.
struct Walk {
    // Include deletes its tag and sets this to null, so it must not be used after that command.
    XMLTag* tag;
    bool returned;  // arrived from the end of the body
    // RunProgram presets this to the position after the tag, past its body. A command that leaves
    // it alone simply goes on there.
    XMLTag* next;
    bool nextReturned;

    // An else is skipped only when it is the next sibling. With nextReturned set, next is the
    // parent at the end of its body, and that parent may itself be an else that must be left in
    // the normal way.
    void SkipElse() {
        if (next && !nextReturned && next->NameIs(L"else")) next = Advance(next, nextReturned);
    }
    void EnterBody() {
        if (XMLTag* first = FirstCommand(tag)) {
            next = first;
            nextReturned = false;
        } else {
            // A command without a body has succeeded and is finished at once, so its else must be
            // passed over here; the walk will not come back to do it.
            SkipElse();
        }
    }
    // On failure nothing changes: next already stands on the following tag, and if that is an
    // else, it enters its own body when its turn comes.
    void Branch(bool ok) {
        if (ok) EnterBody();
    }
    // Commands with a body: true when the walk came back from it (the command is done).
    bool Closed() {
        // Coming back from the body means that the command had succeeded, so the else after it is
        // passed over and the command must not run a second time.
        if (!returned) return false;
        SkipElse();
        return true;
    }
};

std::wstring Attribute(const XMLTag* tag, const wchar_t* name) {
    return tag->GetAttribute(name, L"");
}

std::wstring Required(const XMLTag* tag, const wchar_t* name) {
    std::wstring value = Attribute(tag, name);
    // An attribute that is present but empty counts as missing too.
    if (value.empty()) RaiseError(tag, std::wstring(L"Missing argument: ") + name);
    return value;
}

// A non-zero result becomes a script error that starts with the label, such as "Condition failed:
// ". The type of the value is not checked here but by the getter the caller uses.
KTE_Var Evaluate(const XMLTag* tag, const std::wstring& text, const wchar_t* label) {
    KTE_Var value;
    std::wstring error;
    if (EvaluateConstExpression(text, L"@exp", GetEvaluator(), value, error) != 0)
        RaiseError(tag, std::wstring(label) + L" failed: " + error);
    return value;
}

bool Truth(const KTE_Var& value) {
    return value.GetUInt64() != 0;
}

// An expression attribute taken as text; a value that is not a string raises the engine's
// type error.
std::wstring EvaluateText(const XMLTag* tag, const wchar_t* name, const wchar_t* label) {
    return Evaluate(tag, Required(tag, name), label).GetString();
}

// An absent attribute gives an empty string without any evaluation; one that is present is still
// an expression and must yield a string.
std::wstring OptionalText(const XMLTag* tag, const wchar_t* name, const wchar_t* label) {
    const std::wstring text = Attribute(tag, name);
    return text.empty() ? std::wstring() : Evaluate(tag, text, label).GetString();
}

// The failure text brings its own colon and space, unlike the label handed to Evaluate.
void Assign(const XMLTag* tag, const std::wstring& statement, const wchar_t* failure) {
    KTE_Var result;
    std::wstring error;
    if (EvaluateConstExpression(statement, L"@set", GetEvaluator(), result, error) != 0)
        RaiseError(tag, failure + error);
}

// variable = "text", quotes and backslashes escaped so that a name or line stays text.
void AssignText(const XMLTag* tag, const std::wstring& variable, const std::wstring& text, const wchar_t* failure) {
    std::wstring literal = L"\"";
    for (wchar_t c : text) {
        // For the variable f and the text a\b the statement becomes f = "a\\b", which the
        // evaluator reads back as a\b.
        if (c == L'\\' || c == L'"') literal += L'\\';
        literal += c;
    }
    Assign(tag, variable + L" = " + literal + L"\"", failure);
}

// A failed evaluation does not stop the script: the error becomes the text that print or message
// shows.
std::wstring ValueText(const std::wstring& attribute) {
    KTE_Var value;
    std::wstring error;
    if (EvaluateConstExpression(attribute, L"@exp", GetEvaluator(), value, error) != 0)
        return L"Could not print: " + attribute + L": " + error;
    if (value.IsString()) return value.GetString();
    if (value.IsFloat()) return plat::Format(L"%f", static_cast<double>(value.GetFloat()));
    // Only the low 32 bits are shown, and as a signed number: 4294967295 prints as -1.
    if (value.IsInteger()) return plat::Format(L"%d", static_cast<int>(static_cast<std::uint32_t>(value.GetUInt64())));
    return L"Bad type for print: " + attribute;
}

// A file name of a script: either separator.
std::wstring ScriptPath(const std::wstring& name) {
    // Only the separators change; unlike NormalisePath, this keeps ".." steps.
    std::wstring path = name;
    std::replace(path.begin(), path.end(), L'\\', L'/');
    return path;
}

void MakeFolders(const XMLTag* tag, const std::wstring& name) {
    if (!CreatePathDirectories(name)) RaiseError(tag, L"Failed to create directory structure for: " + name);
}

// No host and no open project both give null, so the commands need a single test.
CBrevantoDoc* Document() {
    AteHost* host = GetHost();
    return host ? host->GetDocument() : nullptr;
}

// --- Commands -----------------------------------------------------------------------------------

void Declare(Walk& w, bool constant) {
    const std::wstring name = Required(w.tag, L"name");
    const std::wstring typeText = Required(w.tag, L"type");
    const std::wstring init = constant ? Required(w.tag, L"init") : Attribute(w.tag, L"init");
    const int type = ParseVarTypeName(typeText);
    // An unknown type name gives a negative type, and then no variable is created; both kinds of
    // failure end in the same script error.
    std::unique_ptr<KTE_Var> var = type >= 0 ? CreatePortVariable(KTE_TABLE_GLOBALS, name, type) : nullptr;
    if (!var) RaiseError(w.tag, L"Failed to create variable '" + name + L"'");
    KTE_VarTable& globals = GetEvaluator().GetGlobals();
    // The id joins the table's mark with the index the variable is about to take, so it has to be
    // worked out before Append makes the table longer.
    var->SetId(static_cast<std::int32_t>(globals.GetSize() | KTE_TABLE_GLOBALS));
    var->SetFlags(0, KTE_FLAG_CONSTANT);
    // The table owns the variable from here on and var is empty; the flags are set through the
    // returned pointer.
    KTE_Var* added = globals.At(globals.Append(std::move(var)));
    // The assignment finds the variable by name, so it must be in the table already. Without an
    // init text the variable is still marked below as having a value.
    if (!init.empty()) Assign(w.tag, name + L" = " + init, L"Assignment failed: ");
    // A constant takes its value first; from then on it cannot be assigned.
    added->SetFlags(KTE_FLAG_HAS_VALUE | (constant ? KTE_FLAG_CONSTANT : 0), KTE_FLAG_HAS_VALUE | KTE_FLAG_CONSTANT);
}

// The accepted entries of a folder, sorted by name.
std::vector<std::wstring> FolderEntries(const std::wstring& directory, const std::wstring& filter, bool directories) {
    std::vector<std::wstring> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(std::filesystem::path(plat::ToUtf8(directory)), ec), end;
    // The error-code forms are used so that an unreadable folder gives an empty list instead of an
    // exception; an error on the way ends the listing with the names found so far.
    for (; !ec && it != end; it.increment(ec)) {
        const std::wstring name = plat::FromUtf8(it->path().filename().string());
        // Names that begin with a dot are left out, whatever the filter says.
        if (name.empty() || name[0] == L'.') continue;
        std::error_code kind;
        // The loop visits either folders or everything else, not both. An entry whose kind cannot
        // be read counts as not being a folder.
        if (it->is_directory(kind) != directories) continue;
        if (!WildcardMatch(filter, name)) continue;
        names.push_back(name);
    }
    // The file system promises no order; sorting makes a script visit the same names in the same
    // order on each run.
    std::sort(names.begin(), names.end());
    return names;
}

// Loops nest, so the one whose body has just ended must be the last in the list. An empty list or
// a loop of the other kind is a script error; RaiseError does not return, so data is not null
// below it.
template <class Data>
Data& LastLoop(const XMLTag* tag) {
    auto& loops = Loops();
    Data* data = loops.empty() ? nullptr : dynamic_cast<Data*>(loops.back().get());
    if (!data) RaiseError(tag, L"Corrupted loop data");
    return *data;
}

// This frees the loop's data, so a reference got from LastLoop is dead afterwards; the callers
// return at once.
void EndLoop() {
    Loops().pop_back();
}

// Without a condition the loop runs until its entries or lines are used up. The test comes after a
// pass, so the first pass runs whatever the condition says.
bool LoopGoesOn(const XMLTag* tag, const std::wstring& condition) {
    return condition.empty() || Truth(Evaluate(tag, condition, L"Condition"));
}

void CatDir(Walk& w) {
    if (w.returned) {
        CatDirData& data = LastLoop<CatDirData>(w.tag);
        // The condition is evaluated while the variable still holds the entry just handled. When
        // the loop ends, next is left alone and the walk goes on after the tag.
        if (!LoopGoesOn(w.tag, data.condition) || data.nextEntry >= data.entries.size()) {
            EndLoop();
            return;
        }
        // The variable gets the bare name without the folder; a body that needs the whole path has
        // to join the two itself.
        AssignText(w.tag, data.variable, data.entries[data.nextEntry++], L"Next assign failed: ");
        w.EnterBody();
        return;
    }
    // The walk closes a loop when it comes back from the body. Without a body it would never come
    // back, and the loop's data would stay in the list.
    if (!FirstCommand(w.tag)) RaiseError(w.tag, L"No body for this loop");
    auto data = std::make_unique<CatDirData>();
    data->variable = Required(w.tag, L"var");
    data->directory = EvaluateText(w.tag, L"directory", L"Directory name");
    data->filter = OptionalText(w.tag, L"filter", L"Filter name");
    if (data->filter.empty()) data->filter = L"*";
    const std::wstring dirs = Attribute(w.tag, L"dirs");
    data->directories = !dirs.empty() && Truth(Evaluate(w.tag, dirs, L"Dir search flag"));
    data->condition = Attribute(w.tag, L"cond");
    data->directory = NormalisePath(data->directory);
    if (data->directory.empty() || data->directory.back() != L'/') data->directory += L'/';
    data->entries = FolderEntries(data->directory, data->filter, data->directories);
    // With nothing to visit the loop is not opened, so there is nothing to take off the list
    // later.
    if (data->entries.empty()) return;
    AssignText(w.tag, data->variable, data->entries[data->nextEntry++], L"Assignment failed: ");
    // The loop is opened only after its first assignment worked, so a script error above leaves no
    // half-made entry in the list.
    Loops().push_back(std::move(data));
    w.EnterBody();
}

// The next line of the file without its line end; false at the end of the file.
bool NextLine(CatFileData& data, std::wstring& line) {
    if (!std::getline(data.file, line)) return false;
    // Files with CR LF line ends leave the CR at the end of the line, where it would become part
    // of the script's text.
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    return true;
}

void CatFile(Walk& w) {
    std::wstring line;
    if (w.returned) {
        CatFileData& data = LastLoop<CatFileData>(w.tag);
        // The condition comes first, so no further line is read once it is false.
        if (!LoopGoesOn(w.tag, data.condition) || !NextLine(data, line)) {
            EndLoop();
            return;
        }
        AssignText(w.tag, data.variable, line, L"Next assign failed: ");
        w.EnterBody();
        return;
    }
    if (!FirstCommand(w.tag)) RaiseError(w.tag, L"No body for this loop");
    const std::wstring variable = Required(w.tag, L"var");
    const std::wstring name = NormalisePath(EvaluateText(w.tag, L"filename", L"Filename name"));
    const std::wstring condition = Attribute(w.tag, L"cond");
    auto data = std::make_unique<CatFileData>();
    data->file.open(plat::ToUtf8(name));
    if (!data->file.is_open()) RaiseError(w.tag, L"Filename does not exist or can not be opened: " + name);
    data->variable = variable;
    data->condition = condition;
    // The body's first pass gets the first line; an empty file runs no pass.
    if (!NextLine(*data, line)) return;
    AssignText(w.tag, variable, line, L"Assignment failed: ");
    Loops().push_back(std::move(data));
    w.EnterBody();
}

void Message(Walk& w) {
    if (w.Closed()) return;
    const std::wstring text = ValueText(Required(w.tag, L"output"));
    // The message turns into a yes-or-no question only when the script can act on the answer:
    // through a body, or through an else right after the tag.
    const bool asks = FirstCommand(w.tag) || (w.next && !w.nextReturned && w.next->NameIs(L"else"));
    AteHost* host = GetHost();
    if (!asks) {
        if (host) host->ShowPlainMessageBox(text, MB_OK);
        return;
    }
    // Without a host nobody can answer, which counts as no.
    w.Branch(host && host->ShowPlainMessageBox(text, MB_YESNO) == IDYES);
}

void Sleep(Walk& w) {
    const std::uint32_t ms =
        static_cast<std::uint32_t>(Evaluate(w.tag, Required(w.tag, L"delay"), L"Sleep delay").GetUInt64());
    // A delay of 2050 is logged as 2.050 seconds.
    Log(plat::Format(L"Sleeping for %d.%.3d seconds", static_cast<int>(ms / 1000), static_cast<int>(ms % 1000)), L':');
    PumpMessages(ms);
}

void LoadProject(Walk& w) {
    if (w.Closed()) return;
    const std::wstring name = ScriptPath(EvaluateText(w.tag, L"filename", L"Filename"));
    Log(L"Opening file: " + name, L':');
    AteHost* host = GetHost();
    // A missing host is treated like a project that would not open, so the else runs.
    w.Branch(host && host->OpenDocument(name) != nullptr);
}

void SaveProject(Walk& w) {
    if (w.Closed()) return;
    const std::wstring name = ScriptPath(EvaluateText(w.tag, L"filename", L"Filename"));
    CBrevantoDoc* doc = Document();
    // Returning without Branch leaves next on the following tag, so an else there runs just as
    // after a failed save. The other project commands do the same.
    if (!doc) {
        Log(L"Can not save with no document loaded", L':');
        return;
    }
    MakeFolders(w.tag, name);
    Log(L"Saving file: " + name, L':');
    // The document keeps its full path, as an opened one does: the build's tools run in its
    // folder and are handed paths relative to nothing else.
    std::wstring full = name;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(plat::ToPath(name), ec);
    // This takes out "." and ".." by text alone, without following links: in the folder /work,
    // out/../a becomes /work/a. When no absolute path can be made, the name is used as given.
    if (!ec) full = plat::FromUtf8(absolute.lexically_normal().string());
    w.Branch(doc->OnSaveDocument(full));
}

void DocumentProject(Walk& w) {
    if (w.Closed()) return;
    const std::wstring name = ScriptPath(EvaluateText(w.tag, L"filename", L"Filename"));
    const std::wstring style = Evaluate(w.tag, Attribute(w.tag, L"style"), L"Style").GetString();
    if (!Document()) {
        Log(L"Can not document with no document loaded", L':');
        return;
    }
    MakeFolders(w.tag, name);
    Log(L"Documenting file: " + name, L':');
    ExportHost* exporter = GetHost() ? GetHost()->GetExportHost() : nullptr;
    if (!exporter) {
        Log(L"The project documenter is not available", L':');
        w.Branch(false);
        return;
    }
    ExportHtml report(*exporter);
    if (!report.Open(name)) {
        ShowMessageBox(FormatMessageText(LanguageText(406), {name}), MB_OK | MB_ICONEXCLAMATION);
        w.Branch(false);
        return;
    }
    const bool done = report.Run(style.empty() ? style : ScriptPath(style));
    if (!done) ShowMessageBox(FormatMessageText(LanguageText(403), {style}), MB_OK | MB_ICONEXCLAMATION);
    // The report is closed whether or not Run succeeded, and before the body starts, so the
    // commands there do not meet a file that is still open.
    report.Close();
    w.Branch(done);
}

void SetChip(Walk& w) {
    if (w.Closed()) return;
    const std::wstring name = EvaluateText(w.tag, L"chipname", L"Chip name");
    CBrevantoDoc* doc = Document();
    if (!doc) {
        Log(L"Can not set chip with no document loaded", L':');
        return;
    }
    Log(L"Setting chip: " + name, L':');
    w.Branch(doc->ChangeTargetChip(name));
}

void LogFile(Walk& w) {
    // This name is plain text, not an expression as for load and save, so it takes no quotes and
    // cannot use variables.
    const std::wstring name = ScriptPath(Required(w.tag, L"filename"));
    MakeFolders(w.tag, name);
    if (OpenLogFile(name)) Log(L"Created log file", L':');
}

void Shell(Walk& w) {
    if (w.Closed()) return;
    const std::wstring exe = ScriptPath(EvaluateText(w.tag, L"exe", L"Executable name"));
    const std::wstring params = OptionalText(w.tag, L"params", L"Exe parameters");
    const std::wstring directory = ScriptPath(OptionalText(w.tag, L"directory", L"Exe directory"));
    // The program's path goes in as one argument, so spaces in it do not split it; only the
    // parameters are cut up.
    std::vector<std::wstring> argv{exe};
    for (std::wstring& a : SplitCommandLine(params)) argv.push_back(std::move(a));
    AteProcess process;
    // A process that does not start leaves next as it is, so the else runs just as for an exit
    // code other than 0.
    if (!process.Start(argv, directory)) return;
    while (process.IsRunning()) PumpMessages(kShellPollMs);
    w.Branch(process.GetExitCode() == 0);
}

// The tag is replaced for good: inside a loop the file is loaded in the first pass only, and later
// passes run the inserted commands directly.
void Include(Walk& w) {
    const std::wstring name = ScriptPath(Required(w.tag, L"filename"));
    XMLReader reader;
    XMLTagPtr included(reader.LoadFile(name));
    if (!included) RaiseError(w.tag, L"Failed to load ATE XML for: " + name);
    // The included commands take the tag's place; the walk goes on with the first of them.
    XMLTag* first = nullptr;
    for (XMLTag* child = FirstCommand(included.Get()); child;) {
        // The next command is looked up before the move, because InsertBefore gives the child new
        // siblings.
        XMLTag* following = child->nextSibling;
        while (following && following->name.empty()) following = following->nextSibling;
        // Each command goes directly before the tag, so the commands keep their order: a, then b,
        // then the tag itself.
        child->InsertBefore(w.tag);
        if (!first) first = child;
        child = following;
    }
    // The tag marked the place for the insertions, so it can go only now. The preset next is its
    // sibling or parent and stays valid; a file without commands goes on there.
    delete w.tag;
    w.tag = nullptr;
    if (first) {
        w.next = first;
        w.nextReturned = false;
    }
}

void Generate(Walk& w) {
    if (w.Closed()) return;
    CBrevantoDoc* doc = Document();
    if (!doc) {
        Log(L"Can not compile with no document loaded", L':');
        return;
    }
    // The code is written to memory and dropped at the end; only whether it could be generated
    // matters here.
    plat::MemFile memory(1024);
    CDualFile file(&memory);
    CodeBuffer buffer(&file);
    const bool generated = doc->GenerateCCode(true, false, &buffer);
    // Errors counted in the buffer fail the command even when GenerateCCode itself reports
    // success.
    w.Branch(generated && buffer.GetErrorCount() == 0);
}

void Compile(Walk& w, bool program) {
    if (w.Closed()) return;
    CBrevantoDoc* doc = Document();
    if (!doc) {
        Log(L"Can not compile with no document loaded", L':');
        return;
    }
    // This must come before the start, or it would overwrite the result of the build; a build that
    // begins no operation then counts as failed.
    SetOperationResult(false);
    if (program)
        doc->OnCompileAndProgram();
    else
        doc->OnCompileToHex();
    w.Branch(WaitForOperations(kBuildWaitMs));
}

// Runs one command, which changes w.next when the walk should go anywhere but past the tag. The
// ignore command relies on this: it does nothing, so its body is never entered.
void Perform(Walk& w, const std::wstring& command) {
    const bool R = w.returned;
    if (command == L"var" || command == L"const") {
        Declare(w, command == L"const");
    } else if (command == L"set") {
        const std::wstring name = Required(w.tag, L"name");
        Assign(w.tag, name + L" = " + Required(w.tag, L"expr"), L"Assignment failed: ");
    } else if (command == L"ignore") {
    } else if (command == L"ifdef") {
        if (w.Closed()) return;
        // Only the table of globals is searched; a negative index means that the name is not
        // declared.
        w.Branch(GetEvaluator().GetGlobals().IndexOf(Required(w.tag, L"name")) >= 0);
    } else if (command == L"if") {
        if (w.Closed()) return;
        w.Branch(Truth(Evaluate(w.tag, Required(w.tag, L"cond"), L"Condition")));
    } else if (command == L"else") {
        // An else is reached only when the command before it did not succeed, since success skips
        // it. Back from its own body it just goes on.
        if (!R) w.EnterBody();
    } else if (command == L"while") {
        if (R) {
            // The walk returns to the tag as if for the first time, so the next step tests the
            // condition again.
            w.next = w.tag;
            w.nextReturned = false;
            return;
        }
        // A true condition without a body moves on instead of repeating, since EnterBody finds
        // nothing to enter.
        w.Branch(Truth(Evaluate(w.tag, Required(w.tag, L"cond"), L"Condition")));
    } else if (command == L"do") {
        // Read on both arrivals, so a missing condition is reported before the body has run once.
        // The condition itself is evaluated only after a pass.
        const std::wstring cond = Required(w.tag, L"cond");
        if (!R || Truth(Evaluate(w.tag, cond, L"Condition"))) w.EnterBody();
    } else if (command == L"catdir") {
        CatDir(w);
    } else if (command == L"catfile") {
        CatFile(w);
    } else if (command == L"message") {
        Message(w);
    } else if (command == L"print") {
        Log(ValueText(Required(w.tag, L"output")), L'>');
    } else if (command == L"sleep") {
        Sleep(w);
    } else if (command == L"load") {
        LoadProject(w);
    } else if (command == L"save") {
        SaveProject(w);
    } else if (command == L"document") {
        DocumentProject(w);
    } else if (command == L"chip") {
        SetChip(w);
    } else if (command == L"logfile") {
        LogFile(w);
    } else if (command == L"shell") {
        Shell(w);
    } else if (command == L"ate") {
        Include(w);
    } else if (command == L"generate") {
        Generate(w);
    } else if (command == L"compile") {
        Compile(w, false);
    } else if (command == L"download") {
        Compile(w, true);
    } else if (command == L"simulate") {
        const std::wstring run = Attribute(w.tag, L"run");
        if (!run.empty()) Evaluate(w.tag, run, L"Run flag");
    } else if (command == L"close") {
        if (AteHost* host = GetHost()) host->CloseAllDocuments();
    } else if (command == L"kill") {
        // With no next tag, this step still answers true and the next call of RunProgram ends the
        // script.
        w.next = nullptr;
        w.nextReturned = false;
        Log(L"Kill ATE due to User request", L':');
    } else {
        RaiseError(w.tag, L"Bad tag name");
    }
}

}  // namespace

bool RunProgram() {
    XMLTag*& current = CurrentTag();
    bool& returned = ReturnedFromBody();
    // Coming back to the root means that the last command is done. The position is cleared, so
    // later calls answer false as well.
    if (!current || current == ScriptRoot()) {
        current = nullptr;
        returned = false;
        return false;
    }
    Walk w{current, returned, nullptr, false};
    // Worked out before the command runs, because Include deletes the current tag.
    w.next = Advance(current, w.nextReturned);
    const std::wstring command = Lower(current->name);
    try {
        Perform(w, command);
    } catch (const KTE_Exception& e) {
        std::wstring message = L"Expression eror: " + LanguageText(static_cast<std::uint32_t>(e.GetTextNumber()));
        if (!e.GetText().empty()) message += L" : " + e.GetText();
        RaiseError(current, message);
    }
    // The position moves only after the command has finished; a script error leaves it on the tag
    // that failed.
    current = w.next;
    returned = w.nextReturned;
    FlushLogFile();
    return true;
}

}  // namespace KT_ATE
