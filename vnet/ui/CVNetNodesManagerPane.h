#pragma once
// "Manage Nodes": which of the project's network-capable components take part in the net.
// Two lists, off the net and on it, refreshed every two seconds from the document; the
// buttons or a double-click move a component between them.
#include <wx/panel.h>
#include <wx/timer.h>

#include <string>
#include <vector>

#include "vnet/client/IVNetDocument.h"

class wxListBox;

class CVNetNodesManagerPane : public wxPanel {
public:
    static constexpr UINT kTemplate = 452;
    static constexpr int kPaneId = 33024;
    static constexpr int kAddButton = 1491;
    static constexpr int kRemoveButton = 1492;
    static constexpr int kOffList = 1493;
    static constexpr int kOnList = 1494;
    static constexpr int kTimerId = 1224;
    static constexpr int kRefreshMs = 2000;

    CVNetNodesManagerPane() = default;
    ~CVNetNodesManagerPane() override;
    bool CreatePane(wxWindow* parent);
    void SetDocument(IVNetDocument* document) { m_document = document; }
    IVNetDocument* GetDocument() const { return m_document; }

    void OnTimer();
    void OnAddNode();
    void OnRemoveNode();
    virtual void OnHelp();
    wxListBox* GetList(bool onNet) const { return onNet ? m_onList : m_offList; }

private:
    static void FillList(wxListBox& list, const std::vector<std::wstring>& names);
    void MoveNode(bool toNet);

    wxListBox* m_offList = nullptr;
    wxListBox* m_onList = nullptr;
    wxTimer m_timer;
    IVNetDocument* m_document = nullptr;
};
