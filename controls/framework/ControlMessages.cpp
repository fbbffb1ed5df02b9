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
