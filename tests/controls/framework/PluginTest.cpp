// The test control plug-in registered, created by class id and driven through every
// operation of the component interface in slot order; its reference counts and unloading;
// and every way loading can fail.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "common/SubStorage.h"
#include "common/TestSupport.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/MacroArguments.h"
#include "controls/framework/VNodeMessage.h"
#include "platform/com/ComError.h"
#include "platform/com/ComServer.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Persist.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"
#include "tests/controls/plugin/TestControlIds.h"

namespace {

using plat::ComVariant;

// The same path serves for registering, for asking whether the server is loaded and for probing
// the mapping, so all three speak of one library file.
std::wstring PluginPath() {
    return plat::ProgramPath(L"QV5_AVR_Test.so");
}

// Asks the loader itself. RTLD_NOLOAD gives a handle only when the library is already mapped, but
// that handle counts as a reference, so it is closed at once; otherwise the probe would keep the
// library in memory.
bool LibraryMapped(const std::wstring& path) {
    void* h = dlopen(plat::ToUtf8(path).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

// The slot of a virtual member in the platform's table (Itanium ABI: 1 + byte offset).
template <typename F>
size_t SlotOf(F member) {
    // A pointer to a member function takes two words here, and the assertion stops the build where
    // it does not. For a virtual member the first word holds the offset: with 8-byte pointers,
    // slot 7 is stored as 57, and (57 - 1) / 8 gives 7 back.
    std::uintptr_t words[2];
    static_assert(sizeof(member) == sizeof(words));
    std::memcpy(words, &member, sizeof words);
    return (words[0] - 1) / sizeof(void*);
}

class PluginTest : public ::testing::Test {
protected:
    // Registration runs before each test, so a test that unregisters the class does not affect the
    // next one. The hook answers every box with OK and keeps its text, so no test waits for a
    // user.
    void SetUp() override {
        ASSERT_EQ(plat::RegisterServer(PluginPath()), S_OK);
        SetMessageBoxHook([this](const std::wstring& text, UINT, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    // The hook captures this fixture and must go before the fixture does. The test body's local
    // pointers are already released by now, so a library without live objects or locks can be
    // unloaded here.
    void TearDown() override {
        SetMessageBoxHook(nullptr);
        CoFreeUnusedLibraries();
    }

    // Returns null when creation fails. A gtest ASSERT cannot be used in a function that returns a
    // value, so a test that depends on the object has to check it itself.
    plat::ComPtr<IUnknown> Create() {
        plat::ComPtr<IUnknown> object;
        EXPECT_EQ(CoCreateInstance(CLSID_TestControl, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.OutVoid()),
                  S_OK);
        return object;
    }

    // The log is kept inside the control and read through the ordinary GeneralGet call with an
    // index that belongs to the test control.
    std::vector<std::wstring> CallLog(IQuorvaneComponentV5Ptr& control) {
        return VariantToTexts(control.GeneralGet(kTestGeneralGetCallLog));
    }

    // Texts of the message boxes raised during the test, in order; a test that expects no
    // complaint checks that this stays empty.
    std::vector<std::wstring> boxes;
};

// IUnknown takes slots 0 to 2 and IDispatch 3 to 6, so the component's own operations run from 7
// to 68, which is 62. Checking a few members is enough to notice an insertion or removal, because
// every later slot shifts with it.
TEST(ComponentInterfaceLayout, SixtyTwoOperationsInSlotOrderAfterIDispatch) {
    using I = IQuorvaneComponentV5;
    EXPECT_EQ(SlotOf(&I::QueryInterface), 0u);
    EXPECT_EQ(SlotOf(&I::Invoke), 6u);
    EXPECT_EQ(SlotOf(&I::get_MultipleAllowed), 7u);
    EXPECT_EQ(SlotOf(&I::get_MacroCode), 11u);
    EXPECT_EQ(SlotOf(&I::get_Description), 25u);
    EXPECT_EQ(SlotOf(&I::put_Port), 29u);
    EXPECT_EQ(SlotOf(&I::SimMacroCall), 38u);
    EXPECT_EQ(SlotOf(&I::get_MacroIsPrivate), 43u);
    EXPECT_EQ(SlotOf(&I::put_GeneralPut), 54u);
    EXPECT_EQ(SlotOf(&I::MacroCodeOverride), 62u);
    EXPECT_EQ(SlotOf(&I::SimMacroCall2), 67u);
    EXPECT_EQ(SlotOf(&I::Refresh), 68u);
    EXPECT_EQ(plat::GuidToText(IID_IQuorvaneComponentV5), L"{EE2FF9B5-6794-45DA-9E9E-0304AFBC2B2C}");
    EXPECT_EQ(plat::GuidToText(LIBID_QuorvaneCompV5Lib), L"{368309C5-C8AD-4919-8B63-3F14200350F3}");
}

TEST(ComponentInterfaceTexts, SignatureListsAsControlsAnswerThem) {
    // No macros: a String "" (or Empty); otherwise an array of String or of Variant.
    EXPECT_TRUE(VariantToTexts(ComVariant::String(L"")).empty());
    EXPECT_TRUE(VariantToTexts(ComVariant()).empty());
    EXPECT_EQ(VariantToTexts(ComVariant::String(L"A|a|void")), (std::vector<std::wstring>{L"A|a|void"}));
    EXPECT_TRUE(VariantToTexts(ComVariant::Array(VT_BSTR, plat::MakeStringArray({}))).empty());
    plat::SafeArrayHolder items(SafeArrayCreateVector(VT_VARIANT, 0, 2));
    ComVariant first = ComVariant::String(L"B|b|byte"), second = ComVariant::Long(7);
    LONG i = 0;
    // SafeArrayPutElement stores a copy, so both variants still own their contents and free them
    // as usual.
    SafeArrayPutElement(items.Get(), &i, &first);
    i = 1;
    SafeArrayPutElement(items.Get(), &i, &second);
    // Detach hands the array over to the variant, so only one owner destroys it. The Long element
    // comes back as the text "7".
    EXPECT_EQ(VariantToTexts(ComVariant::Array(VT_VARIANT, items.Detach())),
              (std::vector<std::wstring>{L"B|b|byte", L"7"}));
    // A number on its own is neither a text nor an array, and is refused instead of being
    // converted as an array element would be.
    EXPECT_THROW(VariantToTexts(ComVariant::Long(3)), plat::ComError);
}

// All steps share one control, and later ones rely on earlier ones: instance number 3 returns in
// the expanded code and the node name, and the Show call of step 7 produces the message fetched in
// step 9. Moving a step can break checks far below it.
TEST_F(PluginTest, EveryOperationWithRealArgumentsAndItsAnswer) {
    plat::ComPtr<IUnknown> object = Create();
    ASSERT_TRUE(object);
    IQuorvaneComponentV5Ptr c(object.Get());
    ASSERT_TRUE(c);

    // 1. Creation.
    EXPECT_TRUE(c.MultipleAllowed());
    UINT instance = 3;
    VARIANT number;
    VariantInit(&number);
    // The number travels by reference: the variant holds only the address of the local, which must
    // stay alive during the call.
    number.vt = VT_UINT | VT_BYREF;
    number.puintVal = &instance;
    c.GeneralPut(kGeneralPutInstanceNumber, number);
    EXPECT_EQ(plat::FromBstr(c.GeneralGet(kTestGeneralGetInstance).bstrVal), L"3");
    const std::wstring codePath = plat::ProgramPath(L"QV5_AVR_Test.c");
    EXPECT_EQ(plat::FromBstr(c.GeneralGet(kGeneralGetCodeFilePath).bstrVal), codePath);
    // An index the control does not know gives Empty, not an error.
    EXPECT_TRUE(c.GeneralGet(42).IsEmpty());

    // 2. Target data, in the host's order.
    qvtest::TempDir dir;
    // The device file has to exist before its name is passed to the control below.
    qvtest::WriteAll(dir / "chip.qvd", std::string("[Device]\r\nPortBits=8\r\n"));
    c.PutClockSpeed(16000000);
    EXPECT_FALSE(c.IsAnalogue());
    c.PutPICAnalogueBits(10);
    c.PutTargetController(L"ATMEGA328P");
    // The host's version is major * 256 + minor: 5 * 256 + 1 = 1281, the number looked for in the
    // call log at the end.
    c.PutQuorVaneVersion(5 * 256 + 1);
    c.PutQvdFilename(plat::FromPath(dir / "chip.qvd"));
    c.PutADCCaptureCode(L"cap();");
    c.PutADCReadHighCode(L"hi();");
    c.PutADCReadLowCode(L"lo();");
    c.PutADCReadIntCode(L"int();");
    EXPECT_EQ(c.ComponentVersion(), 0x0105);
    EXPECT_TRUE(boxes.empty());

    // 3. Pins.
    EXPECT_EQ(c.PinCount(), 2);
    EXPECT_EQ(c.PinName(0), L"Data");
    EXPECT_EQ(c.PinName(1), L"Clock");
    // There are two pins, so index 2 is out of range and gives an empty name; Direction likewise
    // answers 0 for pin 9.
    EXPECT_EQ(c.PinName(2), L"");
    EXPECT_EQ(c.DesiredPort(1), 1);
    EXPECT_EQ(c.DesiredBit(0), 3);
    EXPECT_EQ(c.DesiredBit(1), 4);
    EXPECT_TRUE(c.PortMandatory(0));
    EXPECT_FALSE(c.BitMandatory(0));
    EXPECT_TRUE(c.BitMandatory(1));
    EXPECT_EQ(c.SamePortAsID(0), -1);
    // Pin 1 refers to pin 0 for its port, while pin 0 refers to no other and answers -1.
    EXPECT_EQ(c.SamePortAsID(1), 0);
    EXPECT_EQ(c.Direction(0), 1);
    EXPECT_EQ(c.Direction(9), 0);
    try {
        c.DesiredPort(2);  // the one getter that fails out of range
        ADD_FAILURE();
    } catch (const plat::ComError& e) {
        EXPECT_EQ(e.Error(), CTL_E_SUBSCRIPTOUTOFRANGE);
        EXPECT_EQ(e.Guid(), IID_IQuorvaneComponentV5);
    }
    // -1 marks a pin whose port has not been chosen. ConnectedOK stays false until the ports and
    // bits have been set below.
    EXPECT_EQ(c.GetPort(0), -1);
    EXPECT_FALSE(c.ConnectedOK());
    c.PutPort(0, 1);
    c.PutBit(0, 3);
    c.PutPort(1, 1);
    c.PutBit(1, 4);
    c.PutPort(5, 2);  // out of range: nothing changes
    c.PutBit(-1, 2);
    EXPECT_EQ(c.GetPort(0), 1);
    EXPECT_EQ(c.GetBit(1), 4);
    // A pin that does not exist reads as 0, unlike an existing but unconnected pin, which reads as
    // -1. The refused PutPort call is still written to the call log.
    EXPECT_EQ(c.GetPort(5), 0);
    EXPECT_TRUE(c.ConnectedOK());

    // 4. Code generation.
    EXPECT_EQ(c.DefinesCode(), L"#define TEST_%INST%_PIN 3\n");
    EXPECT_TRUE(c.HasInitialisation());
    EXPECT_EQ(c.InitialisationCode(), L"test_init_%INST%();\n");
    EXPECT_FALSE(c.HasInterrupts());  // an empty block
    EXPECT_EQ(c.InterruptCode(), L"");
    EXPECT_TRUE(c.HasExclusiveInts());
    EXPECT_EQ(c.ExclusiveInterrupts(), (std::vector<LONG>{3, 5}));
    const std::vector<std::wstring> macros = c.MacroNames();
    // Stops the test here if the count is wrong, since the next line indexes the list.
    ASSERT_EQ(macros.size(), 5u);
    EXPECT_EQ(macros[1], L"Get value|GetValue|byte");
    EXPECT_EQ(c.MacroParameters(1), (std::vector<std::wstring>{L"Index|n|byte", L"Offset|o|int"}));
    EXPECT_TRUE(c.MacroParameters(2).empty());  // an array of no elements
    EXPECT_TRUE(c.MacroParameters(9).empty());  // Empty
    EXPECT_FALSE(c.MacroIsFunction(0));
    EXPECT_TRUE(c.MacroIsFunction(1));
    EXPECT_FALSE(c.MacroIsFunction(-1));
    EXPECT_TRUE(c.MacroIsPrivate(2));
    EXPECT_FALSE(c.MacroIsPrivate(1));
    // Two blocks of one name join in file order.
    EXPECT_EQ(c.MacroCode(0), L"void QVD_TEST_%INST%_Show(char* txt)\n{\n}\n");
    // Two different misses: index 7 lies beyond the five macros and gives no text, while macro 4
    // exists without a code block and gives a C comment that names it.
    EXPECT_EQ(c.MacroCode(7), L"");
    EXPECT_EQ(c.MacroCode(4), L"//Error Reading Code For Test control::Macro_Ratio\r\n");
    EXPECT_EQ(c.MacroCodeOverride(c.DefinesCode()), L"#define TEST_3_PIN 3\n");
    EXPECT_EQ(c.CodeFilename(), codePath);
    EXPECT_EQ(c.Description(), L"Test control");

    // 5. Simulation.
    EXPECT_FALSE(c.IsSimulating());
    c.StartSimulation();
    EXPECT_TRUE(c.IsSimulating());
    EXPECT_EQ(c.SimIODirection(1), 2);
    c.SimWritePins({true, false});

    // 6. Macro calls: integer results through SimMacroCall, text and float through SimMacroCall2.
    IQuorvaneComponentV5Ptr::MacroCallResult r =
        c.SimMacroCall(1, PackMacroArguments({0, 1}, {MacroArgument::Integer(5), MacroArgument::Integer(-2)}));
    // The macro adds its arguments, 5 + -2 = 3. In the packing call, the first list gives a type
    // code for each value: 0 and 1 go with these integers, 2 with text and 3 with a real number.
    EXPECT_EQ(r.result, 3);
    EXPECT_EQ(r.cycles, 7);
    EXPECT_EQ(r.AffectedPins(), (std::vector<LONG>{0, 1}));
    const ComVariant pins = c.SimReadPins();
    // The element type is checked first because the next line reads the raw array data as SHORT.
    ASSERT_TRUE(pins.IsArrayOf(VT_I2));
    EXPECT_EQ(static_cast<SHORT*>(pins.parray->pvData)[0], 1);
    r = c.SimMacroCall2(3, PackMacroArguments({2}, {MacroArgument::Text(L"Hi")}));
    ASSERT_EQ(r.value.vt, VT_BSTR);
    EXPECT_EQ(plat::FromBstr(r.value.bstrVal), L"Hi-3");
    EXPECT_TRUE(r.affected.IsEmpty());
    r = c.SimMacroCall2(4, PackMacroArguments({3}, {MacroArgument::Real(1.25)}));
    ASSERT_EQ(r.value.vt, VT_R4);
    // 1.25 and 2.5 are both exact in binary floating point, so comparing for equality needs no
    // tolerance.
    EXPECT_EQ(r.value.fltVal, 2.5f);
    EXPECT_THROW(c.SimMacroCall(1, {1}), plat::ComError);  // a block too short for the parameters

    // 7. Redraw, 8. keys.
    EXPECT_FALSE(c.GeneralGet(kGeneralGetRedrawWanted).boolVal);
    r = c.SimMacroCall(0, PackMacroArguments({2}, {MacroArgument::Text(L"AB")}));
    EXPECT_EQ(c.GeneralGet(kGeneralGetRedrawWanted).boolVal, VARIANT_TRUE);
    c.Refresh();
    EXPECT_FALSE(c.GeneralGet(kGeneralGetRedrawWanted).boolVal);
    EXPECT_EQ(c.SupportsKeys(), 2);
    c.KeyDown(1);
    c.KeyUp(1);

    // 9. Network: the message the Show call produced, then none.
    EXPECT_EQ(c.VNodeCount(), 1);
    EXPECT_EQ(c.VNodeProtocol(0), kVNodeProtocolSerial);
    EXPECT_EQ(c.VNodeName(0), L"TEST(3)");
    std::vector<BYTE> fetched;
    // The variant returned by GeneralMethod is a temporary that lives until the end of this full
    // expression, so its array is still valid while the bytes are copied out.
    ASSERT_TRUE(plat::ReadByteArray(c.GeneralMethod(kGeneralMethodFetchVNodeMessage, ComVariant()).parray, fetched));
    const std::optional<VNodeMessage> sent = UnwrapFetchedMessage(fetched);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->Payload(), (std::vector<BYTE>{'A', 'B'}));
    ASSERT_TRUE(plat::ReadByteArray(c.GeneralMethod(kGeneralMethodFetchVNodeMessage, ComVariant()).parray, fetched));
    // With nothing left to fetch, the answer is two zero bytes instead of an empty array, and
    // unwrapping it yields no message.
    EXPECT_EQ(fetched, (std::vector<BYTE>{0, 0}));
    EXPECT_FALSE(UnwrapFetchedMessage(fetched));
    // Starts at -1 so that the 0 checked below proves the call wrote the size.
    LONG size = -1;
    // An empty read still returns one byte, so the size and not the length of the vector tells
    // whether data arrived.
    EXPECT_EQ(c.VNodeMsgRead(0, size), (std::vector<BYTE>{0}));
    EXPECT_EQ(size, 0);
    // The control takes the message at 9600 and drops the one at 19200, so only "ok" can be read
    // afterwards. The log records both writes, one as taken and one as dropped.
    c.VNodeMsgWrite(0, VNodeMessage::MakeSerial({'o', 'k'}, 9600, 8).Bytes());
    c.VNodeMsgWrite(0, VNodeMessage::MakeSerial({'n', 'o'}, 19200, 8).Bytes());  // not its rate
    EXPECT_EQ(c.VNodeMsgRead(0, size), (std::vector<BYTE>{'o', 'k'}));
    EXPECT_EQ(size, 2);

    // 10. Custom images.
    c.WriteCustomImages(0, L"2;/pictures/knob.png");
    EXPECT_EQ(c.ReadCustomImages(0), L"2;/pictures/knob.png");
    // The image text is kept per index: writing index 0 leaves index 1 empty.
    EXPECT_EQ(c.ReadCustomImages(1), L"");
    c.StopSimulation();
    EXPECT_FALSE(c.IsSimulating());

    // The control saw the calls with the values the host passed.
    const std::vector<std::wstring> log = CallLog(c);
    // Each entry is searched for anywhere in the log, so this checks the values that arrived and
    // not the order of the calls.
    for (const wchar_t* expected : {L"ClockSpeed 16000000",
                                    L"PICAnalogueBits 10",
                                    L"TargetController ATMEGA328P",
                                    L"QuorVaneVersion 1281",
                                    L"ADCCaptureCode cap();",
                                    L"ADCReadHighCode hi();",
                                    L"ADCReadLowCode lo();",
                                    L"ADCReadIntCode int();",
                                    L"Port 5 = 2",
                                    L"SimWritePins 1 0",
                                    L"SimMacroCall 1 5 -2",
                                    L"SimMacroCall2 3 \"Hi\"",
                                    L"SimMacroCall2 4 1.25",
                                    L"SimMacroCall 0 \"AB\"",
                                    L"KeyDown 1",
                                    L"KeyUp 1",
                                    L"VNodeMsgWrite 0 16 taken",
                                    L"VNodeMsgWrite 0 16 dropped",
                                    L"Refresh",
                                    L"StopSimulation"})
        EXPECT_NE(std::find(log.begin(), log.end(), expected), log.end()) << plat::ToUtf8(expected);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PluginTest, ReferenceCountsReturnToZeroAndTheLibraryUnloads) {
    {
        plat::ComPtr<IUnknown> object = Create();
        ASSERT_TRUE(object);
        EXPECT_TRUE(plat::IsServerLoaded(PluginPath()));
        {
            // The wrapper and the queried interface hold references of their own. They must end
            // with this inner block, or the exact counts below would not come out.
            IQuorvaneComponentV5Ptr c(object.Get());
            EXPECT_EQ(c.PinCount(), 2);
            plat::ComPtr<IPersistStorage> persist;
            EXPECT_EQ(persist.QueryFrom(object.Get()), S_OK);
            plat::ComPtr<IPropertyBag> none;
            EXPECT_EQ(none.QueryFrom(object.Get()), E_NOINTERFACE);
            // While objects live, the library stays.
            CoFreeUnusedLibraries();
            EXPECT_TRUE(plat::IsServerLoaded(PluginPath()));
        }
        // Detach gives up the pointer without releasing it, so raw carries the one remaining
        // reference: AddRef makes 2, and the two releases leave 1 and then 0.
        IUnknown* raw = object.Detach();
        EXPECT_EQ(raw->AddRef(), 2u);
        EXPECT_EQ(raw->Release(), 1u);
        EXPECT_EQ(raw->Release(), 0u);  // the last reference: the object goes
    }
    // A locked server stays loaded until it is unlocked.
    plat::ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(CLSID_TestControl, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.OutVoid()),
              S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    // No object or factory is held after this, so only the lock keeps the library loaded.
    factory.Reset();
    CoFreeUnusedLibraries();
    EXPECT_TRUE(plat::IsServerLoaded(PluginPath()));
    // The lock belongs to the server and not to the factory that set it, so a newly fetched
    // factory can remove it.
    ASSERT_EQ(CoGetClassObject(CLSID_TestControl, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.OutVoid()),
              S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory.Reset();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(plat::IsServerLoaded(PluginPath()));
    // Checked apart from the line above: that one asks the platform layer, this one asks the
    // loader whether the file is really out of the process.
    EXPECT_FALSE(LibraryMapped(PluginPath()));
}

TEST_F(PluginTest, FailedLoadsAndRefusalsGiveTheirResultNeverACrash) {
    // One class id serves several rows, which works because each row removes its registration
    // before the next begins.
    const CLSID probe{0x5A1C0E21, 0x7B3D, 0x4C55, {0x9A, 0x10, 0x2F, 0x6B, 0x8E, 0x4D, 0x7C, 0x7F}};
    // A broken file in the program folder, removed again at the end.
    const std::wstring broken = plat::ProgramPath(L"QV5_AVR_Broken" + std::to_wstring(getpid()) + L".so");
    // The literal is split because a hex escape takes every hex digit that follows it, and the E
    // of ELF is one.
    qvtest::WriteAll(plat::ToPath(broken), std::string("\x7f"
                                                       "ELF but no library"));
    struct Row {
        const char* what;
        CLSID clsid;
        std::wstring server;  // registered for the class unless empty
        HRESULT hr;
    };
    // Each row gets one stage further than the row before: lookup of the class, finding the file,
    // loading it, finding its entry point, and asking it for the class. The differing results show
    // where a load stopped.
    const Row rows[] = {
        {"not registered", probe, L"", REGDB_E_CLASSNOTREG},
        {"missing library", probe, plat::ProgramPath(L"QV5_AVR_Gone.so"), HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
        {"library that does not load", probe, broken, HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT)},
        {"no class-factory entry point", probe, plat::ProgramPath(L"QV5_AVR_TestNoEntry.so"), CO_E_ERRORINDLL},
        {"a class the library does not make", CLSID_TestUnknown, PluginPath(), CLASS_E_CLASSNOTAVAILABLE},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        if (!r.server.empty()) {
            ASSERT_EQ(plat::RegisterInprocServer(r.clsid, L"probe", r.server), S_OK);
        }
        // Starts as a non-null dummy that is never dereferenced, so the null check below proves
        // that a failed creation clears the caller's pointer.
        IUnknown* object = reinterpret_cast<IUnknown*>(1);
        EXPECT_EQ(
            CoCreateInstance(r.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
            r.hr);
        EXPECT_EQ(object, nullptr);
        plat::UnregisterInprocServer(r.clsid);
    }
    // Registration needs an entry point in the library too, and reports its absence with the same
    // code as creation does.
    EXPECT_EQ(plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_TestNoEntry.so")), CO_E_ERRORINDLL);
    std::filesystem::remove(plat::ToPath(broken));

    // Aggregation is refused by the factory; the host's wrapper raises the COM error.
    plat::ComPtr<IUnknown> outer = Create();
    IUnknown* object = nullptr;
    // COM lets an aggregated object be requested only as IUnknown, so asking for that leaves the
    // outer object as the sole reason for refusal.
    EXPECT_EQ(CoCreateInstance(CLSID_TestControl, outer.Get(), CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              CLASS_E_NOAGGREGATION);
    // An object without the interface leaves the host's pointer null; calling it raises E_POINTER.
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    // The property bag is a working COM object that lacks the component interface, so the
    // wrapper's query finds nothing and the wrapper tests false.
    IQuorvaneComponentV5Ptr none(bag.Get());
    EXPECT_FALSE(none);
    try {
        none.PinCount();
        ADD_FAILURE();
    } catch (const plat::ComError& e) {
        EXPECT_EQ(e.Error(), E_POINTER);
        EXPECT_EQ(e.Guid(), IID_IQuorvaneComponentV5);
    }
    // Unregistered, the class is gone again.
    EXPECT_EQ(plat::UnregisterServer(PluginPath()), S_OK);
    // The object in outer still keeps the library loaded, so this failure comes from the missing
    // registration alone.
    EXPECT_EQ(CoCreateInstance(CLSID_TestControl, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
}

TEST_F(PluginTest, DefaultInterfaceByNameAndStateThroughTheSubStorage) {
    plat::ComPtr<IUnknown> object = Create();
    plat::ComPtr<IDispatch> named;
    ASSERT_EQ(named.QueryFrom(object.Get()), S_OK);
    // The readers take their String arguments by reference.
    std::vector<plat::ComBstr> texts = {plat::ComBstr(L"macronames"), plat::ComBstr(L"COUNT"), plat::ComBstr(L"x")};
    // Sized in full beforehand because args keeps pointers to the elements; growing the vector
    // could move them.
    std::vector<VARIANT> refs(3);
    std::vector<VARIANT*> args;
    for (size_t i = 0; i < 3; ++i) {
        VariantInit(&refs[i]);
        refs[i].vt = VT_BSTR | VT_BYREF;
        // The variant points at the string held in texts, so assigning a new string to texts[i]
        // changes the argument of later calls without rebuilding refs or args.
        refs[i].pbstrVal = texts[i].Ref();
        args.push_back(&refs[i]);
    }
    // Section, key and member names are matched without regard to letter case. The answer is the
    // macro count, 5.
    EXPECT_EQ(plat::FromBstr(plat::DispatchCall(named.Get(), L"GetIniKeyValue", args).bstrVal), L"5");
    texts[1] = plat::ComBstr(L"9");
    // There is no key 9 among the five macros, so the third argument, "x", comes back as the
    // default.
    EXPECT_EQ(plat::FromBstr(plat::DispatchCall(named.Get(), L"getinikeyvalue", args).bstrVal), L"x");
    texts[0] = plat::ComBstr(L"Macro_GetValue");
    EXPECT_EQ(plat::FromBstr(plat::DispatchCall(named.Get(), L"GetCodeFromFile", {args[0]}).bstrVal),
              L"char QVD_TEST_%INST%_GetValue(char n, short o) { return n + o; }\n");
    plat::DispatchPut(named.Get(), L"Caption", ComVariant::String(L"Knob"));

    // Saved into the component's sub-storage, loaded by a new instance on top of its defaults.
    IQuorvaneComponentV5Ptr c(object.Get());
    // Only pin 1 is connected. After loading, pin 0 must still read -1, which shows that
    // unconnected pins survive the round trip as well.
    c.PutPort(1, 2);
    c.PutBit(1, 6);
    qvtest::TempDir dir;
    const std::wstring file = plat::FromPath(dir / "project.qvf");
    {
        // The block ends the writer's hold on the storage before the file is opened again. Create
        // and Open must be given the same sub-storage name.
        qvtest::SubStorage storage = qvtest::SubStorage::Create(file, L"BVCOMPSTG1");
        ASSERT_NE(storage.Get(), nullptr);
        plat::ComPtr<IPersistStorage> persist;
        ASSERT_EQ(persist.QueryFrom(object.Get()), S_OK);
        EXPECT_EQ(persist->Save(storage.Get(), TRUE), S_OK);
        EXPECT_EQ(storage.Commit(), S_OK);
    }
    // A separate instance, so the values checked below can only have come from the storage and not
    // from the first object's memory.
    plat::ComPtr<IUnknown> second = Create();
    qvtest::SubStorage storage = qvtest::SubStorage::Open(file, L"BVCOMPSTG1");
    ASSERT_NE(storage.Get(), nullptr);
    plat::ComPtr<IPersistStorage> persist;
    ASSERT_EQ(persist.QueryFrom(second.Get()), S_OK);
    EXPECT_EQ(persist->Load(storage.Get()), S_OK);
    CLSID clsid;
    EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TestControl);
    IQuorvaneComponentV5Ptr loaded(second.Get());
    EXPECT_EQ(loaded.GetPort(0), -1);
    EXPECT_EQ(loaded.GetPort(1), 2);
    EXPECT_EQ(loaded.GetBit(1), 6);
    plat::ComPtr<IDispatch> secondNamed;
    ASSERT_EQ(secondNamed.QueryFrom(second.Get()), S_OK);
    // The caption was set by name on the first object, so it shows that a property outside the
    // component interface is saved too.
    EXPECT_EQ(plat::FromBstr(plat::DispatchGet(secondNamed.Get(), L"Caption").bstrVal), L"Knob");
}

}  // namespace
