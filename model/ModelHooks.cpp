/*
 * Keeps what outer layers register with the model, such as preferences, icon area, dialogs and the
 * delay window factory, and hands it back through matching getters. The values sit in
 * function-local statics, created on first use, so registration does not depend on static
 * initialisation order. Registered pointers are stored but never deleted here.
 */
#include "model/ModelHooks.h"

#include "support/ApplicationOptions.h"

namespace {

struct Hooks {
    ApplicationOptions* options = nullptr;
    bool areaKnown = false;
    // This initial size is not returned, since areaKnown is still false.
    IconAreaSize area{250, 100};
    BVIconDialogs* dialogs = nullptr;
};

Hooks& TheHooks() {
    static Hooks hooks;
    return hooks;
}

}  // namespace

void SetModelOptions(ApplicationOptions* options) {
    TheHooks().options = options;
}

ApplicationOptions& GetModelOptions() {
    static ApplicationOptions own;
    // Registering null switches back to the model's own set.
    return TheHooks().options ? *TheHooks().options : own;
}

IconAreaSize GetIconAreaSize() {
    if (TheHooks().areaKnown) return TheHooks().area;
    // Read afresh on each call until a size is set; after that the options no longer count.
    const ApplicationOptions& o = GetModelOptions();
    return {static_cast<int>(o.GetCmdWidth()), static_cast<int>(o.GetCmdHeight())};
}

void SetIconAreaSize(IconAreaSize size) {
    TheHooks().area = size;
    TheHooks().areaKnown = true;
}

void SetIconDialogs(BVIconDialogs* dialogs) {
    TheHooks().dialogs = dialogs;
}

BVIconDialogs* GetIconDialogs() {
    return TheHooks().dialogs;
}

namespace {
BVDelayWindowFactory& DelayWindowFactory() {
    static BVDelayWindowFactory factory = nullptr;
    return factory;
}
}  // namespace

void SetDelayWindowFactory(BVDelayWindowFactory factory) {
    DelayWindowFactory() = factory;
}

BVDelayWindowFactory GetDelayWindowFactory() {
    return DelayWindowFactory();
}

namespace {
bool& ImportingFlag() {
    static bool flag = false;
    return flag;
}
}  // namespace

bool IsImportingProject() {
    return ImportingFlag();
}

void SetImportingProject(bool on) {
    ImportingFlag() = on;
}
