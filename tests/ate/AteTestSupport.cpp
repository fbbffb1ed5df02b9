/*
 * Runs ATE scripts without a user interface and turns their log into lines a test can check. A
 * ScriptHost registers itself with the engine, keeps the one open document and answers message
 * boxes from a queue. RunScript loads a script, steps it and collects the log, which HasLine, Dump
 * and Printed read. The engine calls the registered host while RunScript reads the boxes of its
 * argument, so both must be the same object.
 */
#include "ate/AteTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "document/CBrevantoDoc.h"
#include "document/ProjectDocumentFactory.h"
#include "engine/KTE_Exception.h"
#include "model/BVCalculationCmd.h"
#include "model/BVFlowline.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"

namespace atetest {

ScriptHost::ScriptHost() {
    KT_ATE::SetHost(this);
}

ScriptHost::~ScriptHost() {
    KT_ATE::Shutdown();
    KT_ATE::SetHost(nullptr);
    // The document was given the frame's roles and the panel's address. As doc is declared before
    // both, it would otherwise be destroyed after them.
    CloseAllDocuments();
}

CBrevantoDoc* ScriptHost::OpenDocument(const std::wstring& path) {
    CloseAllDocuments();
    std::unique_ptr<CBrevantoDoc> opened = CreateProjectDocument();
    opened->SetRoles(frame.Roles());
    opened->SetPanelHost(&panel);
    // doc is set only on success, so after a failed open GetDocument returns null, the former
    // document being closed already.
    if (!opened->OnOpenDocument(path)) return nullptr;
    doc = std::move(opened);
    return doc.get();
}

void ScriptHost::CloseAllDocuments() {
    if (doc) doc->OnCloseDocument();
    doc.reset();
}

int ScriptHost::ShowPlainMessageBox(const std::wstring& text, UINT type) {
    boxes.push_back(text);
    // The type also carries icon and default-button flags, hence the mask. A box that isn't yes/no
    // takes no queued answer.
    if ((type & MB_TYPEMASK) != MB_YESNO) return IDOK;
    if (answers.empty()) return IDYES;
    const int a = answers.front();
    answers.pop_front();
    return a;
}

std::vector<std::wstring> LogLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::wistringstream in(text);
    std::wstring line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        // "dd-mm-yy[HH:MM:SS] " is 19 characters.
        lines.push_back(line.size() >= 19 ? line.substr(19) : line);
    }
    return lines;
}

RunResult RunScript(const std::filesystem::path& folder, const std::string& script, ScriptHost& host,
                    const std::wstring& argument, int maxSteps) {
    RunResult r;
    const auto file = folder / "script.xml";
    std::ofstream(file, std::ios::binary) << script;
    // Drops log text and boxes left by an earlier run, which could otherwise show up in this one's
    // lines.
    KT_ATE::ClearUnwrittenLog();
    host.boxes.clear();
    r.loaded = KT_ATE::Load(plat::FromUtf8(file.string()), argument);
    if (!r.loaded) return r;
    std::wstring logFile;
    for (int i = 0; i < maxSteps; ++i) {
        // The last non-empty name is kept, as the engine may no longer report it once the script
        // has ended.
        if (!KT_ATE::GetLogFileName().empty()) logFile = KT_ATE::GetLogFileName();
        if (!KT_ATE::Step()) {
            r.ended = true;
            break;
        }
    }
    // A script that used up its steps is stopped here; ended stays false, which tells it from one
    // that finished.
    if (!r.ended) KT_ATE::Shutdown();
    r.failed = KT_ATE::EndedWithError();
    std::wstring text;
    for (const std::wstring& box : host.boxes) {
        const std::wstring head = L"Unwritten log messages:\r\n";
        if (box.rfind(head, 0) == 0) text += box.substr(head.size());
    }
    if (!logFile.empty()) {
        std::ifstream in(plat::ToUtf8(logFile), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        text = plat::FromUtf8(bytes.str()) + text;
    }
    r.lines = LogLines(text);
    return r;
}

bool HasLine(const RunResult& r, const std::wstring& line) {
    for (const auto& l : r.lines)
        if (l == line) return true;
    return false;
}

std::string Dump(const RunResult& r) {
    std::string text;
    for (const auto& l : r.lines) text += plat::ToUtf8(l) + "\n";
    return text;
}

std::vector<std::wstring> Printed(const RunResult& r) {
    std::vector<std::wstring> out;
    for (const auto& l : r.lines)
        if (l.rfind(L"> ", 0) == 0) out.push_back(l.substr(2));
    return out;
}

void WriteProject(const std::filesystem::path& path, const std::wstring& chip,
                  const std::vector<std::wstring>& calculation) {
    std::unique_ptr<CBrevantoDoc> doc = CreateProjectDocument();
    ChipFrame frame;
    frame.chip = chip;
    CPanelHost panel;
    doc->SetRoles(frame.Roles());
    doc->SetPanelHost(&panel);
    // ASSERT_TRUE only returns from this function, so the calling test goes on after a failure.
    ASSERT_TRUE(doc->OnNewDocument());
    if (!calculation.empty()) {
        auto* icon = new BVCalculationCmd;
        for (const std::wstring& line : calculation) icon->AddCalculation(line);
        BVFlowline* main = doc->GetFirstMacro();
        main->InsertCommand(icon, main->GetFirstCommand());
    }
    ASSERT_TRUE(doc->OnSaveDocument(plat::FromUtf8(path.string())));
    doc->OnCloseDocument();
}

}  // namespace atetest

namespace {

// The engine's error texts come from the program's English texts (tests/app/AppTestSupport.cpp
// loads them for every test of this program).
[[maybe_unused]] const bool g_textLoader = (KTE_SetTextLoader(&LanguageText), true);

}  // namespace
