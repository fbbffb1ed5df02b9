// Project options and the target chip, and the default-chip setting.
#include <optional>

#include "document/BVDocumentFrame.h"
#include "document/CBrevantoDoc.h"
#include "document/DocumentTexts.h"
#include "model/BVFlowline.h"
#include "model/VarManager.h"
#include "support/AppProfile.h"
#include "support/MessageBox.h"
#include "targets/BVPICDevice.h"
#include "targets/PortRef.h"

// EditProjectOptions passes this array to the chip's GetConfigWords and SetConfigWords, so its
// length has to equal the chip's limit; changing one without the other stops the build here.
static_assert(std::tuple_size_v<decltype(ProjectOptionsData::configValues)> == BVPICDevice::kMaxConfigWords);

namespace {

// An empty optional means the setting has not been read yet, while an optional holding an empty
// string means it was read and no default chip is set. Plain empty text could not tell the two
// apart.
std::optional<std::wstring>& DefaultChipCache() {
    static std::optional<std::wstring> cache;
    return cache;
}

}  // namespace

// The profile is read on the first call only. A missing setting is cached as empty text as well,
// so it is not looked up again until ResetDefaultChipCache.
std::wstring CBrevantoDoc::GetDefaultChip() {
    auto& cache = DefaultChipCache();
    if (!cache) cache = AppProfile::GetString(L"Options", L"DefaultChip", L"");
    return *cache;
}

// With write false the new name lasts only in this process's cache and the stored setting keeps
// its old value.
void CBrevantoDoc::SetDefaultChip(const std::wstring& name, bool write) {
    DefaultChipCache() = name;
    if (write) AppProfile::WriteString(L"Options", std::wstring_view(L"DefaultChip"), std::wstring_view(name));
}

void CBrevantoDoc::ResetDefaultChipCache() {
    DefaultChipCache().reset();
}

// All options are gathered into one data block, the dialog edits that block, and only then are
// they written back to the project. Returns 0 when the options were taken, -1 when the dialog was
// cancelled or there is no user interface, and LoadDevice's error when a first chip could not be
// loaded.
int CBrevantoDoc::EditProjectOptions() {
    Project& p = *m_p;
    ProjectOptionsData data;
    if (p.chip) {
        data.chipName = p.chip->GetRequestedName();
        data.fixedClock = p.chip->GetClockOverrideValue();
    } else {
        data.chipName = GetDefaultChip();
        // A project without a chip offers the default chip, and this one when no default is set,
        // so the dialog does not open with an empty chip name.
        if (data.chipName.empty()) data.chipName = L"ATMEGA324P";
    }
    data.clock = p.clock;
    data.speed = p.speed;
    data.supplementaryOn = p.supplementaryOn;
    data.codeOption1 = p.codeOption1;
    data.icdMode = p.icdMode;
    data.codeOption2 = p.codeOption2;
    data.supplementaryDefinitions = p.supplementaryDefinitions;
    data.supplementaryFunctions = p.supplementaryFunctions;
    data.title = p.title;
    data.description = p.description;
    data.icdBreakpoints = p.icd.breakpoints;
    data.icdStackSize = p.icd.stackSize;
    data.icdDelay = p.icd.delay;
    data.icdCustomPins = p.icd.customPins;
    data.icdPins = p.icd.pins;
    if (p.chip) data.hasConfig = p.chip->GetConfigWords(data.configValues, data.configNames, data.configOptions);

    if (!m_roles || !m_roles->dialogs.RunProjectOptions(*this, data)) return -1;

    if (p.chip) {
        // An unchanged name causes no reload. After a successful change the clock override is read
        // again, because the value in data came from the previous chip or the dialog.
        if (data.chipName != p.chip->GetRequestedName() && ChangeTargetChip(data.chipName))
            data.fixedClock = p.chip->GetClockOverrideValue();
    } else {
        // This branch gives the project its first chip. If loading fails, the method returns
        // before any option from the dialog has been stored.
        p.globals->RemoveChipVariables();
        int error = 0;
        p.chip = LoadDevice(data.chipName, error);
        if (!p.chip) {
            DocMessage(262, {data.chipName, std::to_wstring(error)}, MB_OK);
            return error;
        }
        if (m_roles) m_roles->chip.CreateChipView();
        // The chip's variables are added only after p.chip is set, as the call receives the
        // document and not the chip.
        p.globals->AddChipVariables(this);
        data.fixedClock = p.chip->GetClockOverrideValue();
    }
    if (data.hasConfig) {
        p.chip->SetConfigWords(data.configValues, data.configNames);
        p.chip->SetConfigOptions(data.configOptions);
    } else {
        p.chip->ResetConfig();
    }
    SetDefaultChip(data.chipName, true);
    // A chip with a clock override of 1 or more decides the clock, whatever the dialog says: an
    // override of 8000000 beats an entered 4000000, while an override of 0 leaves 4000000 in
    // force.
    p.clock = data.fixedClock >= 1 ? data.fixedClock : data.clock;
    p.title = data.title;
    p.description = data.description;
    p.supplementaryOn = data.supplementaryOn;
    p.speed = data.speed;
    p.supplementaryDefinitions = data.supplementaryDefinitions;
    p.supplementaryFunctions = data.supplementaryFunctions;
    p.codeOption1 = data.codeOption1;
    p.icdMode = data.icdMode;
    p.codeOption2 = data.codeOption2;
    p.icd.delay = data.icdDelay;
    p.icd.breakpoints = data.icdBreakpoints;
    p.icd.stackSize = data.icdStackSize;
    p.icd.customPins = data.icdCustomPins;
    // Without custom pins the debugging pins are taken from the chip now in place, so they follow
    // a chip change made in this same call.
    if (data.icdCustomPins)
        p.icd.pins = data.icdPins;
    else
        p.icd.pins = {p.chip->GetICDClockPort(), p.chip->GetICDClockPin(), p.chip->GetICDDataPort(),
                      p.chip->GetICDDataPin()};
    return 0;
}

void CBrevantoDoc::OnProjectOptions() {
    // This has to be read before EditProjectOptions, which may load the first chip. Choosing a
    // first chip does not mark the program as modified here; editing the options of a project that
    // already had one does.
    const bool hadChip = m_p->chip != nullptr;
    if (EditProjectOptions() != 0) return;
    // The components are set up after the options are stored, because they are given the project's
    // clock and the chip's data from there.
    SetupComponentsForTarget();
    if (hadChip) SetProgramModified(true, false);
    SaveUndoStep();
    RefreshViews(nullptr, false);
}

// Stops at the first macro that does not fit the chip and hands back that macro and its icon. Both
// results are optional and are set to null first, so they stay null when everything fits.
bool CBrevantoDoc::CheckTarget(BVPICDevice* chip, BVFlowline** macro, BVCommand** icon) {
    if (macro) *macro = nullptr;
    if (icon) *icon = nullptr;
    for (auto& m : m_p->macros) {
        BVMacroScope scope(m_p->globals.get(), m.get());
        BVCommand* failed = nullptr;
        // Despite its name, FindTargetMismatch returns true when the macro fits; on false, failed
        // receives the icon at fault.
        if (m->FindTargetMismatch(chip, *m_p->globals, failed)) continue;
        if (macro) *macro = m.get();
        if (icon) *icon = failed;
        return false;
    }
    return true;
}

void CBrevantoDoc::AdaptCommandsToTarget(BVPICDevice* chip) {
    for (auto& m : m_p->macros) m->AdaptToTarget(chip);
}

// The new chip is loaded beside the old one and replaces it only after the commands and the
// component pins have been checked. Each refusal returns false with the project's chip still in
// place.
bool CBrevantoDoc::ChangeTargetChip(const std::wstring& name) {
    Project& p = *m_p;
    // The port limit is static in PortRef and so shared by all port references. Each refusal below
    // sets it back to the count of the chip that stays, or to 0 when there is none.
    auto restoreLimit = [&] { PortRef::SetPortLimit(p.chip ? p.chip->GetPortCount() : 0); };
    int error = 0;
    std::unique_ptr<BVPICDevice> chip = LoadDevice(name, error);
    if (!chip) {
        restoreLimit();
        if (error > 0) DocMessage(262, {name, std::to_wstring(error)}, MB_OK);
        return false;
    }
    BVFlowline* macro = nullptr;
    BVCommand* icon = nullptr;
    // Commands are checked before pins because the pin check may disconnect pins: a chip refused
    // for its commands leaves the connections as they were.
    if (!CheckTarget(chip.get(), &macro, &icon)) {
        chip.reset();
        restoreLimit();
        // Either answer refuses the chip; Yes also takes the user to the icon that does not fit.
        if (DocMessage(136, {}, MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
            FindMacroView(macro, 0, true, true);
            GoToCommand(macro, icon);
            RefreshViews(nullptr, true);
        }
        return false;
    }
    std::wstring message;
    if (!CheckComponentPins(chip.get(), message)) {
        chip.reset();
        restoreLimit();
        ShowMessageBox(message, MB_OK);
        return false;
    }
    // Pins the new chip lacks were disconnected by the check: say so once the change stands.
    if (!message.empty()) ShowMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    // The chip view goes while the old chip still exists, since the assignment below destroys that
    // chip, and the view is created again once the new one is in place.
    if (m_roles) m_roles->chip.DestroyChipView();
    p.chip = std::move(chip);
    if (m_roles) m_roles->chip.CreateChipView();
    // The old chip's variables are removed before the new chip's are added, so that the two sets
    // do not mix. The commands are adapted last, when both the chip and its variables are in
    // place.
    p.globals->RemoveChipVariables();
    p.globals->AddChipVariables(this);
    AdaptCommandsToTarget(p.chip.get());
    SetProgramModified(true, false);
    return true;
}
