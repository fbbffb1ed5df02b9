/*
 * Gathers plain icons that reach one another by jumps or by following on, and writes their code
 * into one block with flowchart jumps turned into jumps between labels. Find is the way in: it
 * answers from m_starts and on a miss calls Build, which enters all the gathered icons as starts
 * in the same run. m_runs owns the runs and m_starts points into them, so the two are emptied
 * together. Find compares breakpoints, while Revalidate compares icons, code and jumps. Once the
 * macro may have changed, Revalidate has to come before Find, which uses the stored icon pointers
 * without looking them up.
 */
#include "model/BVIconRuns.h"

#include <algorithm>
#include <typeinfo>

#include "engine/KTE_Flat.h"
#include "engine/KTE_Instr.h"
#include "model/BVCalculationCmd.h"
#include "model/BVCommand.h"
#include "model/BVDecisionCmd.h"
#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/BVLoopCmd.h"

namespace {

// Caps the icons of one run. An icon reached after that is refused, so the block leaves to it, and
// it can still start a run of its own through Find.
constexpr std::size_t kMaxIcons = 256;

BVCommand* NextSibling(const BVCommand* icon) {
    return icon->link.next ? AsCommand(icon->link.next->owner) : nullptr;
}

// The code the icon's run performs at part when performing it is all the run does. (Only
// these classes and those derived from them are of these kinds.)
const KTE_Code* CodeOf(const BVCommand* icon, std::uint8_t part) {
    switch (icon->GetKind()) {
        case kKindCalculation:
            return part == 0 ? &static_cast<const BVCalculationCmd*>(icon)->GetProgram() : nullptr;
        case kKindDecision:
            return part == 0 ? &static_cast<const BVDecisionCmd*>(icon)->GetProgram() : nullptr;
        case kKindLoop:
            // A loop can have code at both parts, unlike the two kinds above, which have none at
            // part 1.
            return static_cast<const BVLoopCmd*>(icon)->GetSimulationCode(part);
        default:
            return nullptr;
    }
}

// The version of what the icon's code at part was made from, apart from its jumps: a
// calculation keeps its code from run to run, a decision or loop makes it again from its
// condition and its jumps.
std::uint64_t SourceOf(BVCommand* icon, std::uint8_t part) {
    switch (icon->GetKind()) {
        case kKindDecision:
            return static_cast<BVDecisionCmd*>(icon)->GetCondition().GetProgramVersion();
        case kKindLoop:
            return static_cast<BVLoopCmd*>(icon)->GetCondition().GetProgramVersion();
        default: {
            const KTE_Code* code = CodeOf(icon, part);
            return code ? code->GetVersion() : 0;
        }
    }
}

const KTE_Instr_Goto* AsGoto(const KTE_Instr* instr) {
    // The exact type is compared, so an instruction of a derived class is not taken for a plain
    // goto. The pointer must not be null.
    return typeid(*instr) == typeid(KTE_Instr_Goto) ? static_cast<const KTE_Instr_Goto*>(instr) : nullptr;
}

const KTE_Instr_GotoCond* AsGotoCond(const KTE_Instr* instr) {
    return typeid(*instr) == typeid(KTE_Instr_GotoCond) ? static_cast<const KTE_Instr_GotoCond*>(instr) : nullptr;
}

bool AnyBreakpoint(const BVCommand* icon) {
    return icon->GetFlag(kFlagBreakpoint, 0) || icon->GetFlag(kFlagBreakpoint, 1);
}

// Where a flowchart jump to target at flag arrives (the walk of KTE_Core::SetNextCommand).
BVCommand* Arrival(BVCommand* target, std::uint8_t flag, std::uint8_t& part) {
    // The walk takes p in and may change it, so the arrival part can differ from the flag. With a
    // null target nothing is walked and part is just the flag.
    int p = flag;
    BVCommand* at = target ? FindNextCommandToRun(target->GetFlowline(), target, p) : nullptr;
    part = static_cast<std::uint8_t>(p);
    return at;
}

// The flowchart jumps of a code as they stand, without where they arrive.
std::vector<BVIconRuns::Jump> JumpsOf(const KTE_Code& code) {
    std::vector<BVIconRuns::Jump> jumps;
    for (std::uint32_t i = 0; i < code.GetSize(); ++i) {
        const KTE_Instr* instr = code.At(i);
        BVIconRuns::Jump j;
        // The position is kept because an equal jump at another instruction still means that the
        // code changed.
        j.at = i;
        if (auto* g = AsGoto(instr)) {
            j.target = g->GetTarget();
            j.flag = g->GetFlag();
        } else if (auto* c = AsGotoCond(instr)) {
            j.conditional = true;
            j.target = c->GetTarget();
            j.flag = c->GetFlag();
            j.number = c->GetNumber();
            j.expected = c->GetExpected();
        } else {
            continue;
        }
        jumps.push_back(j);
    }
    return jumps;
}

// Whether the code's jumps are those of the block still: the same icons, still in the
// macro, and arriving where they did.
bool JumpsStand(const KTE_Code& code, const std::vector<BVIconRuns::Jump>& made, const BVFlowline& macro,
                bool sameIcons) {
    const std::vector<BVIconRuns::Jump> now = JumpsOf(code);
    if (now.size() != made.size()) return false;
    for (std::size_t k = 0; k < now.size(); ++k) {
        const BVIconRuns::Jump& a = now[k];
        const BVIconRuns::Jump& b = made[k];
        if (a.at != b.at || a.conditional != b.conditional || a.target != b.target || a.flag != b.flag ||
            a.number != b.number || a.expected != b.expected)
            return false;
        // The target must be looked up before Arrival, which reads it: the stored pointer may
        // belong to an icon that is gone. Comparing the pointers above is harmless, as it reads
        // neither icon.
        if (b.target && !sameIcons && macro.LookupCommand(b.targetId) != b.target) return false;
        std::uint8_t part = 0;
        if (Arrival(b.target, b.flag, part) != b.arrival || part != b.arrivalPart) return false;
    }
    return true;
}

}  // namespace

bool BVIconRuns::IsPlain(const BVCommand* icon, std::uint8_t part) {
    if (!icon || part > 1 || !icon->IsActive(part)) return false;
    const KTE_Code* code = CodeOf(icon, part);
    // Empty code does not count as plain, so a node in a run has at least one instruction of its
    // own.
    if (!code || code->GetSize() == 0) return false;
    for (std::uint32_t i = 0; i < code->GetSize(); ++i) {
        const KTE_Instr& instr = *code->At(i);
        if (!KTE_IsPlainInstr(instr) && !AsGoto(&instr) && !AsGotoCond(&instr)) return false;
    }
    return true;
}

const BVIconRuns::Node& BVIconRuns::Run::NodeAt(std::uint32_t instruction) const {
    // Finds the first node that starts after the instruction and steps back one. With labels 0 and
    // 5, instruction 4 belongs to node 0 and instruction 5 to node 1. The exits behind the last
    // icon fall to the last node.
    auto it = std::upper_bound(nodes.begin(), nodes.end(), instruction,
                               [](std::uint32_t i, const Node& n) { return i < n.label; });
    return it == nodes.begin() ? nodes.front() : *(it - 1);
}

void BVIconRuns::Clear() {
    m_starts.clear();
    m_runs.clear();
}

void BVIconRuns::Revalidate(const BVFlowline& macro, std::uint64_t run) {
    m_checkedFor = run;
    // While the macro's id map stands, every icon it held is there still.
    const std::uint64_t idChanges = macro.GetIdMapChanges();
    const bool sameIcons = idChanges == m_idChanges;
    m_idChanges = idChanges;
    auto holds = [&](const Run& run) {
        // An excluded icon needs this check too, since Find later reads its breakpoint flags
        // through the stored pointer.
        for (size_t k = 0; k < run.excluded.size() && !sameIcons; ++k)
            if (macro.LookupCommand(run.excludedIds[k]) != run.excluded[k]) return false;
        for (const Node& n : run.nodes) {
            // The lookup comes first so that IsActive is not called on an icon that has left the
            // macro.
            if ((!sameIcons && macro.LookupCommand(n.id) != n.icon) || !n.icon->IsActive(n.part)) return false;
            const KTE_Code* code = CodeOf(n.icon, n.part);
            // Comparing the pointers first also covers a null code, as n.code is never null, so
            // GetSize is reached with a valid one.
            if (code != n.code || code->GetSize() != n.size || SourceOf(n.icon, n.part) != n.source) return false;
            // A calculation without jumps is settled by its version alone. For code whose version
            // differs from its source the jumps are compared even when none were stored, because
            // it may have gained one.
            if ((!n.jumps.empty() || n.source != code->GetVersion()) && !JumpsStand(*code, n.jumps, macro, sameIcons))
                return false;
            int p = 0;
            // The follower is walked again just as Build did it, from the next sibling at part 0,
            // so an icon inserted, removed or moved behind this one shows up here.
            BVCommand* next = FindNextCommandToRun(n.icon->GetFlowline(), NextSibling(n.icon), p);
            if (next != n.next || p != n.nextPart) return false;
        }
        return true;
    };
    // One stale run drops them all. Build keeps icons of other runs out of a new run, so the
    // division into runs depends on all of them.
    for (const auto& run : m_runs) {
        if (!holds(*run)) {
            Clear();
            return;
        }
    }
    // Entries without a run are forgotten, so the next Find tests those icons again.
    for (auto it = m_starts.begin(); it != m_starts.end();) it = it->second.run ? std::next(it) : m_starts.erase(it);
}

BVCommand* BVIconRuns::BuildAhead(const BVFlowline& macro, BVCommand* from, KTE_Core& core,
                                  const std::function<bool()>& stop) {
    if (!from) from = macro.GetFirstCommand();
    if (!from) return nullptr;
    // Checked just when starting at the top, not when going on from a later icon. Passing
    // m_checkedFor back leaves CheckedFor as it was.
    if (from == macro.GetFirstCommand()) Revalidate(macro, m_checkedFor);
    for (BVCommand* icon : BVFlowline::CommandRange(&from->link)) {
        // The first icon is handled without asking stop, so each call gets at least one icon
        // further even if stop is already true.
        if (icon != from && stop()) return icon;
        const Start start = Find(icon, 0);
        if (start.run) KTE_LowerAhead(start.run->code, core);
    }
    return nullptr;
}

BVIconRuns::Start BVIconRuns::Find(BVCommand* icon, std::uint8_t part) {
    // Nothing is stored for an icon with a breakpoint, so it can be found as soon as the
    // breakpoint is gone.
    if (part > 1 || AnyBreakpoint(icon)) return {};
    auto it = m_starts.find(Key(icon, part));
    if (it != m_starts.end() && it->second.run) {
        Run& run = *it->second.run;
        // The change count covers breakpoints anywhere, so an equal count settles it at once,
        // while a different one may have nothing to do with this run.
        if (run.breakpoints == BVCommand::GetBreakpointChanges()) return it->second;
        bool changed = false;
        for (const Node& n : run.nodes) changed = changed || AnyBreakpoint(n.icon);
        // An excluded icon that lost its breakpoint could now join, so this counts as a change as
        // well.
        for (const BVCommand* x : run.excluded) changed = changed || !AnyBreakpoint(x);
        if (!changed) {
            // The new count is noted so that later lookups take the short way again.
            run.breakpoints = BVCommand::GetBreakpointChanges();
            return it->second;
        }
        // This destroys the run that the reference and the iterator lead to, so neither may be
        // used after it.
        Clear();
        it = m_starts.end();
    }
    if (it != m_starts.end()) return it->second;
    if (!IsPlain(icon, part)) {
        m_starts[Key(icon, part)] = Start{};
        return {};
    }
    Build(icon, part);
    return m_starts[Key(icon, part)];
}

BVIconRuns::Run* BVIconRuns::Build(BVCommand* icon, std::uint8_t part) {
    auto run = std::make_unique<Run>();
    run->breakpoints = BVCommand::GetBreakpointChanges();
    std::unordered_map<std::uintptr_t, std::uint32_t> index;
    std::vector<Node>& nodes = run->nodes;
    // The node of an icon, added when it can join the run; -1 when it cannot.
    auto node = [&](BVCommand* at, std::uint8_t p) -> std::int64_t {
        if (!at || p > 1) return -1;
        const auto key = Key(at, p);
        // An icon already in this run is answered before m_starts is asked. This also ends the
        // gathering when jumps form a cycle.
        if (auto found = index.find(key); found != index.end()) return found->second;
        const auto taken = m_starts.find(key);
        if (taken != m_starts.end()) return -1;  // in another run, or not plain
        if (nodes.size() >= kMaxIcons || !IsPlain(at, p)) return -1;
        if (AnyBreakpoint(at)) {
            // An icon reached along several ways is listed here more than once, which the checks
            // over the list tolerate.
            run->excluded.push_back(at);
            run->excludedIds.push_back(at->GetId());
            return -1;
        }
        Node n;
        n.icon = at;
        n.id = at->GetId();
        n.part = p;
        int np = 0;
        // The flowline is passed along with the sibling because the sibling is null for the last
        // icon.
        n.next = FindNextCommandToRun(at->GetFlowline(), NextSibling(at), np);
        n.nextPart = static_cast<std::uint8_t>(np);
        nodes.push_back(n);
        index.emplace(key, static_cast<std::uint32_t>(nodes.size() - 1));
        return static_cast<std::int64_t>(nodes.size() - 1);
    };
    // Find has already tested this icon, so it becomes node 0 and the block begins with it.
    node(icon, part);
    // The list grows while it is walked, so icons added by one node are searched in their turn.
    // Adding may move the nodes, hence the access by index rather than by a kept reference.
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        const KTE_Code& code = *CodeOf(nodes[k].icon, nodes[k].part);
        for (std::uint32_t i = 0; i < code.GetSize(); ++i) {
            const KTE_Instr* instr = code.At(i);
            std::uint8_t p = 0;
            if (auto* g = AsGoto(instr))
                node(Arrival(g->GetTarget(), g->GetFlag(), p), p);
            else if (auto* c = AsGotoCond(instr))
                node(Arrival(c->GetTarget(), c->GetFlag(), p), p);
        }
        node(nodes[k].next, nodes[k].nextPart);
    }

    // Each icon: its start, its code, the step to what follows it; then one exit for each
    // conditional jump out of the run.
    std::uint32_t at = 0, locals = 0;
    // Labels are set for all nodes before any code is written, since a jump may lead forward to a
    // node not yet written.
    for (Node& n : nodes) {
        const KTE_Code& code = *CodeOf(n.icon, n.part);
        n.code = &code;
        n.size = code.GetSize();
        n.source = SourceOf(n.icon, n.part);
        n.jumps = JumpsOf(code);
        for (Jump& j : n.jumps) {
            j.targetId = j.target ? j.target->GetId() : 0;
            j.arrival = Arrival(j.target, j.flag, j.arrivalPart);
        }
        n.label = at;
        // The two extra places are the icon start before the code and the closing step after it.
        // Codes of 3 and 1 instructions get labels 0 and 5, and the exits begin at 8.
        at += code.GetSize() + 2;
        // The block takes the largest local count, not the sum: icons with 2 and 5 locals need 5.
        if (code.GetLocalCount() > locals) locals = code.GetLocalCount();
    }
    auto inside = [&](BVCommand* target, std::uint8_t p) -> std::int64_t {
        if (!target) return -1;
        auto found = index.find(Key(target, p));
        return found == index.end() ? -1 : static_cast<std::int64_t>(nodes[found->second].label);
    };
    std::vector<std::unique_ptr<KTE_Instr>> exits;
    KTE_Code& block = run->code;
    for (std::uint32_t k = 0; k < nodes.size(); ++k) {
        const Node& n = nodes[k];
        const KTE_Code& code = *CodeOf(n.icon, n.part);
        block.Append(std::make_unique<KTE_Instr_Icon>(&m_iconRun, n.icon, n.part, k));
        const std::uint32_t base = n.label + 1;
        for (std::uint32_t i = 0; i < code.GetSize(); ++i) {
            const KTE_Instr* instr = code.At(i);
            std::uint8_t p = 0;
            if (auto* g = AsGoto(instr)) {
                BVCommand* to = Arrival(g->GetTarget(), g->GetFlag(), p);
                const std::int64_t label = inside(to, p);
                if (label >= 0)
                    block.Append(std::make_unique<KTE_Instr_Jump>(static_cast<std::uint32_t>(label), true));
                else
                    block.Append(std::make_unique<KTE_Instr_Leave>(g->GetTarget(), g->GetFlag(), true));
            } else if (auto* c = AsGotoCond(instr)) {
                BVCommand* to = Arrival(c->GetTarget(), c->GetFlag(), p);
                std::int64_t label = inside(to, p);
                if (label < 0) {
                    // The exit's place is known before it is written: with the icons ending at 8,
                    // the first exit is 8 and the second 9. The exits must therefore be appended
                    // in this order and directly after the last icon.
                    label = at + static_cast<std::int64_t>(exits.size());
                    exits.push_back(std::make_unique<KTE_Instr_Leave>(c->GetTarget(), c->GetFlag(), false));
                }
                block.Append(std::make_unique<KTE_Instr_JumpCond>(static_cast<std::uint32_t>(label), c->GetNumber(),
                                                                  c->GetExpected()));
            } else {
                std::unique_ptr<KTE_Instr> copy = instr->Clone();
                if (typeid(*copy) == typeid(KTE_Instr_BranchCond)) {
                    auto* branch = static_cast<KTE_Instr_BranchCond*>(copy.get());
                    // Branch targets count from the start of the icon's own code, so they are
                    // shifted past the icon start. At label 5, target 2 becomes 8, and a target
                    // equal to the code's size lands on the closing step.
                    branch->SetTarget(branch->GetTarget() + base);
                }
                block.Append(std::move(copy));
            }
        }
        const std::int64_t label = inside(n.next, n.nextPart);
        if (label >= 0)
            block.Append(std::make_unique<KTE_Instr_Jump>(static_cast<std::uint32_t>(label), false));
        else
            block.Append(std::make_unique<KTE_Instr_Leave>(n.next, n.nextPart, false));
    }
    for (auto& exit : exits) block.Append(std::move(exit));
    block.SetLocalCount(locals);
    // The address stays good after the move into m_runs, since the vector holds pointers and its
    // growth does not move the run itself.
    Run* made = run.get();
    for (std::uint32_t k = 0; k < nodes.size(); ++k) m_starts[Key(nodes[k].icon, nodes[k].part)] = Start{made, k};
    m_runs.push_back(std::move(run));
    return made;
}
