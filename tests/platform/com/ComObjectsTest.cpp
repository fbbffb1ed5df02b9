// Calls by name, the property bag in a compound file, and the class look-up's refusals.
#include <gtest/gtest.h>

#include "common/SubStorage.h"
#include "common/TestSupport.h"
#include "platform/com/ComError.h"
#include "platform/com/ComServer.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Persist.h"
#include "platform/registry/Registry.h"
#include "platform/storage/StorageStatus.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace {

using plat::ComVariant;

// An object whose default interface has a property and a method with a by-reference String.
class NamedObject final : public IDispatch {
public:
    NamedObject() {
        // One handler serves both reading and writing of id 1, and the flags tell the two apart. A
        // put stores its argument as text, which is why the Long 42 later reads back as "42". The
        // handler holds this, so it acts on the caption of the object that built the map.
        m_map.Add(L"Caption", 1, [this](WORD flags, std::vector<VARIANT*>& a, VARIANT* r) {
            if (flags & DISPATCH_PROPERTYPUT) return plat::DispatchArgText(a, 0, m_caption);
            *r = ComVariant::String(m_caption).Detach();
            return S_OK;
        });
        m_map.Add(L"Upper", 2, [](WORD, std::vector<VARIANT*>& a, VARIANT* r) {
            std::wstring text;
            HRESULT hr = plat::DispatchArgText(a, 0, text);
            if (FAILED(hr)) return hr;
            // The result pointer may be null when the caller wants no value. Detach hands the
            // value over, so the temporary does not clear it on its way out.
            if (r) *r = ComVariant::Long(static_cast<LONG>(text.size())).Detach();
            return plat::DispatchSetTextArg(a, 0, plat::MakeUpper(text));
        });
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        // Both interfaces are served by the same pointer, and any other id leaves the null stored
        // above in the caller's variable.
        if (riid != IID_IUnknown && riid != IID_IDispatch) return E_NOINTERFACE;
        *ppv = this;
        // The caller receives a counted reference and has to release it.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    // Reaching zero deletes nothing, because the test keeps the object on its stack. The count
    // only records whether calls balance.
    ULONG Release() override { return --m_refs; }
    HRESULT GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // The map turns names into the ids that Invoke is then called with, so both must go through
    // the same map.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return m_map.GetIDsOfNames(names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* r, EXCEPINFO*, UINT*) override {
        return m_map.Invoke(id, flags, p, r);
    }
    // Starts at one for the test's own hold, and is public so that the test can compare it at the
    // end.
    ULONG m_refs = 1;

private:
    plat::DispatchMap m_map;
    std::wstring m_caption = L"first";
};

TEST(ComDispatchTest, PropertiesAndMethodsByNameWithoutCase) {
    NamedObject object;
    EXPECT_EQ(plat::DispatchIdOf(&object, L"CAPTION"), 1);
    EXPECT_EQ(plat::FromBstr(plat::DispatchGet(&object, L"caption").bstrVal), L"first");
    plat::DispatchPut(&object, L"Caption", ComVariant::Long(42));
    EXPECT_EQ(plat::FromBstr(plat::DispatchGet(&object, L"Caption").bstrVal), L"42");

    // A by-reference String argument comes back changed.
    BSTR text = plat::ToBstr(L"abc");
    // The variant holds the address of the variable text, not a string of its own. Upper can
    // therefore replace the string, and the test still has to free whatever text points to
    // afterwards.
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BSTR | VT_BYREF;
    ref.pbstrVal = &text;
    const ComVariant length = plat::DispatchCall(&object, L"Upper", {&ref});
    EXPECT_EQ(length.lVal, 3);
    EXPECT_EQ(plat::FromBstr(text), L"ABC");
    SysFreeString(text);

    try {
        plat::DispatchGet(&object, L"Missing");
        // Reached only if the unknown name did not throw.
        FAIL();
    } catch (const plat::ComError& e) {
        EXPECT_EQ(e.Error(), DISP_E_UNKNOWNNAME);
        EXPECT_EQ(e.Guid(), IID_IDispatch);
    }
    // A missing argument and a by-value argument that must be written fail the call.
    EXPECT_THROW(plat::DispatchCall(&object, L"Upper"), plat::ComError);
    ComVariant byValue = ComVariant::String(L"x");
    EXPECT_THROW(plat::DispatchCall(&object, L"Upper", {&byValue}), plat::ComError);
    // Back at the starting count, so the calls above, including those that threw, released every
    // reference they took.
    EXPECT_EQ(object.m_refs, 1u);
}

TEST(ComPropertyBagTest, SavedIntoASubStorageAndReadBackWithCoercion) {
    qvtest::TempDir dir;
    const std::wstring file = plat::FromPath(dir / "project.qvf");
    {
        // The bag and the storage live in an inner scope, so both are gone before the file is
        // opened again below.
        plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
        ComVariant values[] = {ComVariant::Long(-1),         ComVariant::Short(3),
                               ComVariant::Bool(true),       ComVariant::Double(2.5),
                               ComVariant::String(L"Schön"), ComVariant::Array(VT_UI1, plat::MakeByteArray({1, 2, 3}))};
        const char16_t* names[] = {u"Port0", u"Bit0", u"Flag", u"Scale", u"Label", u"Blob"};
        for (size_t i = 0; i < 6; ++i) ASSERT_EQ(bag->Write(names[i], &values[i]), S_OK);
        ComVariant twice = ComVariant::Long(4);
        ASSERT_EQ(bag->Write(u"bit0", &twice), S_OK);  // names compare without case
        ComVariant object;
        object.vt = VT_DISPATCH;
        EXPECT_EQ(bag->Write(u"Object", &object), DISP_E_BADVARTYPE);
        // Writing bit0 replaced the 3 under Bit0 with 4 instead of adding an entry, and the
        // refused object left none, so the six names remain.
        EXPECT_EQ(bag->Count(), 6u);

        qvtest::SubStorage storage = qvtest::SubStorage::Create(file, L"BVCOMPSTG1");
        ASSERT_NE(storage.Get(), nullptr);
        plat::IStream* stream = nullptr;
        ASSERT_EQ(storage.Get()->CreateStream(
                      L"Contents", plat::STGM_CREATE | plat::STGM_READWRITE | plat::STGM_SHARE_EXCLUSIVE, &stream),
                  S_OK);
        EXPECT_EQ(bag->Save(stream), S_OK);
        // The stream is released before the commit, and the commit comes before the holder goes
        // out of scope.
        stream->Release();
        EXPECT_EQ(storage.Commit(), S_OK);
    }
    qvtest::SubStorage storage = qvtest::SubStorage::Open(file, L"BVCOMPSTG1");
    ASSERT_NE(storage.Get(), nullptr);
    plat::IStream* stream = nullptr;
    ASSERT_EQ(storage.Get()->OpenStream(L"Contents", plat::STGM_READ | plat::STGM_SHARE_EXCLUSIVE, &stream), S_OK);
    // A new bag starts without entries, so the values read below can only come from the file.
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    EXPECT_EQ(bag->Load(stream), S_OK);
    stream->Release();

    // The type the target holds on entry decides the type that comes back. An Empty variant takes
    // the stored type, here VT_I4, while one that already holds a String gets the Long 4 as "4".
    ComVariant v;
    EXPECT_EQ(bag->Read(u"PORT0", &v, nullptr), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, -1);
    ComVariant asText = ComVariant::String(L"");
    EXPECT_EQ(bag->Read(u"Bit0", &asText, nullptr), S_OK);  // typed: coerced
    EXPECT_EQ(plat::FromBstr(asText.bstrVal), L"4");
    ComVariant label;
    EXPECT_EQ(bag->Read(u"Label", &label, nullptr), S_OK);
    EXPECT_EQ(plat::FromBstr(label.bstrVal), L"Schön");
    ComVariant blob;
    EXPECT_EQ(bag->Read(u"Blob", &blob, nullptr), S_OK);
    std::vector<BYTE> bytes;
    ASSERT_TRUE(plat::ReadByteArray(blob.parray, bytes));
    EXPECT_EQ(bytes, (std::vector<BYTE>{1, 2, 3}));
    ComVariant missing;
    EXPECT_EQ(bag->Read(u"Nothing", &missing, nullptr), E_INVALIDARG);
}

TEST(ComPropertyBagTest, DamagedStreamsAreRefused) {
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    ComVariant text = ComVariant::String(L"abcdef");
    bag->Write(u"Label", &text);
    // The bytes of a bag with one entry serve as the good sample from which the damaged ones are
    // made.
    const std::vector<BYTE> whole = bag->SaveBytes();
    plat::ComPtr<plat::PropertyBag> other = plat::PropertyBag::Create();
    // Every cut short of the whole, and a huge length, is refused without reading past the end.
    for (size_t n = 0; n < whole.size(); ++n) {
        EXPECT_EQ(other->LoadBytes(std::vector<BYTE>(whole.begin(), whole.begin() + n)), STG_E_DOCFILECORRUPT) << n;
        // A refused load must leave no entries behind, even when the cut falls late in the data.
        EXPECT_EQ(other->Count(), 0u);
    }
    std::vector<BYTE> huge = whole;
    // With all four bytes set the length is 0xFFFFFFFF in either byte order. Added to an offset in
    // 32 bits it would wrap round, so the bounds check has to hold without such a sum.
    huge[10] = huge[11] = huge[12] = huge[13] = 0xFF;  // the name length
    EXPECT_EQ(other->LoadBytes(huge), STG_E_DOCFILECORRUPT);
    std::vector<BYTE> longer = whole;
    // One byte left over after the last entry is also damage: the data must be used up exactly.
    longer.push_back(0);
    EXPECT_EQ(other->LoadBytes(longer), STG_E_DOCFILECORRUPT);
    // The same bag takes the undamaged bytes after all the refusals, so a failed load does not
    // spoil it.
    EXPECT_EQ(other->LoadBytes(whole), S_OK);
    EXPECT_EQ(other->Count(), 1u);
}

TEST(ComServerTest, ClassesOutsideTheRegistryOrTheProgramFolderAreRefused) {
    const CLSID clsid{0x1B2C3D4E, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
    // Starts as a non-null marker, so the null check below proves that the failed call cleared the
    // pointer itself.
    IUnknown* object = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);

    qvtest::TempDir dir;
    // The file exists, so its refusal comes from where it lies and not from a missing file.
    qvtest::WriteAll(dir / "QV5_AVR_Elsewhere.so", std::string("not a library"));
    struct Row {
        std::wstring path;
        HRESULT hr;
    };
    // The second path begins with the program folder but climbs out of it, so comparing the start
    // of the text is not enough. The last one lies inside the folder, passes the location check
    // and fails only because no such file is there.
    const Row rows[] = {
        {plat::FromPath(dir / "QV5_AVR_Elsewhere.so"), E_ACCESSDENIED},  // outside the program folder
        {plat::ProgramFolder() + L"/../QV5_AVR_Up.so", E_ACCESSDENIED},
        {L"QV5_AVR_Relative.so", E_ACCESSDENIED},
        {plat::ProgramFolder() + L"/QV5_AVR_Missing.so", HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
    };
    for (const Row& r : rows) {
        // Registering accepts each path as it is; the location is checked when the class is
        // created. Each round overwrites the entry of the same class id.
        ASSERT_EQ(plat::RegisterInprocServer(clsid, L"test", r.path), S_OK);
        EXPECT_EQ(
            CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
            r.hr)
            << plat::ToUtf8(r.path);
        EXPECT_EQ(plat::RegisterServer(r.path), r.hr) << plat::ToUtf8(r.path);
    }
    // An out-of-process context is not served.
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
    // The class is registered up to this point, so the refusal above is due to the context alone.
    // Removing it keeps the entry from outliving the test.
    EXPECT_EQ(plat::UnregisterInprocServer(clsid), S_OK);
    plat::RegKey key;
    EXPECT_NE(key.Open(plat::HKEY_CLASSES_ROOT, L"CLSID\\" + plat::GuidToText(clsid)), ERROR_SUCCESS);
}

}  // namespace
