#include "explorer/MacroTreeComponents.h"

#include <exception>
#include <vector>

#include "components/host/BVComponent.h"
#include "components/host/BVDeviceMacro.h"
#include "components/host/CCustomCode.h"
#include "components/host/Function.h"
#include "document/CBrevantoDoc.h"
#include "engine/KTE_ComponentMacros.h"
#include "explorer/MacroTreeMenu.h"
#include "explorer/MacroTreeProgram.h"
#include "explorer/MacroTreeToolCore.h"
#include "explorer/MacroTreeView.h"
#include "support/LanguageText.h"

namespace {

constexpr int kCursorComponentMacro = 312;
constexpr int kMsgDropIcon = 1124;
constexpr int kMsgDragPosition = 1134;
constexpr int kMsgDragStarted = 1144;
constexpr int kCmdComponentMacroCall = 32814;

long PackPoint(MacroTreePoint p) {
    return static_cast<long>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.y)) << 16) |
                             static_cast<std::uint16_t>(p.x));
}

void Post(int message, long wParam, long lParam) {
    GetMacroTreeProgram().PostMainWindowMessage(message, wParam, lParam);
}

// Lays out and repaints the views of the active flowchart's macro, when there is one.
void RefreshActive(const MacroTreeContext& context) {
    if (context.document && context.activeMacro) context.document->RefreshViews(context.activeMacro, true);
}

void RebuildView(const MacroTreeContext& context) {
    if (context.view) context.view->Rebuild(false);
}

}  // namespace

long MakeComponentMacroDropData(int position, int macroNumber) {
    return static_cast<long>(static_cast<std::int32_t>((static_cast<std::uint32_t>(macroNumber) << 16) |
                                                       (static_cast<std::uint32_t>(position) & 0xFFFFu)));
}

// --- MacroTreeNode_Component

std::unique_ptr<MacroTreeNode> MacroTreeNode_Component::Clone(bool group, const std::wstring& name,
                                                              std::int32_t images) const {
    return FinishClone(std::make_unique<MacroTreeNode_Component>(group, name, images), *this);
}

BVComponent* MacroTreeNode_Component::FindComponent() const {
    return m_context.document ? m_context.document->FindComponent(GetName()) : nullptr;
}

TreeItem MacroTreeNode_Component::AddChildren(TreeItem item, TreeItem after, MacroTreePaths& paths) {
    CBrevantoDoc* document = m_context.document;
    if (!m_context.view || !document) return MacroTreeNode::AddChildren(item, after, paths);
    if (!IsGroup()) {
        MacroTreeStyle_CMacro macros(GetName());
        TreeItem last = m_context.view->Populate(item, nullptr, macros);
        m_context.view->DeleteStale(last ? nullptr : item, last, false);
        return after;
    }
    TreeItem last = nullptr;
    for (int i = 0; i < document->GetComponentCount(); ++i) {
        BVComponent* component = document->GetComponent(i);
        if (!component) continue;
        std::unique_ptr<MacroTreeNode> leaf = Clone(false, component->FormatName(1), MakeTreeImages(7, 7));
        if (auto* inner = dynamic_cast<MacroTreeNode_Component*>(leaf->GetInner())) inner->SetPosition(i + 1);
        MacroTreeNode* raw = leaf.get();
        TreeItem added = raw->InsertItem(item, last, false, false);
        if (!added) continue;
        leaf.release();
        raw->SetContext(m_context);
        raw->AddChildren(added, nullptr, paths);
        last = added;
    }
    m_context.view->DeleteStale(last ? nullptr : item, last, false);
    return last;
}

bool MacroTreeNode_Component::BuildMenu(MacroTreeMenu& menu) {
    if (IsGroup()) return false;
    menu.AddItem(LoadNumberedText(503), 1, 6);
    menu.AddItem(LoadNumberedText(505), 129, 2);
    menu.AddItem(LoadNumberedText(507), 4, 2);
    menu.AddItem(LoadNumberedText(33561), 65, 6);
    menu.AddItem(LoadNumberedText(368), 3, 3);
    return true;
}

bool MacroTreeNode_Component::OnCommand(int command) {
    CBrevantoDoc* document = m_context.document;
    BVComponent* component = FindComponent();
    if (!document || !component) return true;
    const MacroTreeContext context = m_context;  // a rebuild deletes this node
    const std::wstring name = GetName();
    switch (command) {
        case 3:
            document->RemoveComponent(component, true);
            RefreshActive(context);
            RebuildView(context);
            break;
        case 4:
            document->SetSelectedComponent(component);
            component->CustomiseCode(nullptr);
            RefreshActive(context);
            RebuildView(context);
            break;
        case 65:
            document->ListVariableUses(name, 32, 1);
            RebuildView(context);
            break;
        case 67:
            break;
        case 129:
            document->SetSelectedComponent(component);
            document->EditPinConnections();
            RefreshActive(context);
            RebuildView(context);
            break;
        default:
            document->SetSelectedComponent(component);
            document->ShowComponentProperties(true);
            RefreshActive(context);
            RebuildView(context);
            break;
    }
    return true;
}

void MacroTreeNode_Component::GetBannerText(std::wstring& labels, std::wstring& values) {
    if (!FindComponent()) return;
    labels = LoadNumberedText(390);
    values = GetName() + L"()";
}

// --- MacroTreeNode_CMacro

std::unique_ptr<MacroTreeNode> MacroTreeNode_CMacro::Clone(bool group, const std::wstring& name,
                                                           std::int32_t images) const {
    return FinishClone(std::make_unique<MacroTreeNode_CMacro>(group, name, images), *this);
}

std::wstring MacroTreeNode_CMacro::GetComponentName() const {
    if (!m_context.view || !m_context.tree) return {};
    TreeItem item = m_context.view->FindAncestorOfKind(m_context.item, L"Component", false);
    return item ? m_context.tree->GetItemText(item) : std::wstring();
}

long MacroTreeNode_CMacro::GetDropData() const {
    if (!m_context.view) return 0;
    TreeItem item = m_context.view->FindAncestorOfKind(m_context.item, L"Component", false);
    if (!item) return 0;
    auto* component = dynamic_cast<MacroTreeNode_Component*>(m_context.view->NodeForItem(item)->GetInner());
    return MakeComponentMacroDropData(component ? component->GetPosition() : 0, m_macro);
}

bool MacroTreeNode_CMacro::BeginTrackDrag(MacroTreePoint) {
    GetMacroTreeProgram().SetDragCursor(kCursorComponentMacro);
    Post(kMsgDragStarted, 0, 0);
    return true;
}

bool MacroTreeNode_CMacro::TrackDrag(MacroTreePoint, MacroTreePoint screen) {
    Post(kMsgDragPosition, 1, PackPoint(screen));
    return true;
}

void MacroTreeNode_CMacro::DropOutside(MacroTreePoint, MacroTreePoint screen) {
    GetMacroTreeProgram().SetDragCursor(0);
    Post(kMsgDragPosition, 0, PackPoint(screen));
    Post(kMsgDropIcon, kCmdComponentMacroCall, GetDropData());
}

bool MacroTreeNode_CMacro::BuildMenu(MacroTreeMenu& menu) {
    if (IsGroup()) return false;
    menu.AddItem(LoadNumberedText(389), 4, 2);
    menu.AddItem(LoadNumberedText(33561), 65, 6);
    return true;
}

bool MacroTreeNode_CMacro::OnCommand(int command) {
    CBrevantoDoc* document = m_context.document;
    if (!document) return true;
    const MacroTreeContext context = m_context;
    const std::wstring component = GetComponentName();
    const std::wstring name = GetName();
    if (command == 4) {
        if (BVComponent* found = component.empty() ? nullptr : document->FindComponent(component)) {
            document->SetSelectedComponent(found);
            found->CustomiseCode(name.c_str());
            RefreshActive(context);
            RebuildView(context);
        }
    } else if (command == 65) {
        document->ListVariableUses(component + L"::" + name, 64, 1);
        RebuildView(context);
    }
    return true;
}

void MacroTreeNode_CMacro::GetBannerText(std::wstring& labels, std::wstring& values) {
    labels = LoadNumberedText(390);
    values = GetComponentName() + L"." + GetName() + L"()";
}

// --- Styles

std::wstring MacroTreeStyle_Components::GetTitle() const {
    return LoadNumberedText(194);
}

TreeItem MacroTreeStyle_Components::Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after,
                                             MacroTreePaths& paths) {
    return AddNode(context,
                   std::make_unique<MacroTreeNode_Component>(true, LoadNumberedText(194), MakeTreeImages(0, 0)), parent,
                   after, paths);
}

std::wstring MacroTreeStyle_CMacro::GetTitle() const {
    return LoadNumberedText(194);
}

TreeItem MacroTreeStyle_CMacro::Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after,
                                         MacroTreePaths& paths) {
    CBrevantoDoc* document = context.document;
    BVComponent* component = document ? document->FindComponent(m_component) : nullptr;
    if (!component || !context.view) return after;
    TreeItem last = after;
    const auto add = [&](const std::wstring& name, int image, int number) {
        auto node = std::make_unique<MacroTreeNode_CMacro>(false, name, MakeTreeImages(image, image));
        node->SetMacroNumber(number);
        std::unique_ptr<MacroTreeNode> wrapped =
            context.tool ? context.tool->WrapNode(std::move(node)) : std::move(node);
        wrapped->SetContext(context);
        MacroTreeNode* raw = wrapped.get();
        if (TreeItem item = raw->InsertItem(parent, last, false, false)) {
            wrapped.release();
            last = item;
        }
    };
    try {
        std::unique_ptr<KTE_ComponentMacros> control = component->QueryComponentInterface();
        if (!control) return after;
        const std::vector<std::wstring> names = control->MacroNames();
        for (size_t i = 0; i < names.size(); ++i) {
            if (control->MacroIsPrivate(static_cast<int>(i))) continue;
            BVDeviceMacro macro;
            macro.ParseSignature(names[i]);
            const bool custom = component->GetCustomCode().IsOverridden(macro.displayName);
            add(macro.displayName, custom ? 11 : 8, static_cast<int>(i));
        }
    } catch (const std::exception&) {
        return last;  // a failing call ends the listing
    }
    std::vector<Function> added;
    component->GetCustomFunctions(added);
    for (size_t n = 0; n < added.size(); ++n)
        if (!added[n].IsPrivate()) add(added[n].GetName(), 11, -static_cast<int>(n + 1));
    return last;
}
