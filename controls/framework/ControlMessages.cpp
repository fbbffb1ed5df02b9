#include "controls/framework/ControlMessages.h"

#include "support/MessageBox.h"

namespace {
ControlMessageSink& Sink() {
    static ControlMessageSink sink;
    return sink;
}
}  // namespace

ControlMessageSink SetControlMessageSink(ControlMessageSink sink) {
    ControlMessageSink before = std::move(Sink());
    Sink() = std::move(sink);
    return before;
}

int ControlMessageBox(std::wstring_view text, UINT type) {
    if (const ControlMessageSink& sink = Sink()) return sink(std::wstring(text), type);
    return ShowMessageBox(text, type);
}

namespace {
ControlInputSink& InputSink() {
    static ControlInputSink sink;
    return sink;
}
ControlBeepSink& BeepSink() {
    static ControlBeepSink sink;
    return sink;
}
}  // namespace

ControlInputSink SetControlInputSink(ControlInputSink sink) {
    ControlInputSink before = std::move(InputSink());
    InputSink() = std::move(sink);
    return before;
}

const ControlInputSink& CurrentControlInputSink() {
    return InputSink();
}

ControlBeepSink SetControlBeepSink(ControlBeepSink sink) {
    ControlBeepSink before = std::move(BeepSink());
    BeepSink() = std::move(sink);
    return before;
}

const ControlBeepSink& CurrentControlBeepSink() {
    return BeepSink();
}
