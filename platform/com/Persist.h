#pragma once
// Persistence interfaces the host uses on a control: IPersistStorage over the control's
// sub-storage of the project file (the compound-file streams and storages of
// platform/storage), and the property bag a control keeps its properties in, saved into a
// stream in our own format.
//
// Property-bag stream format (little-endian): "QVPB", WORD version 1, DWORD count, then per
// property: DWORD name length in UTF-16 units, the name, WORD variant type, the value:
// VT_EMPTY nothing; VT_UI1 1 byte; VT_I2, VT_BOOL 2; VT_I4, VT_UI4, VT_INT, VT_UINT, VT_R4 4;
// VT_I8, VT_UI8, VT_R8 8; VT_BSTR DWORD length in units and the units; VT_ARRAY | VT_UI1
// DWORD count and the bytes. Properties keep the order they were first written in.
#include <memory>
#include <string>
#include <vector>

#include "platform/com/ComHolders.h"
#include "platform/storage/Storage.h"

class IPersist : public IUnknown {
public:
    static constexpr IID kIid{0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    virtual HRESULT GetClassID(CLSID* clsid) = 0;

protected:
    ~IPersist() = default;
};

class IPersistStorage : public IPersist {
public:
    static constexpr IID kIid{0x0000010A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT InitNew(plat::IStorage* storage) = 0;
    virtual HRESULT Load(plat::IStorage* storage) = 0;
    virtual HRESULT Save(plat::IStorage* storage, BOOL sameAsLoad) = 0;
    virtual HRESULT SaveCompleted(plat::IStorage* storage) = 0;
    virtual HRESULT HandsOffStorage() = 0;

protected:
    ~IPersistStorage() = default;
};

class IPropertyBag : public IUnknown {
public:
    static constexpr IID kIid{0x55272A00, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
    // The property's value; when *value arrives typed (not VT_EMPTY) the value is coerced
    // to that type. E_INVALIDARG when the bag has no such property.
    virtual HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog* errorLog) = 0;
    virtual HRESULT Write(LPCOLESTR name, VARIANT* value) = 0;

protected:
    ~IPropertyBag() = default;
};

namespace plat {

// A property bag in memory, saved to and loaded from a stream.
class QV_PLATFORM_API PropertyBag final : public IPropertyBag {
public:
    static ComPtr<PropertyBag> Create();

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog* errorLog) override;
    // Types outside the stream format give DISP_E_BADVARTYPE.
    HRESULT Write(LPCOLESTR name, VARIANT* value) override;

    HRESULT Save(IStream* stream) const;
    // Replaces the contents; a stream that is not a whole property bag gives
    // STG_E_DOCFILECORRUPT and leaves the bag empty.
    HRESULT Load(IStream* stream);
    HRESULT LoadBytes(const std::vector<BYTE>& bytes);
    std::vector<BYTE> SaveBytes() const;
    size_t Count() const { return m_entries.size(); }

private:
    PropertyBag() = default;
    ~PropertyBag();
    struct Entry {
        std::wstring name;
        ComVariant value;
    };
    Entry* Find(const std::wstring& name);

    ULONG m_refs = 1;
    std::vector<Entry> m_entries;
};

}  // namespace plat
