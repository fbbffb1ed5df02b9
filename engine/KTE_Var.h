#pragma once
// Values of the expression engine: one element (KTE_Value) and a typed scalar or
// row-major array of elements with a bit width (KTE_Var).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Type codes: width in bits 0-7, kind in bits 8-15. A code below 0x100 has no type.
constexpr std::uint32_t KTE_KIND_INTEGER = 0x100;  // integer of no declared sign
constexpr std::uint32_t KTE_KIND_CHAR = 0x200;
constexpr std::uint32_t KTE_KIND_UNSIGNED = 0x400;
constexpr std::uint32_t KTE_KIND_SIGNED = 0x800;
constexpr std::uint32_t KTE_KIND_FLOAT = 0x1000;
constexpr std::uint32_t KTE_KIND_MASK = 0xFF00;
constexpr std::uint32_t KTE_WIDTH_MASK = 0xFF;

constexpr std::uint32_t KTE_TYPE_NONE = 0;
constexpr std::uint32_t KTE_TYPE_LITERAL = 0x120;
constexpr std::uint32_t KTE_TYPE_CHAR = 0x208;
constexpr std::uint32_t KTE_TYPE_BOOL = 0x401;
constexpr std::uint32_t KTE_TYPE_U8 = 0x408;
constexpr std::uint32_t KTE_TYPE_U16 = 0x410;
constexpr std::uint32_t KTE_TYPE_U32 = 0x420;
constexpr std::uint32_t KTE_TYPE_S8 = 0x808;
constexpr std::uint32_t KTE_TYPE_S16 = 0x810;
constexpr std::uint32_t KTE_TYPE_S32 = 0x820;
constexpr std::uint32_t KTE_TYPE_FLOAT = 0x1020;

// Variable flags.
constexpr std::uint32_t KTE_FLAG_CONSTANT = 1;   // a literal or a result of constants only
constexpr std::uint32_t KTE_FLAG_TEMPORARY = 2;  // result of an operator, built-in or call
constexpr std::uint32_t KTE_FLAG_HAS_VALUE = 8;
constexpr std::uint32_t KTE_FLAG_PORT = 16;           // chip register or port variable
constexpr std::uint32_t KTE_FLAG_DEFINITION = 0x100;  // value is the text of an expression
constexpr std::uint32_t KTE_FLAG_COMPILING = 0x200;   // definition text being compiled

// Ids of declared program variables start here; locals and parameters carry one of 0x60000000.
constexpr std::int32_t KTE_ID_PROGRAM = 0x10000000;

// Classification of a (type code, dimension count) pair.
bool KTE_IsStringType(std::uint32_t type, std::uint32_t dims);
bool KTE_IsIntegerType(std::uint32_t type, std::uint32_t dims);
bool KTE_IsFloatType(std::uint32_t type, std::uint32_t dims);

// One element. Only the part that the owning variable's kind names is meaningful;
// every constructor sets that part and zeroes the other two.
struct KTE_Value {
    std::uint64_t u = 0;  // unsigned part
    std::int64_t s = 0;   // signed part
    float f = 0.0f;       // float part

    KTE_Value() = default;
    explicit KTE_Value(std::uint32_t v) : u(v) {}
    explicit KTE_Value(std::int32_t v) : s(v) {}
    explicit KTE_Value(std::uint64_t v) : u(v) {}
    explicit KTE_Value(std::int64_t v) : s(v) {}
    explicit KTE_Value(float v) : f(v) {}
    explicit KTE_Value(char16_t c) : u(c) {}
};

class KTE_VarRef;

class KTE_Var {
public:
    KTE_Var();  // id 0, type 0, one zero element
    KTE_Var(std::int32_t id, std::uint32_t type);
    KTE_Var(std::int32_t id, std::uint32_t type, const KTE_Value& value);
    KTE_Var(const std::wstring& name, std::uint32_t type, const KTE_Value& value);
    // A string holding the text and one terminating zero (InitString).
    KTE_Var(std::int32_t id, const std::wstring& text);
    KTE_Var(const KTE_Var& other);
    virtual ~KTE_Var() = default;

    // Number constructors as named functions: in C++ an (id, unsigned 32-bit) constructor
    // could not be told apart from (id, type code).
    static KTE_Var FromUInt32(std::int32_t id, std::uint32_t n);  // type 0x420
    static KTE_Var FromInt32(std::int32_t id, std::int32_t n);    // type 0x820
    static KTE_Var FromFloat(std::int32_t id, float f);           // type 0x1020
    static KTE_Var FromDouble(std::int32_t id, double d);         // type 0x1020, nearest float
    static KTE_Var FromChar(std::int32_t id, char16_t c);         // type 0x208, no dimensions

    // Copies name, id, type, flags, dimensions and elements; the target keeps its class.
    KTE_Var& operator=(const KTE_Var& other);

    virtual std::unique_ptr<KTE_Var> Clone() const;
    // Hooks on every element read (with a copy that may be changed) and write.
    virtual void OnRead(std::uint32_t index, KTE_Value& value) const;
    virtual void OnWrite(std::uint32_t index, KTE_Value& value);

    void Init(std::int32_t id, std::uint32_t type, const KTE_Value& value = KTE_Value());
    void Reset(std::uint32_t type, const KTE_Value& value = KTE_Value());
    void InitString(std::int32_t id, const std::wstring& text);
    void SetStringValue(const std::wstring& text);
    void InitFromRef(std::int32_t id, const KTE_VarRef& ref);

    void AddDimension(std::uint32_t n);
    void SetLastDimension(std::uint32_t n);

    const std::wstring& GetName() const { return m_name; }
    void SetName(const std::wstring& name) {
        if (name == m_name) return;
        m_name = name;
        if (m_inTable) ++s_nameChanges;
    }
    // Counts the changes of names of variables held by tables, so that their name indexes
    // can tell they are stale.
    static std::uint64_t GetNameChanges() { return s_nameChanges; }
    std::int32_t GetId() const { return m_id; }
    void SetId(std::int32_t id) { m_id = id; }
    std::uint32_t GetType() const { return m_type; }
    std::uint32_t GetFlags() const { return m_flags; }
    // flags = bits | (flags & ~mask)
    void SetFlags(std::uint32_t bits, std::uint32_t mask = 0xFFFFFFFFu) { m_flags = bits | (m_flags & ~mask); }

    std::uint32_t GetDimCount() const { return static_cast<std::uint32_t>(m_dims.size()); }
    std::uint32_t GetDimSize(std::uint32_t i) const { return i < m_dims.size() ? m_dims[i] : 0; }
    const std::vector<std::uint32_t>& GetDims() const { return m_dims; }
    std::uint32_t GetElementCount() const;  // product of the sizes, 1 for a scalar
    std::uint32_t GetWidth() const { return m_type & KTE_WIDTH_MASK; }
    // The stored elements as they are, without the read hook.
    const std::vector<KTE_Value>& GetElements() const { return m_elements; }

    bool IsString() const { return KTE_IsStringType(m_type, GetDimCount()); }
    bool IsInteger() const { return KTE_IsIntegerType(m_type, GetDimCount()); }
    bool IsFloat() const { return KTE_IsFloatType(m_type, GetDimCount()); }

    KTE_Value GetValue(std::uint32_t index) const;
    void SetValue(std::uint32_t index, const KTE_Value& value);

    std::uint64_t GetUInt64(std::uint32_t index = 0) const;
    std::int64_t GetInt64(std::uint32_t index = 0) const;
    float GetFloat(std::uint32_t index = 0) const;
    // Characters of the elements from first up to, not including, end (limited to the
    // element count), stopping at the first zero; GetString(0) reads the whole string.
    std::wstring GetString(std::uint32_t first = 0, std::uint32_t end = 0xFFFFFFFFu) const;
    void SetStringChars(const std::wstring& text);

    bool Equals(const KTE_Var& other, bool checkTypes, bool compareValues) const;

    // Width masking and sign extension of a 64-bit value by the width of a type code.
    // True when a value of the type is its whole 64-bit carrier (no masking on reads).
    static bool KeepsFullWidth(std::uint32_t type);
    static std::uint64_t Mask(std::uint32_t type, std::uint64_t v);
    static std::uint64_t SignExtend(std::uint32_t type, std::uint64_t v);
    // Truncation toward zero; NaN gives 0 and values outside the range saturate.
    static std::int64_t FloatToInt64(float f);
    static float Int64ToFloat(std::int64_t v) { return static_cast<float>(v); }
    static float UInt64ToFloat(std::uint64_t v) { return static_cast<float>(v); }

private:
    friend class KTE_VarRef;
    // Stores a text, one UTF-16 unit per element, into elements [first, first + count).
    void StoreChars(std::uint32_t first, std::uint32_t count, const std::wstring& text);

    friend class KTE_VarTable;
    void ClearName() {
        if (m_name.empty()) return;
        m_name.clear();
        if (m_inTable) ++s_nameChanges;
    }

    static inline std::uint64_t s_nameChanges = 0;  // engine variables belong to one thread
    bool m_inTable = false;                         // held by a KTE_VarTable (never copied)
    std::wstring m_name;
    std::int32_t m_id = 0;
    std::uint32_t m_type = 0;
    std::uint32_t m_flags = 0;
    std::vector<std::uint32_t> m_dims;
    std::vector<KTE_Value> m_elements;
};
