/*
 * Builds a project by running its compiler, linker and programmer as outside tools, and ties the
 * lines they report back to the project's commands. Run first reports the errors of the code
 * itself, then takes the enabled steps in order, each one only while the build is still good and
 * not aborted. RunStep expands a step's switches, and RunTool starts the process, polls it and
 * shows its output. Output lines that name a command mark it in the host's error list and gather
 * in m_collected, which the failure message quotes. The abort flag is cleared when Run starts and
 * looked at between steps and after each message pump.
 */
#include "app/CompilerBuild.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "app/AppTables.h"
#include "model/BVCommandRef.h"
#include "model/CommandRefList.h"
#include "platform/sys/Sys.h"
#include "platform/sys/ToolProcess.h"
#include "platform/text/Text.h"
#include "support/AppProfile.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/ProgrammerHandshake.h"
#include "support/TextUtilities.h"
#include "targets/BVPICDevice.h"

namespace {

// Changes a to z and nothing else, so the length stays the same and a position found in one
// converted text fits the other characters too.
std::wstring UpperAscii(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
    return text;
}

// Keeps the length: FixChipFamilyName searches the lowered copy and replaces at the same position
// in the original.
std::wstring LowerAscii(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
    return text;
}

// With 0 as the last allowed position, rfind tries the start of the text and no other place.
bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Both kinds of slash count; a path that ends with one gives an empty name.
std::wstring LeafName(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// An argument as it is shown on the command line: quoted when it holds a blank or a quote.
std::wstring ShownArgument(const std::wstring& arg) {
    // For display: RunTool hands the unquoted arguments to the process. An empty argument is shown
    // as a pair of quotes, and say "hi" as "say \"hi\"".
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    for (wchar_t c : arg) {
        if (c == L'"') out += L'\\';
        out += c;
    }
    return out + L"\"";
}

std::wstring Text(UINT number) {
    return LanguageText(number);
}

}  // namespace

// The last element of lines is the line still open for more text. With lines {"ab"}, the input
// "c\nd" gives {"abc", "d"}. Empty pieces are dropped, so blank lines inside the input do not
// appear.
void AppendMessageText(std::vector<std::wstring>& lines, const std::wstring& input, bool breakBefore, bool breakAfter) {
    std::wstring text = input;
    if (breakBefore) text = L"\r\n" + text;
    if (breakAfter) text += L"\r\n";
    // The piece before the first line feed continues the last line; every later piece that
    // is not empty is a line of its own.
    size_t start = 0;
    bool first = true;
    // The last piece sets end to the size, so start becomes size + 1 and the loop ends; start ==
    // size just gives an empty piece, which is skipped.
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring piece = text.substr(start, end - start);
        std::erase(piece, L'\r');
        if (!piece.empty()) {
            if (first && !lines.empty())
                lines.back() += piece;
            else
                lines.push_back(piece);
        }
        first = false;
        start = end + 1;
    }
    // A closing line break opens a new empty line for the next call to continue: "ok\r\n" leaves
    // {"ok", ""}, and a following "x" makes it {"ok", "x"}.
    if (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) lines.emplace_back();
}

// Looks for the C file's name in the text, then asks iconAtLine about each number that stands
// between separators until one gives a command. Numbers before the name count as well. Null when
// the name is empty or not in the text, or no number leads to a command.
BVCommand* FindCommandInText(const std::wstring& cFileName, const std::wstring& text,
                             const std::function<BVCommand*(int line)>& iconAtLine) {
    const std::wstring upper = UpperAscii(text);
    const std::wstring name = UpperAscii(cFileName);
    if (name.empty()) return nullptr;
    const size_t namePos = upper.find(name);
    if (namePos == std::wstring::npos) return nullptr;
    enum State { Start, Word, Separator, Number } state = Start;
    long long value = 0;
    int previousDigit = 0;
    // The extra pass at the end of the text lets a number before one closing separator, as in
    // "main.c:12:", still be looked up.
    for (size_t i = 0; i <= upper.size(); ++i) {
        // The name's own characters are jumped over; otherwise the 12 of "lamp-12.c" would be
        // taken for a line number.
        if (i == namePos) {
            state = Start;
            value = 0;
            i += name.size() - 1;
            continue;
        }
        const wchar_t c = i < upper.size() ? upper[i] : L'\0';
        switch (state) {
            case Start:
            case Word:
                value = 0;
                break;
            case Number:
                // Digits are added while the value is below 100000000, so it cannot pass 999999999
                // and fits the int given to iconAtLine; further digits are ignored.
                if (value < 100000000) value = value * 10 + previousDigit;
                break;
            case Separator:
                if (value != 0) {
                    if (BVCommand* icon = iconAtLine(static_cast<int>(value))) return icon;
                }
                value = 0;
                break;
        }
        // Digits that follow a letter stay part of the word, and a letter after digits drops the
        // number: neither "R16" nor "12ab" gives a line.
        const bool word = (c >= L'A' && c <= L'Z') || c == L'_' || c > 127;
        const bool digit = c >= L'0' && c <= L'9';
        if (word)
            state = Word;
        else if (digit)
            state = state == Word ? Word : Number;
        else
            state = Separator;
        if (digit) previousDigit = c - L'0';
    }
    return nullptr;
}

// Makes the family digits in a tool path or switch text fit the chip. For a chip starting with 18f
// and the pattern "boostc.pic16", each "boostc.pic16" becomes "boostc.pic18"; for the 16 family it
// goes the other way. Other chips, an empty chip name or a pattern without "16" leave the text as
// it is.
std::wstring FixChipFamilyName(const std::wstring& input, const std::wstring& chipName, const std::wstring& pattern) {
    const std::wstring chip = LowerAscii(chipName);
    bool family16 = false, family18 = false;
    for (const wchar_t* p : {L"16f", L"16c", L"16lf", L"12f", L"12c", L"10f", L"12hv", L"12lf"})
        family16 = family16 || StartsWith(chip, p);
    for (const wchar_t* p : {L"18f", L"18lf"}) family18 = family18 || StartsWith(chip, p);
    const std::wstring p16 = LowerAscii(pattern);
    const size_t k = p16.find(L"16");
    if ((!family16 && !family18) || k == std::wstring::npos) return input;
    std::wstring p18 = p16;
    p18.replace(k, 2, L"18");
    const std::wstring& find = family18 ? p16 : p18;
    const wchar_t* into = family18 ? L"18" : L"16";
    std::wstring text = input;
    // Each pass changes the digits of one match, so that place no longer matches and the loop
    // comes to an end. Replacing just the two digits keeps the letter case of the rest:
    // "Pic16.Lib" becomes "Pic18.Lib".
    for (;;) {
        const size_t at = LowerAscii(text).find(find);
        if (at == std::wstring::npos) break;
        text.replace(at + k, 2, into);
    }
    return text;
}

ToolSettings CompilerBuild::CompilerSettings() {
    return {GetToolText(L"Compiler"), GetToolText(L"CompilerSwitches")};
}

// The link step is set up under the "Assembler" names of the settings.
ToolSettings CompilerBuild::LinkerSettings() {
    return {GetToolText(L"Assembler"), GetToolText(L"AssemblerSwitches")};
}

ToolSettings CompilerBuild::ProgrammerSettings() {
    return {GetToolText(L"Programmer"), GetToolText(L"ProgSwitches")};
}

std::wstring CompilerBuild::CFileName() {
    return LeafName(m_host->GetCFilePath());
}

// Joins by plain appending, so the program folder has to end with a slash. An empty path stays
// empty, which RunStep needs in order to see that no tool is set.
std::wstring CompilerBuild::ResolveToolPath(const std::wstring& path) const {
    if (path.empty() || path[0] == L'/' || m_programFolder.empty()) return path;
    return m_programFolder + path;
}

// Goes from a line of the C file to the code span there and on to its command, resolved in the
// host's current project; a span without a command gives null and the search goes on.
BVCommand* CompilerBuild::FindCommandInText(const std::wstring& text) {
    return ::FindCommandInText(CFileName(), text, [this](int line) -> BVCommand* {
        const CodeSpan span = code.FindSpanAt(line);
        return span.command.IsSet() ? span.command.Resolve(m_host->GetProject()) : nullptr;
    });
}

// Returns true when the generated code has no errors; Run starts no tool otherwise. The list may
// be null, and the errors are then still written to the view.
bool CompilerBuild::ReportCodeErrors() {
    CommandRefList* errors = m_host->GetErrorList();
    const int count = code.GetErrorCount();
    if (count > 0) {
        const std::wstring file = CFileName();
        m_view.AddText(Text(33357), false, true);
        for (int i = 0; i < count; ++i) {
            const CodeError error = code.GetError(i);
            std::wstring message = error.message;
            if (!error.detail.empty()) message += L": " + error.detail;
            m_view.AddText(plat::Format(L"%s : %d : error : %s", file, error.line, message) + L"\r\n", false, false);
            // An error on a line that belongs to no command shows up in the view but not in the
            // list.
            const CodeSpan span = code.FindSpanAt(error.line);
            if (errors && span.command.IsSet()) errors->Set(span.command, message);
        }
    }
    if (errors && errors->GetCount() > 0) m_host->ShowErrorList();
    m_host->InvalidateExplorer();
    return count == 0;
}

bool CompilerBuild::RunStep(const ToolSettings& tool, bool configurationFlag, UINT intro, UINT cannotStart,
                            UINT failed) {
    // A step without a tool path fails without a message.
    if (tool.path.empty()) return false;
    std::vector<std::wstring> args;
    // Split first and expanded afterwards, so an expanded value that holds blanks stays one
    // argument.
    for (const std::wstring& arg : SplitCommandLine(tool.switches))
        args.push_back(m_host->ExpandToolSwitches(arg, configurationFlag));
    m_view.AddText(Text(intro), false, true);
    return RunTool(tool.path, args, m_host->GetDocumentFolder(), cannotStart, failed);
}

// True when the code had no errors, every step that ran succeeded and nothing was aborted. A step
// skipped as up to date counts as good.
bool CompilerBuild::Run() {
    if (!m_host) return false;
    m_programmed = false;
    m_busy = true;
    // Not busy any more however the build ends, a throwing step included.
    struct BusyEnd {
        bool& busy;
        ~BusyEnd() { busy = false; }
    } busyEnd{m_busy};
    m_abort = false;
    m_collected.clear();
    m_view.EnableButtons(false, true);
    if (CommandRefList* errors = m_host->GetErrorList()) errors->Clear();
    bool ok = ReportCodeErrors();
    const std::wstring chipName = m_chip ? m_chip->GetChipName() : std::wstring();
    // Set when the user asks for a compile that the time stamps call unneeded; the link then runs
    // without asking its own stamps.
    bool forceLink = false;
    if (compileStep && ok && !m_abort) {
        m_view.SetColumnTitle(33593);
        // Equal stamps count as out of date, so the compile runs again.
        bool run = m_host->CompareTimeStamps(3, 1) <= 0;
        if (!run) {
            // With the program step on and Shift up, an up-to-date compile is skipped without a
            // question; in the other cases the user decides.
            if (programStep && !m_view.IsShiftDown()) {
                m_view.AddText(Text(33352), false, true);
            } else if (ShowMessageBoxId(33351, MB_YESNO | MB_ICONQUESTION) == IDYES) {
                run = forceLink = true;
            } else {
                m_view.AddText(Text(33352), false, true);
            }
        }
        if (run) {
            ToolSettings tool = CompilerSettings();
            // Fitted to the chip before the program folder is put in front, so the folder's own
            // name cannot be changed by it. The two calls cover the two spellings, with a dot and
            // with an underscore.
            tool.path =
                FixChipFamilyName(FixChipFamilyName(tool.path, chipName, L"boostc.pic16"), chipName, L"boostc_pic16");
            tool.path = ResolveToolPath(tool.path);
            ok = RunStep(tool, false, 33358, 254, 255);
            // Stamped after success alone, so a failed compile does not count as up to date in the
            // next build.
            if (ok) m_host->StampTime(3);
        }
    }
    if (linkStep && ok && !m_abort) {
        m_view.SetColumnTitle(33594);
        if (!forceLink && m_host->CompareTimeStamps(4, 1) > 0) {
            m_view.AddText(Text(33353), false, true);
        } else {
            ToolSettings tool = LinkerSettings();
            if (m_chip && !m_chip->GetExtraLinkerParams().empty())
                tool.switches = m_chip->GetExtraLinkerParams() + L" " + tool.switches;
            // Comes after the chip's extra parameters were put in front, so library names in those
            // are fitted as well.
            tool.switches =
                FixChipFamilyName(FixChipFamilyName(tool.switches, chipName, L"pic16.lib"), chipName, L"pic16_lib");
            tool.path = ResolveToolPath(tool.path);
            ok = RunStep(tool, false, 33359, 257, 258);
            if (ok) m_host->StampTime(4);
        }
    }
    if (programStep && ok && !m_abort) {
        m_view.SetColumnTitle(33595);
        ToolSettings tool = ProgrammerSettings();
        // An override replaces both path and switches, and its path is taken from the program
        // folder without a check for a leading slash.
        if (m_chip && m_chip->HasProgrammerOverride()) {
            tool.path = m_programFolder + m_chip->GetProgrammerOverride();
            tool.switches = m_chip->GetProgSwitchesOverride();
        } else {
            tool.path = ResolveToolPath(tool.path);
        }
        ok = RunStep(tool, configuration, 33360, 259, 261);
        m_programmed = ok;
    }
    // An abort between steps skips the rest but leaves ok true, so it is turned into a failure
    // here.
    if (m_abort) ok = false;
    m_busy = false;
    m_view.EnableButtons(true, false);
    CommandRefList* errors = m_host->GetErrorList();
    if (errors && errors->GetCount() > 0) {
        m_view.SetColumnTitle(33474);
        m_host->ShowErrorList();
    } else {
        m_view.SetColumnTitle(m_abort ? 33356 : 33354);
    }
    m_host->InvalidateExplorer();
    m_view.AddText(Text(33354), true, false);
    m_view.AddText({}, false, false);
    return ok;
}

// m_ticks, when set, takes the place of the system's count. Callers subtract two unsigned values,
// which stays right when the count wraps: from 0xFFFFFFF0 to 0x10 gives 32.
std::uint32_t CompilerBuild::Now() const {
    return m_ticks ? m_ticks() : plat::TickCount();
}

// Runs one tool to its end and returns true for exit code 0 without abort or timeout. One loop
// reads, pumps messages and checks the limits, so Read must come back at once when nothing is
// there; a waiting read would hold up the dots, the abort and the timeout.
bool CompilerBuild::RunTool(const std::wstring& path, const std::vector<std::wstring>& args, const std::wstring& folder,
                            UINT cannotStartText, UINT failedText) {
    std::wstring shown;
    for (const std::wstring& a : args) shown += L" " + ShownArgument(a);
    m_view.AddText(path + shown + L"\r\n", false, false);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(plat::ToUtf8(path)), ec)) {
        // A missing tool fails the step: nothing else is started in its place.
        std::wstring message = FormatMessageText(Text(315), {path});
        // Line feeds become blanks so that the message stays one line in the view.
        for (wchar_t& c : message)
            if (c == L'\n') c = L' ';
        m_view.AddText(message + L"\n", false, false);
        return false;
    }
    std::unique_ptr<plat::ToolProcess> process = m_factory ? m_factory() : plat::CreateToolProcess();
    std::vector<std::wstring> argv{path};
    argv.insert(argv.end(), args.begin(), args.end());
    std::wstring why;
    if (!process->Start(argv, folder, why)) {
        ShowMessageBox(FormatMessageText(Text(cannotStartText), {path + shown}), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    bool ok = true, timedOut = false;
    const std::uint32_t started = Now();
    std::uint32_t mark = started;
    int silence = m_firstSilence;
    bool dotsWritten = false, dotLineOpen = false;
    char buffer[256];
    std::string pending;    // the start of a character the last chunk cut in two
    std::wstring partLine;  // output after the last line feed
    auto collectLine = [&](std::wstring line) {
        std::erase(line, L'\r');
        if (BVCommand* icon = FindCommandInText(line)) {
            if (CommandRefList* errors = m_host->GetErrorList()) errors->SetForCommand(icon, {});
            // Lines gather over all steps of a build: RunTool does not empty the text when it
            // starts, only after quoting it in a failure message.
            m_collected += line + L"\r\n";
        }
    };
    // A chunk ends at its first zero byte; one that names an icon marks it.
    auto showChunk = [&](size_t n) {
        std::string bytes = pending + std::string(buffer, strnlen(buffer, n));
        pending.clear();
        size_t cut = bytes.size();
        // Steps back over at most three bytes to the lead byte of the last UTF-8 character and
        // keeps that character back when it is incomplete. A chunk ending in E2 82 finds E2 at
        // back 2, which needs 3 bytes, so both wait in pending until the next read brings AC.
        for (size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
            const unsigned char c = static_cast<unsigned char>(bytes[bytes.size() - back]);
            if ((c & 0xC0) != 0x80) {
                const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                if (need > back) cut = bytes.size() - back;
                break;
            }
        }
        pending = bytes.substr(cut);
        const std::wstring chunk = plat::FromUtf8(bytes.substr(0, cut));
        m_view.AddText(chunk, false, false);
        // Icons are looked for line by line: a pipe read may end anywhere in a line, and the
        // collected text must not break a line where a read ended.
        partLine += chunk;
        for (size_t end; (end = partLine.find(L'\n')) != std::wstring::npos;) {
            collectLine(partLine.substr(0, end));
            partLine.erase(0, end + 1);
        }
    };
    // Output after progress dots starts two lines lower.
    auto arrived = [&](size_t n) {
        if (dotsWritten) {
            m_view.AddText(L"\r\n", false, false);
            m_view.AddText(L"\r\n", false, false);
        }
        dotsWritten = dotLineOpen = false;
        showChunk(n);
    };
    for (;;) {
        const size_t n = process->Read(buffer, 255);
        if (n > 0) {
            arrived(n);
            // Silence counts from the last output, so no dot follows output at once.
            silence = m_firstSilence;
            mark = Now();
        } else if (static_cast<int>(Now() - mark) >= silence) {
            // The first dot after output opens a new line and later ones continue it. From then on
            // m_nextSilence sets the pace until output arrives again.
            m_view.AddText(L".", !dotLineOpen, false);
            dotsWritten = dotLineOpen = true;
            mark = Now();
            silence = m_nextSilence;
        }
        m_view.PumpMessages();
        // Checked straight after the pump, so an abort raised by a message just handled takes
        // effect before the next read.
        if (m_abort) {
            ok = false;
            break;
        }
        // A limit of 0 or less lets the tool run without end. The time counts from the start, so
        // steady output does not extend it.
        if (m_toolTimeout > 0 && static_cast<int>(Now() - started) >= m_toolTimeout) {
            ok = false;
            timedOut = true;
            break;
        }
        // While output keeps coming there is no sleep and no look at whether the tool still runs,
        // so a full pipe is emptied quickly.
        if (n > 0) continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (process->IsRunning()) continue;
        // Ended: take what is still in the pipe, then stop.
        const size_t rest = process->Read(buffer, 255);
        // The tool may have written between the empty read above and its end. Whatever this second
        // read finds is shown, and the loop goes round again until it finds nothing.
        if (rest == 0) break;
        arrived(rest);
    }
    // A last line without a line feed is still searched, before the failure message below quotes
    // the collected lines.
    if (!partLine.empty()) collectLine(partLine);
    if (timedOut) {
        m_view.AddText(plat::Format(L"ERROR: the tool did not end within %d s and was stopped.", m_toolTimeout / 1000),
                       true, true);
        process->Interrupt();
    }
    if (m_abort) {
        m_view.AddText(Text(33356), true, true);
        process->Interrupt();
    }
    const int exitCode = process->GetExitCode();
    m_view.AddText(FormatMessageText(Text(33355), {std::to_wstring(exitCode)}), true, false);
    // After an abort or a timeout ok is already false and the view has its message, so this
    // reports just tools that ended by themselves with an error code.
    if (ok && exitCode != 0) {
        while (!m_collected.empty() && (m_collected.back() == L'\r' || m_collected.back() == L'\n' ||
                                        m_collected.back() == L' ' || m_collected.back() == L'\t'))
            m_collected.pop_back();
        m_view.AddText(L"\r\n" + FormatMessageText(Text(failedText), {m_collected}) + L"\r\n", false, false);
        m_collected.clear();
        ok = false;
    }
    m_view.AddText(L"\r\n", false, false);
    return ok;
}
