#include "platform/com/Persist.h"

#include <cstring>

#include "platform/storage/StorageStatus.h"
#include "platform/text/Text.h"

namespace plat {

namespace {

constexpr char kMagic[4] = {'Q', 'V', 'P', 'B'};
constexpr WORD kVersion = 1;
// Larger bag streams are not ours: a control's properties are far smaller.
constexpr std::uint64_t kMaxBagBytes = 64u << 20;

std::wstring NameOf(LPCOLESTR name) {
    std::u16string units;
    for (size_t i = 0; name[i]; ++i) units += name[i];
    return FromUtf16(units);
}

size_t FixedSize(VARTYPE vt) {
    switch (vt) {
        case VT_EMPTY:
            return 0;
        case VT_UI1:
            return 1;
        case VT_I2:
        case VT_BOOL:
            return 2;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
            return 4;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
            return 8;
        default:
            return static_cast<size_t>(-1);
    }
}

bool Storable(VARTYPE vt) {
    return FixedSize(vt) != static_cast<size_t>(-1) || vt == VT_BSTR || vt == (VT_ARRAY | VT_UI1);
}

void PutU32(std::vector<BYTE>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

void PutUnits(std::vector<BYTE>& out, const std::u16string& units) {
    PutU32(out, static_cast<std::uint32_t>(units.size()));
    for (char16_t u : units) {
        out.push_back(static_cast<BYTE>(u));
        out.push_back(static_cast<BYTE>(u >> 8));
    }
}

class Reader {
public:
    explicit Reader(const std::vector<BYTE>& bytes) : m_bytes(bytes) {}
    bool Take(void* out, size_t n) {
        if (n > m_bytes.size() - m_pos) return false;
        std::memcpy(out, m_bytes.data() + m_pos, n);
        m_pos += n;
        return true;
    }
    bool U16(WORD& v) {
        BYTE b[2];
        if (!Take(b, 2)) return false;
        v = static_cast<WORD>(b[0] | (b[1] << 8));
        return true;
    }
    bool U32(std::uint32_t& v) {
        BYTE b[4];
        if (!Take(b, 4)) return false;
        v = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
            (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
        return true;
    }
    bool Units(std::u16string& out) {
        std::uint32_t n;
        if (!U32(n) || n > (m_bytes.size() - m_pos) / 2) return false;
        out.resize(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            WORD u = 0;
            U16(u);
            out[i] = static_cast<char16_t>(u);
        }
        return true;
    }
    bool AtEnd() const { return m_pos == m_bytes.size(); }
    size_t Left() const { return m_bytes.size() - m_pos; }

private:
    const std::vector<BYTE>& m_bytes;
    size_t m_pos = 0;
};

}  // namespace

ComPtr<PropertyBag> PropertyBag::Create() {
    return ComPtr<PropertyBag>::Attach(new PropertyBag());
}

PropertyBag::~PropertyBag() = default;

HRESULT PropertyBag::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IPropertyBag::kIid) return E_NOINTERFACE;
    *ppv = static_cast<IPropertyBag*>(this);
    AddRef();
    return S_OK;
}

ULONG PropertyBag::AddRef() {
    return ++m_refs;
}

ULONG PropertyBag::Release() {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
}

PropertyBag::Entry* PropertyBag::Find(const std::wstring& name) {
    for (Entry& e : m_entries)
        if (EqualsNoCase(e.name, name)) return &e;
    return nullptr;
}

HRESULT PropertyBag::Read(LPCOLESTR name, VARIANT* value, IErrorLog*) {
    if (!name || !value) return E_POINTER;
    Entry* e = Find(NameOf(name));
    if (!e) return E_INVALIDARG;
    if (value->vt == VT_EMPTY) return VariantCopy(value, &e->value);
    return VariantChangeType(value, &e->value, 0, value->vt);
}

HRESULT PropertyBag::Write(LPCOLESTR name, VARIANT* value) {
    if (!name || !value) return E_POINTER;
    ComVariant copy;
    HRESULT hr = VariantCopyInd(&copy, value);
    if (FAILED(hr)) return hr;
    if (!Storable(copy.vt)) return DISP_E_BADVARTYPE;
    const std::wstring key = NameOf(name);
    if (Entry* e = Find(key))
        e->value = std::move(copy);
    else
        m_entries.push_back({key, std::move(copy)});
    return S_OK;
}

std::vector<BYTE> PropertyBag::SaveBytes() const {
    std::vector<BYTE> out(kMagic, kMagic + 4);
    out.push_back(static_cast<BYTE>(kVersion));
    out.push_back(static_cast<BYTE>(kVersion >> 8));
    PutU32(out, static_cast<std::uint32_t>(m_entries.size()));
    for (const Entry& e : m_entries) {
        PutUnits(out, ToUtf16(e.name));
        const VARTYPE vt = e.value.vt;
        out.push_back(static_cast<BYTE>(vt));
        out.push_back(static_cast<BYTE>(vt >> 8));
        if (vt == VT_BSTR) {
            const BSTR s = e.value.bstrVal;
            PutUnits(out, std::u16string(s ? s : u"", SysStringLen(s)));
        } else if (vt == (VT_ARRAY | VT_UI1)) {
            std::vector<BYTE> bytes;
            ReadByteArray(e.value.parray, bytes);
            PutU32(out, static_cast<std::uint32_t>(bytes.size()));
            out.insert(out.end(), bytes.begin(), bytes.end());
        } else {
            // Little-endian on this machine: the value's bytes as they are.
            const BYTE* raw = reinterpret_cast<const BYTE*>(&e.value.llVal);
            out.insert(out.end(), raw, raw + FixedSize(vt));
        }
    }
    return out;
}

HRESULT PropertyBag::Save(IStream* stream) const {
    if (!stream) return E_POINTER;
    const std::vector<BYTE> bytes = SaveBytes();
    ULONG written = 0;
    const HRESULT hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    if (FAILED(hr)) return hr;
    return written == bytes.size() ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT PropertyBag::LoadBytes(const std::vector<BYTE>& bytes) {
    m_entries.clear();
    Reader r(bytes);
    char magic[4];
    WORD version;
    std::uint32_t count;
    if (!r.Take(magic, 4) || std::memcmp(magic, kMagic, 4) != 0 || !r.U16(version) || version != kVersion ||
        !r.U32(count))
        return STG_E_DOCFILECORRUPT;
    std::vector<Entry> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::u16string name;
        WORD vt;
        if (!r.Units(name) || !r.U16(vt) || !Storable(vt)) return STG_E_DOCFILECORRUPT;
        ComVariant value;
        if (vt == VT_BSTR) {
            std::u16string units;
            if (!r.Units(units)) return STG_E_DOCFILECORRUPT;
            value.bstrVal = SysAllocStringLen(units.data(), static_cast<UINT>(units.size()));
            if (!value.bstrVal) return E_OUTOFMEMORY;
        } else if (vt == (VT_ARRAY | VT_UI1)) {
            std::uint32_t n;
            if (!r.U32(n) || n > r.Left()) return STG_E_DOCFILECORRUPT;
            std::vector<BYTE> data(n);
            r.Take(data.data(), n);
            value.parray = MakeByteArray(data);
            if (!value.parray) return E_OUTOFMEMORY;
        } else if (!r.Take(&value.llVal, FixedSize(vt))) {
            return STG_E_DOCFILECORRUPT;
        }
        value.vt = vt;
        entries.push_back({FromUtf16(name), std::move(value)});
    }
    if (!r.AtEnd()) return STG_E_DOCFILECORRUPT;
    m_entries = std::move(entries);
    return S_OK;
}

HRESULT PropertyBag::Load(IStream* stream) {
    m_entries.clear();
    if (!stream) return E_POINTER;
    STATSTG stat;
    HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    if (stat.cbSize > kMaxBagBytes) return STG_E_DOCFILECORRUPT;
    std::vector<BYTE> bytes(static_cast<size_t>(stat.cbSize));
    ULONG read = 0;
    hr = stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    if (FAILED(hr)) return hr;
    bytes.resize(read);
    return LoadBytes(bytes);
}

}  // namespace plat
