/*
 * Runs a project in the simulator slice by slice and records each change of the chosen ports, with
 * the watched variables at that moment, and the variables once the main macro's end is reached. A
 * breakpoint on the main macro's last command marks that end, and delays read a counter that
 * advances on each read instead of real time. The counter and the tick source are shared by the
 * whole process, so two runs must not overlap.
 */
#include <map>

#include "cgen/ExampleRun.h"
#include "document/CBrevantoDoc.h"
#include "engine/KTE_Core.h"
#include "model/BVCommand.h"
#include "model/BVDelayCmd.h"
#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/Variable.h"
#include "platform/text/Text.h"
#include "targets/PortState.h"

namespace examplechip {

namespace {

std::uint32_t g_delayClock = 0;

// Reads give 0, 1, 2 and so on, so a delay depends on how often the clock is polled, not on the
// host's speed.
std::uint32_t SteppedClock() {
    return g_delayClock++;
}

std::string Read(BVExecContext& context, const Watch& w) {
    KTE_Var* v = context.GetCore().GetGlobals().Find(w.name);
    if (!v) return "<no variable " + plat::ToUtf8(w.name) + ">";
    switch (w.type) {
        case VAR_FLOAT:
            return FloatText(v->GetFloat(0));
        case VAR_STRING:
            return StringText(plat::ToUtf8(v->GetString(0)));
        default:
            return IntText(v->GetInt64(0));
    }
}

Values ReadAll(BVExecContext& context, const std::vector<Watch>& watches) {
    Values values;
    for (const Watch& w : watches) values[w.name] = Read(context, w);
    return values;
}

}  // namespace

Observation RunInSimulation(CBrevantoDoc& document, const std::vector<Watch>& watches, const std::string& ports,
                            std::size_t maxChanges, std::size_t maxSteps, std::uint64_t maxInstructions) {
    Observation o;
    BVCommand* end = document.GetFirstMacro() ? document.GetFirstMacro()->GetLastCommand() : nullptr;
    if (!end) {
        o.log = "the project has no main macro";
        return o;
    }
    end->SetBreakpoint(true, 0);
    g_delayClock = 0;
    SetDelayTickSource(&SteppedClock);
    // Undoes both settings on each return path from here on; the early return above comes before
    // either is made.
    struct Restore {
        BVCommand* end;
        ~Restore() {
            SetDelayTickSource(nullptr);
            end->SetBreakpoint(false, 0);
        }
    } restore{end};

    if (!document.StartSimulation(false)) {
        o.log = "the simulation did not start";
        return o;
    }
    std::map<char, DWORD> last;
    // Ports count as 0 before the run, so a first value of 0 is not recorded as a change.
    for (char port : ports) last[port] = 0;
    std::uint32_t counted = document.GetExecContext() ? document.GetExecContext()->GetCore().GetStepCount() : 0;
    for (std::size_t step = 0; step < maxSteps; ++step) {
        const bool going = document.RunTimeSlice(0);
        BVExecContext* context = document.GetExecContext();
        if (!going || !context) {
            o.log = "the run stopped before the main macro's end icon";
            return o;
        }
        // The core counts in 32 bits; a step runs far fewer than 2^32 instructions.
        const std::uint32_t count = context->GetCore().GetStepCount();
        // Unsigned subtraction stays right when the counter wraps: from 4294967290 to 5 gives 11.
        o.instructions += count - counted;
        counted = count;
        if (maxInstructions && o.instructions > maxInstructions) {
            o.log = "the program ran more than " + std::to_string(maxInstructions) + " engine instructions (" +
                    std::to_string(step + 1) + " steps)";
            document.StopSimulation();
            return o;
        }
        for (char port : ports) {
            const DWORD value = context->GetPortState()->GetPortValue(port - 'A') & 0xFF;
            if (value == last[port]) continue;
            last[port] = value;
            o.changes.push_back({port, value, ReadAll(*context, watches)});
        }
        // Zero means no limit; leaving here keeps ended false.
        if (maxChanges && o.changes.size() >= maxChanges) {
            o.ok = true;
            break;
        }
        // Tested after the ports, so a change made in the last slice is still recorded.
        if (document.IsSimulationPaused()) {
            o.ok = o.ended = true;
            o.end = ReadAll(*context, watches);
            break;
        }
    }
    if (!o.ok) o.log = "the program did not end in " + std::to_string(maxSteps) + " steps";
    document.StopSimulation();
    return o;
}

}  // namespace examplechip
