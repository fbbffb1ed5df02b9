#include "document/RunPreparation.h"

#include <time.h>

#include <string>

#include "engine/KTE_Core.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/BVIconRuns.h"
#include "model/BVProject.h"
#include "model/Calculation.h"

namespace {

double PreparationClockMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

RunPreparation::RunPreparation() = default;
RunPreparation::~RunPreparation() = default;

void RunPreparation::Restart() {
    m_phase = Phase::Compile;
    m_macro = 0;
    m_next = nullptr;
    m_nextId = 0;
    m_core.reset();
}

BVCommand* RunPreparation::Resume(BVProject& document) const {
    BVFlowline* macro = document.GetMacro(m_macro);
    if (!macro || !m_next) return nullptr;
    // A freed icon's address may come back: the id must still lead to it, in this macro.
    return macro->LookupCommand(m_nextId) == m_next && m_next->GetFlowline() == macro ? m_next : nullptr;
}

void RunPreparation::Advance(BVCommand* next) {
    m_next = next;
    m_nextId = next ? next->GetId() : 0;
    if (next) return;
    ++m_macro;
}

bool RunPreparation::Step(BVProject& document, double budgetMs) {
    if (m_phase == Phase::Done) return false;
    if (m_phase == Phase::Compile && m_macro == 0 && !m_next) {
        // What is made ahead stays in memory until the program changes: a very large
        // project's start does its own work instead.
        int icons = 0;
        for (int i = 0; i < document.GetMacroCount() && icons <= kMaxIcons; ++i)
            if (BVFlowline* macro = document.GetMacro(i)) icons += macro->CountIcons();
        if (icons > kMaxIcons) {
            m_phase = Phase::Done;
            return false;
        }
    }
    const double start = PreparationClockMs();
    double deadline = start + budgetMs;
    auto stop = [&deadline, count = 0]() mutable { return (++count & 31) == 0 && PreparationClockMs() >= deadline; };
    if (m_phase == Phase::Compile) {
        BeginParseScope(&document);
        struct End {
            ~End() { EndParseScope(); }
        } end;
        // Opening the scope declares the whole project: a slice does at least as much again.
        const double opened = PreparationClockMs() - start;
        if (opened * 2 > budgetMs) deadline = start + opened * 3;
        for (; m_macro < document.GetMacroCount();) {
            BVFlowline* macro = document.GetMacro(m_macro);
            BVCommand* from = Resume(document);
            if (!from) from = macro ? macro->GetFirstCommand() : nullptr;
            BVCommand* next = nullptr;
            if (from) {
                for (BVCommand* icon : BVFlowline::CommandRange(&from->link)) {
                    if (icon != from && stop()) {
                        next = icon;
                        break;
                    }
                    // As the start's check does; an icon in error stays for the start to report.
                    BVCommand* failed = nullptr;
                    std::wstring error;
                    icon->FindExpressionError(failed, error);
                }
            }
            Advance(next);
            if (next) return true;
        }
        m_phase = Phase::Runs;
        m_macro = 0;
        m_next = nullptr;
        m_nextId = 0;
        return true;
    }
    if (!m_core) {
        m_core = std::make_unique<KTE_Core>();
        document.DeclareProject(*m_core);
    }
    for (; m_macro < document.GetMacroCount();) {
        BVFlowline* macro = document.GetMacro(m_macro);
        BVCommand* next = nullptr;
        if (macro) {
            // The macro's call record holds its locals and parameters, as in the run.
            m_core->PushCall(macro, nullptr, 0, 0);
            next = macro->GetIconRuns().BuildAhead(*macro, Resume(document), *m_core, stop);
            m_core->PopCall();
        }
        Advance(next);
        if (next) return true;
    }
    m_phase = Phase::Done;
    m_core.reset();
    return false;
}
