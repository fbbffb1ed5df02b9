#pragma once
// The progress window of a long simulated delay: the delay's length, its progress, and buttons
// that cut it short, optionally pausing or stopping the run. Modeless, one per delay icon.
#include <wx/weakref.h>

#include "model/ModelHooks.h"
#include "platform/ui/Dialog.h"

class DlgSimulDelay : public plat::ui::Dialog {
public:
    static constexpr UINT kCmdPause = 32784;
    static constexpr UINT kCmdStop = 32785;

    // Made hidden; owner receives the pause and stop commands.
    explicit DlgSimulDelay(wxWindow* owner);
    // The factory the model is given: the delay icon owns a link to a window that the
    // program's top window owns (so either may go first).
    static BVDelayWindow* Make();
    // The window behind a link that Make gave; null when it is gone.
    static DlgSimulDelay* WindowOf(BVDelayWindow* link);

    void SetDelayState(DelayState* state) { m_state = state; }
    void Start(std::uint32_t seconds, bool buttonsEnabled);
    void SetProgress(int position);

    void OnCancel() override;
    // Buttons 3 and 4: cancel, then the pause or stop command to the owner.
    void CancelAndPost(UINT command);

    int GetPosition() const;
    wxString GetText() const;

private:
    DelayState* m_state = nullptr;
    wxWeakRef<wxWindow> m_owner;
};
