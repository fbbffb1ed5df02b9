// Writes a control's help page from the control itself and its help text:
//   qv_make_control_help <plug-in> <class id> <help text> <page>
// The plug-in is created as the host creates it, handed the new project's chip, and asked for
// its description, pins, macros with their parameters and its saved settings; the help text
// (controls/<name>/help.txt) adds what the tables cannot say. A public macro the text does not
// describe fails the build, so the page cannot fall behind the control.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "controls/framework/ComponentControl.h"
#include "controls/framework/ControlMessages.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "platform/com/ComServer.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

namespace fs = std::filesystem;

namespace {

// The help text: "## <heading>" starts a section; paragraphs are split by blank lines, a line
// starting with "- " is an item of a list.
std::map<std::string, std::string> ReadSections(const fs::path& file, std::string& order) {
    // A file that cannot be opened yields no lines, so the map comes back empty and main reports
    // that there is no help text.
    std::ifstream in(file);
    std::map<std::string, std::string> sections;
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            current = line.substr(3);
            order += current + "\n";
            // Creates the entry even when no text follows, so a bare heading is present but empty.
            sections[current];
            continue;
        }
        // Lines before the first heading are dropped. A heading that occurs twice collects the
        // text of both places in one section.
        if (!current.empty()) sections[current] += line + "\n";
    }
    return sections;
}

// Works byte by byte on UTF-8: the bytes of a multi-byte character never equal one of the four
// special characters, so they pass through unchanged. Quotes are replaced too because the result
// is also used inside an attribute, the id of a macro's heading.
std::string Escape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Escape(const std::wstring& text) {
    return Escape(plat::ToUtf8(text));
}

// Paragraphs and lists of a section's text.
std::string Html(const std::string& text) {
    std::istringstream in(text);
    std::string line, out, paragraph;
    bool list = false;
    // Does nothing when no text has been collected, so it can be called wherever a paragraph might
    // end.
    auto endParagraph = [&] {
        if (!paragraph.empty()) out += "<p>" + Escape(paragraph) + "</p>\n";
        paragraph.clear();
    };
    auto endList = [&] {
        if (list) out += "</ul>\n";
        list = false;
    };
    while (std::getline(in, line)) {
        // An item is a single line and ends a running paragraph even without a blank line between
        // them. The list is opened only by its first item.
        if (line.rfind("- ", 0) == 0) {
            endParagraph();
            if (!list) out += "<ul>\n";
            list = true;
            out += "<li>" + Escape(line.substr(2)) + "</li>\n";
        } else if (line.find_first_not_of(" \t") == std::string::npos) {
            // A blank line closes whatever is open, so two items with a blank line between them
            // end up in two separate lists.
            endParagraph();
            endList();
        } else {
            // Plain text after an item closes the list and starts a paragraph; it does not
            // continue the item. Consecutive plain lines are joined with one space.
            endList();
            paragraph += (paragraph.empty() ? "" : " ") + line;
        }
    }
    // The text may end without a blank line, so what is still open is closed here.
    endParagraph();
    endList();
    return out;
}

// Splits at each bar and keeps empty parts: "a||b" gives "a", "" and "b". Even an empty text gives
// one part, which is why callers may read part 0 without a check but test the size for later ones.
std::vector<std::wstring> Split(const std::wstring& text) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        const size_t bar = text.find(L'|', start);
        parts.push_back(text.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start));
        if (bar == std::wstring::npos) return parts;
        start = bar + 1;
    }
}

// Turns a declared type into the reader's word for it; the KT_ names and the plain C names share
// the same words. A type that is not in the table is shown under its own name, escaped.
std::string TypeName(const std::wstring& type) {
    static const std::map<std::wstring, std::string> kNames = {
        {L"void", "nothing"},         {L"KT_UINT8", "byte"},
        {L"KT_SINT8", "signed byte"}, {L"KT_UINT16", "unsigned integer"},
        {L"KT_SINT16", "integer"},    {L"KT_UINT32", "unsigned long"},
        {L"KT_SINT32", "long"},       {L"KT_FLOAT", "float"},
        {L"KT_STRING", "string"},     {L"char", "byte"},
        {L"int", "integer"},          {L"float", "float"}};
    const auto found = kNames.find(type);
    return found == kNames.end() ? Escape(type) : found->second;
}

// Any value other than 0 and 1 counts as both directions.
std::string PinDirection(LONG direction) {
    switch (direction) {
        case 0:
            return "output";
        case 1:
            return "input";
        default:
            return "input and output";
    }
}

std::string PropertyType(framework::PropertyType type) {
    switch (type) {
        case framework::PropertyType::Integer:
            return "16-bit integer";
        case framework::PropertyType::Long:
            return "32-bit integer";
        case framework::PropertyType::Boolean:
            return "flag";
        default:
            return "text";
    }
}

// The body is complete even when macros are missing; it is main that refuses to write such a page.
struct Page {
    std::string title, body;
    std::vector<std::string> missing;  // macros the help text leaves out
};

// Reads the control in the state main has put it in, so the chip, clock and chip file must be set
// before this call. The Pins, Properties and Macros sections are written even without help text,
// since their contents come from the control.
Page Describe(IUnknown* object, const std::string& base, const std::map<std::string, std::string>& text) {
    IQuorvaneComponentV5Ptr c(object);
    Page page;
    const std::string description = Escape(c.Description());
    page.title = description + " (" + base + ")";
    // A heading the text lacks gives an empty string, so optional text can be appended without a
    // check, and an empty result can serve as the test for a missing description.
    auto section = [&](const std::string& name) {
        const auto found = text.find(name);
        return found == text.end() ? std::string() : Html(found->second);
    };
    std::string& b = page.body;
    b += "<h1 id=\"contents\">" + page.title + "</h1>\n" + section("About");
    b += "<p><a href=\"QuorEN.html\">Quorvane V5 Help</a> &rsaquo; <a href=\"QuorEN.html#context-131430\">Component "
         "list</a></p>\n";

    b += "<section id=\"pins\"><h2>Pins</h2>\n";
    const LONG pins = c.PinCount();
    if (pins <= 0) {
        b += "<p>The control needs no pins of its own on the new project's chip.</p>\n";
    } else {
        b += "<table><tr><th>Pin</th><th>Direction</th></tr>\n";
        for (LONG pin = 0; pin < pins; ++pin)
            b += "<tr><td>" + Escape(c.PinName(pin)) + "</td><td>" + PinDirection(c.Direction(pin)) + "</td></tr>\n";
        b += "</table>\n";
    }
    b += section("Pins") + "</section>\n";

    // The property rows are read from the control object itself, not through the wrapper's calls.
    // The object must really be a ComponentControl, since static_cast does not check this at run
    // time.
    const ComponentControl* control = static_cast<const ComponentControl*>(static_cast<IQuorvaneComponentV5*>(c.Get()));
    b += "<section id=\"properties\"><h2>Properties</h2>\n" + section("Properties");
    std::string rows;
    for (const framework::PropertyRow& row : control->PropertyRows()) {
        // Rows without a name or a key, and read-only ones, are not shown as saved settings.
        if (row.name.empty() || row.key.empty() || row.readOnly) continue;
        // The starting value follows the row's type: strings use initialText, a flag is "on" for
        // any value but 0, and the integer types print the number.
        const std::string initial = row.type == framework::PropertyType::String ? Escape(row.initialText)
                                    : row.type == framework::PropertyType::Boolean
                                        ? std::string(row.initial != 0 ? "on" : "off")
                                        : std::to_string(row.initial);
        rows += "<tr><td>" + Escape(row.name) + "</td><td>" + PropertyType(row.type) + "</td><td>" + initial +
                "</td></tr>\n";
    }
    // Without a row to show, the table is left out together with its introduction.
    if (!rows.empty())
        b += "<p>Saved with the project:</p>\n<table><tr><th>Setting</th><th>Kind</th><th>New control</th></tr>\n" +
             rows + "</table>\n";
    b += "</section>\n";

    b += "<section id=\"macros\"><h2>Macros</h2>\n" + section("Macros");
    const std::vector<std::wstring> macros = c.MacroNames();
    for (size_t m = 0; m < macros.size(); ++m) {
        // A private macro is neither listed nor required in the help text. The loop still counts
        // it, because m is the index the control uses for its parameters.
        if (c.MacroIsPrivate(static_cast<LONG>(m))) continue;
        // For example, "Show|Print|void" is listed as Print and returns nothing; a plain "Print"
        // gives the same result, as a missing second part falls back to the first and a missing
        // third to "nothing".
        const std::vector<std::wstring> name = Split(macros[m]);
        // Display name, macro name and return type.
        const std::string macro = plat::ToUtf8(name.size() > 1 ? name[1] : name[0]);
        std::string parameters;
        std::string list;
        for (const std::wstring& parameter : c.MacroParameters(static_cast<LONG>(m))) {
            // Part 0 is shown as the name and part 2 as the type; with fewer than three parts the
            // parameter is listed without a type.
            const std::vector<std::wstring> p = Split(parameter);
            const std::string type = p.size() > 2 ? TypeName(p[2]) : std::string();
            parameters += (parameters.empty() ? "" : ", ") + Escape(p[0]);
            list += "<li><code>" + Escape(p[0]) + "</code>" + (type.empty() ? "" : ": " + type) + "</li>\n";
        }
        const std::string returns = name.size() > 2 ? TypeName(name[2]) : std::string("nothing");
        b += "<h3 id=\"macro-" + Escape(macro) + "\">" + Escape(macro) + "(" + parameters + ")</h3>\n";
        if (!list.empty()) b += "<p>Parameters:</p>\n<ul>\n" + list + "</ul>\n";
        b += "<p>Returns: " + returns + ".</p>\n";
        // The heading must match exactly, including case: the macro Print needs the section "Macro
        // Print". A section with only blank lines counts as missing too. The loop carries on after
        // a miss, so one run reports all of them.
        const std::string said = section("Macro " + macro);
        if (said.empty()) page.missing.push_back(macro);
        b += said;
    }
    b += "</section>\n";
    // These sections have no contents from the control, so one without help text is left out with
    // its heading. Their order on the page is fixed here, not taken from the text.
    for (const char* name : {"Simulation", "Chip", "Messages"}) {
        const std::string said = section(name);
        if (said.empty()) continue;
        const std::string heading = std::string(name) == "Simulation" ? "In the simulation"
                                    : std::string(name) == "Chip"     ? "On the chip"
                                                                      : "Messages";
        b += "<section id=\"" + std::string(name) + "\"><h2>" + heading + "</h2>\n" + said + "</section>\n";
    }
    return page;
}

}  // namespace

// Returns 2 for wrong usage, 0 when the page is written, and 1 otherwise: status starts as a
// failure and only the final write can clear it.
int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: qv_make_control_help <plug-in> <class id> <help text> <page>\n");
        return 2;
    }
    // Made absolute because its folder becomes the program folder, from which the chip file is
    // found later. The file name without its extension labels the messages and the page title.
    const fs::path plugin = fs::absolute(argv[1]);
    const std::string base = plugin.stem().string();
    plat::SetProgramFolder(plat::FromUtf8(plugin.parent_path().string()));
    // The process id keeps runs going on at the same time in separate folders. The settings
    // directory must point here before the plug-in is registered and created.
    const fs::path scratch = fs::temp_directory_path() / ("qv-help-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    ::setenv("QV_SETTINGS_DIR", scratch.c_str(), 1);
    // Answers message boxes and control messages at once, so a build does not wait for a user.
    SetMessageBoxHook([](const std::wstring&, UINT, UINT) { return IDOK; });
    SetControlMessageSink([](const std::wstring&, UINT) { return 1; });

    int status = 1;
    std::string order;
    const std::map<std::string, std::string> text = ReadSections(argv[3], order);
    CLSID clsid{};
    // The class id is given on the command line without braces, while CLSIDFromString expects
    // them.
    const std::wstring id = L"{" + plat::FromUtf8(argv[2]) + L"}";
    // Each step runs only if the ones before it succeeded, and the first failure gives the one
    // message. Registration has to come before CoCreateInstance, which looks the class up.
    if (text.empty()) {
        std::fprintf(stderr, "%s: no help text in %s\n", base.c_str(), argv[3]);
    } else if (CLSIDFromString(plat::ToUtf16(id).c_str(), &clsid) != S_OK) {
        std::fprintf(stderr, "%s: no class id %s\n", base.c_str(), argv[2]);
    } else if (plat::RegisterServer(plat::FromUtf8(plugin.string())) != S_OK) {
        std::fprintf(stderr, "%s: the plug-in does not register\n", base.c_str());
    } else {
        // Declared in this block so that the control is released before the scratch folder is
        // removed.
        plat::ComPtr<IUnknown> object;
        if (CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.OutVoid()) != S_OK) {
            std::fprintf(stderr, "%s: the control is not created\n", base.c_str());
        } else {
            IQuorvaneComponentV5Ptr c(object.Get());
            c.PutClockSpeed(16000000);
            // The converter width is handed only to a control that says it is analogue.
            if (c.IsAnalogue()) c.PutPICAnalogueBits(10);
            c.PutTargetController(L"ATMEGA324P");
            c.PutQuorVaneVersion(5 * 256 + 1);
            // The chip file must belong to the controller named above; change both together.
            c.PutQvdFilename(plat::ProgramPath(L"QVD/ATMEGA324P.qvd"));
            const Page page = Describe(object.Get(), base, text);
            // With a description missing, the page file is not opened, so an earlier page stays as
            // it was and the status remains 1.
            if (!page.missing.empty()) {
                for (const std::string& macro : page.missing)
                    std::fprintf(stderr, "%s: the help text does not describe the macro %s (## Macro %s)\n",
                                 base.c_str(), macro.c_str(), macro.c_str());
            } else {
                std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
                // Title and body already hold finished HTML from Describe; escaping them again
                // here would show the entities as text.
                out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>" << page.title
                    << "</title>\n<style>body{font-family:sans-serif;max-width:50em;margin:1em auto;padding:0 "
                       "1em}section{border-top:1px solid #ccc;margin-top:1.5em}th,td{text-align:left;padding:0 "
                       "1em 0 0}h3{font-family:monospace}</style></head>\n<body>\n"
                    << page.body << "</body>\n</html>\n";
                // A page file that could not be opened also ends up here as a failure.
                status = out.good() ? 0 : 1;
            }
        }
    }
    // The error code overload keeps a failed clean-up from throwing; the result is ignored, so it
    // does not change the exit status.
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return status;
}
