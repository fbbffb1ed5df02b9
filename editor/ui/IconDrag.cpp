/*
 * Passes icon drags to the flowchart views as queued events carrying a message number and two
 * integers. The router handles them once attached to the frame that receives them. A drop lands at
 * the last position message's point, so positions must arrive before it.
 */
#include "editor/ui/IconDrag.h"

#include <cstdint>

#include "editor/ui/CBrevantoView.h"
#include "editor/ui/FlowViewHost.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"

wxDEFINE_EVENT(QV_EVT_ICON_DRAG, wxCommandEvent);

long PackScreenPoint(int x, int y) {
    // Going through 16 bits keeps a negative x out of the y half: (-5, 10) packs as 0x000AFFFB,
    // and the signed casts in UnpackScreenPoint restore -5. Coordinates must fit in 16 signed
    // bits.
    return static_cast<long>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) |
                             static_cast<std::uint16_t>(x));
}

void UnpackScreenPoint(long packed, int& x, int& y) {
    const auto bits = static_cast<std::uint32_t>(packed);
    x = static_cast<std::int16_t>(bits & 0xFFFF);
    y = static_cast<std::int16_t>(bits >> 16);
}

void PostIconDragMessage(wxEvtHandler& target, int message, long wParam, long lParam) {
    auto* event = new wxCommandEvent(QV_EVT_ICON_DRAG, message);
    event->SetInt(static_cast<int>(wParam));
    event->SetExtraLong(lParam);
    // The queue takes ownership of the event, so it is not deleted here.
    wxQueueEvent(&target, event);
}

void IconDragRouter::Attach(wxEvtHandler& frame) {
    // The handler captures this router, which must therefore outlive the binding.
    frame.Bind(QV_EVT_ICON_DRAG,
               [this](wxCommandEvent& event) { Handle(event.GetId(), event.GetInt(), event.GetExtraLong()); });
}

void IconDragRouter::Handle(int message, long wParam, long lParam) {
    switch (message) {
        case kMsgDragPosition: {
            int x = 0, y = 0;
            UnpackScreenPoint(lParam, x, y);
            // Stored even when no view is under the point, so a drop outside the views finds none
            // and is ignored.
            m_last = {x, y};
            if (CBrevantoView* view = m_views.FindViewAtPoint(m_last)) view->DragOver(wParam != 0, x, y);
            break;
        }
        case kMsgDropIcon: {
            CBrevantoView* view = m_views.FindViewAtPoint(m_last);
            if (!view) break;
            BVFlowline* macro = view->GetMacro();
            BVProject* project = macro ? macro->GetDocument() : nullptr;
            // Drops are ignored while the document simulates.
            if (project && project->IsSimulationRunning()) break;
            view->DropIconAt(static_cast<int>(wParam), lParam, m_last.x, m_last.y);
            break;
        }
        case kMsgDragStarted:
            if (CBrevantoView* view = m_views.GetActiveFlowView()) view->SetDragStarting();
            break;
        default:
            break;
    }
}
