// The engine declares a real plug-in's macros through the host's reading of its interface.
#include <gtest/gtest.h>

#include "components/host/BVComponent.h"
#include "components/host/ComponentMacroSource.h"
#include "document/KTE_CoreDeclareComponents.h"
#include "engine/KTE_Core.h"
#include "platform/com/ComError.h"
#include "platform/com/ComServer.h"
#include "platform/com/Persist.h"
#include "platform/sys/Sys.h"
#include "tests/controls/plugin/TestControlIds.h"

namespace {

// A placed component whose control is an object of the test plug-in.
class PluginComponent : public BVComponent {
public:
    explicit PluginComponent(IUnknown* control) : m_control(control) {}
    std::wstring FormatName(int style) const override { return style == 0 ? L"TEST1" : L"TEST(1)"; }
    std::unique_ptr<KTE_ComponentMacros> QueryComponentInterface() override {
        return ComponentMacroSource::Query(m_control.Get(), CLSID_TestControl);
    }
    int GetCustomFunctions(std::vector<Function>&) override { return 0; }

private:
    plat::ComPtr<IUnknown> m_control;
};

TEST(ComponentMacroSourceTest, DeclaresThePublicMacrosOfAPlugIn) {
    ASSERT_EQ(plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_Test.so")), S_OK);
    {
        plat::ComPtr<IUnknown> object;
        ASSERT_EQ(CoCreateInstance(CLSID_TestControl, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.OutVoid()),
                  S_OK);
        PluginComponent component(object.Get());
        KTE_Core core;
        DeclareComponent(core, &component);
        const KTE_MacroTable& declared = core.GetComponents();
        ASSERT_EQ(declared.GetSize(), 4u);  // Hidden is private
        std::vector<std::wstring> names;
        for (size_t i = 0; i < declared.GetSize(); ++i) names.push_back(declared.At(i)->name);
        EXPECT_EQ(names, (std::vector<std::wstring>{L"TEST1.Show", L"TEST1.GetValue", L"TEST1.Name", L"TEST1.Ratio"}));
        EXPECT_EQ(declared.At(1)->parameters.GetSize(), 2u);

        // An object without the component interface: the COM error for a null pointer.
        plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
        PluginComponent other(bag.Get());
        EXPECT_THROW(DeclareComponent(core, &other), plat::ComError);
    }
    CoFreeUnusedLibraries();
    EXPECT_FALSE(plat::IsServerLoaded(plat::ProgramPath(L"QV5_AVR_Test.so")));
}

}  // namespace
