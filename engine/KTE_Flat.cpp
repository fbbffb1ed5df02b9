#include "engine/KTE_Flat.h"

#include <cstring>
#include <iterator>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/KTE_Code.h"
#include "engine/KTE_Core.h"
#include "engine/KTE_Exception.h"
#include "engine/KTE_Frame.h"
#include "engine/KTE_Instr.h"
#include "engine/KTE_InstrOps.h"
#include "engine/KTE_OpSemantics.h"
#include "engine/KTE_Var.h"
#include "engine/KTE_VarRef.h"

namespace {

using U = std::uint64_t;
using S = std::int64_t;

// One register: the value of a scalar in the form its kind keeps it.
union Reg {
    U u;
    S s;
    float f;
};

// How a value is kept: the unsigned part, the signed part or the float part.
enum Repr : std::uint8_t { kU = 0, kS = 1, kF = 2, kNone = 3 };

template <class K>
constexpr Repr ReprOf() {
    if constexpr (std::is_same_v<K, KTE_U64>) return kU;
    if constexpr (std::is_same_v<K, KTE_S64>) return kS;
    if constexpr (std::is_same_v<K, KTE_F32>) return kF;
    return kNone;
}

template <class K>
auto& F(Reg& r) {
    if constexpr (std::is_same_v<K, KTE_U64>)
        return r.u;
    else if constexpr (std::is_same_v<K, KTE_S64>)
        return r.s;
    else
        return r.f;
}

// The repr a variable of a type keeps its element in; kNone for types without a number kind.
Repr ReprOfType(std::uint32_t type) {
    switch (type & KTE_KIND_MASK) {
        case KTE_KIND_INTEGER:
        case KTE_KIND_SIGNED:
            return kS;
        case KTE_KIND_CHAR:
        case KTE_KIND_UNSIGNED:
            return kU;
        case KTE_KIND_FLOAT:
            return kF;
        default:
            return kNone;
    }
}

// The type of a temporary result of each repr (PushUInt, PushInt, PushFloat).
std::uint32_t TempType(Repr r) {
    return r == kU ? KTE_TYPE_U32 : r == kS ? KTE_TYPE_S32 : KTE_TYPE_FLOAT;
}

// Every register of a variable or a temporary holds its value in the normal form of its
// type: signed kinds sign-extended from the type's width, unsigned kinds masked to it.
// An operation's result is a 32-bit temporary, so it is normalised as it is written.
template <class K, class V>
inline __attribute__((always_inline)) void Put(Reg& d, V v) {
    if constexpr (std::is_same_v<K, KTE_U64>)
        d.u = static_cast<std::uint32_t>(v);
    else if constexpr (std::is_same_v<K, KTE_S64>)
        d.s = static_cast<std::int32_t>(static_cast<U>(v));
    else
        d.f = v;
}

bool IsSignedKind(std::uint32_t type) {
    const std::uint32_t k = type & KTE_KIND_MASK;
    return k == KTE_KIND_INTEGER || k == KTE_KIND_SIGNED;
}

template <template <class, class, class> class I>
struct BinaryOf;
template <template <class, class> class I>
struct UnaryOf;
#define KTE_FLAT_BIN(I, T)     \
    template <>                \
    struct BinaryOf<I> {       \
        using Op = kte_ops::T; \
    };
KTE_FLAT_BIN(KTE_Instr_Add, AddOp)
KTE_FLAT_BIN(KTE_Instr_Sub, SubOp)
KTE_FLAT_BIN(KTE_Instr_Mul, MulOp)
KTE_FLAT_BIN(KTE_Instr_Div, DivOp)
KTE_FLAT_BIN(KTE_Instr_Mod, ModOp)
KTE_FLAT_BIN(KTE_Instr_Orr, OrrOp)
KTE_FLAT_BIN(KTE_Instr_Xor, XorOp)
KTE_FLAT_BIN(KTE_Instr_And, AndOp)
KTE_FLAT_BIN(KTE_Instr_Lsl, LslOp)
KTE_FLAT_BIN(KTE_Instr_Lsr, LsrOp)
KTE_FLAT_BIN(KTE_Instr_Asr, AsrOp)
KTE_FLAT_BIN(KTE_Instr_Eq, EqOp)
KTE_FLAT_BIN(KTE_Instr_Ne, NeOp)
KTE_FLAT_BIN(KTE_Instr_Gt, GtOp)
KTE_FLAT_BIN(KTE_Instr_Lt, LtOp)
KTE_FLAT_BIN(KTE_Instr_Ge, GeOp)
KTE_FLAT_BIN(KTE_Instr_Le, LeOp)
#undef KTE_FLAT_BIN
#define KTE_FLAT_UN(I, T)      \
    template <>                \
    struct UnaryOf<I> {        \
        using Op = kte_ops::T; \
    };
KTE_FLAT_UN(KTE_Instr_Bool, BoolOp)
KTE_FLAT_UN(KTE_Instr_Bnot, BnotOp)
KTE_FLAT_UN(KTE_Instr_Not, NotOp)
KTE_FLAT_UN(KTE_Instr_Neg, NegOp)
KTE_FLAT_UN(KTE_Instr_Pos, PosOp)
#undef KTE_FLAT_UN

// The comparison operators, whose result is 0 or 1.
template <class Op>
constexpr bool kFlatComparison =
    std::is_same_v<Op, kte_ops::EqOp> || std::is_same_v<Op, kte_ops::NeOp> || std::is_same_v<Op, kte_ops::GtOp> ||
    std::is_same_v<Op, kte_ops::LtOp> || std::is_same_v<Op, kte_ops::GeOp> || std::is_same_v<Op, kte_ops::LeOp>;

// Operation codes: one per typed operator instance, one fused operate-and-branch per binary
// instance (emitted for those with an integer result) with its copy that goes on at next, the
// two again for a result nothing reads (kept in no register), then the rest.
constexpr std::uint16_t kUnkept = 2;  // from a fused branch's code to its form that keeps no result
// The signed integer operators two of which one operation does, when the first's result only
// feeds the second; M(first, second) for each pair.
constexpr int kAluOps = 6;
#define KTE_FLAT_ALU(M, A) M(A, Add) M(A, Sub) M(A, Mul) M(A, And) M(A, Orr) M(A, Xor)
#define KTE_FLAT_PAIRS(M) \
    KTE_FLAT_ALU(M, Add)  \
    KTE_FLAT_ALU(M, Sub)  \
    KTE_FLAT_ALU(M, Mul)  \
    KTE_FLAT_ALU(M, And)  \
    KTE_FLAT_ALU(M, Orr)  \
    KTE_FLAT_ALU(M, Xor)
enum Code : std::uint16_t {
#define KTE_FLAT_CODE_BIN(I, R, L, Rt)                                                                                \
    kOp_##I##_##R##_##L##_##Rt, kBr_##I##_##R##_##L##_##Rt, kBr2_##I##_##R##_##L##_##Rt, kBrN_##I##_##R##_##L##_##Rt, \
        kBr2N_##I##_##R##_##L##_##Rt,
#define KTE_FLAT_CODE_UN(I, R, A) kOp_##I##_##R##_##A,
    KTE_OPERATOR_INSTANCES(KTE_FLAT_CODE_BIN) KTE_UNARY_INSTANCES(KTE_FLAT_CODE_UN)
#undef KTE_FLAT_CODE_BIN
#undef KTE_FLAT_CODE_UN
        kMulAddS,  // d.s = a.s + b.s * x.s (a multiplication feeding an addition)
    kMulAddU,      // d.u = a.u + b.u * x.u
    kConv,         // d = a converted from repr sub / 3 to repr sub % 3 by the rules of type
    kStore,        // d = a (a variable register receives a value of its own repr)
    kStoreMask,    // d.u = Mask (type, a.u)
    kStoreSext,    // d.s = SignExtend (type, a.s)
    kStoreChar,    // d.u = Mask (type, a.u) & 0xFFFF
    kLoadRef,      // d = reference x read as repr kind (read hooks, pins, readability)
    kStoreRef,     // reference x = entry a (write hooks, pins)
    kBranch,       // jump to x when (a.u == b) == expected
    kJump,         // jump to x
    kSteps,        // only counts
    kClearReal,    // empties the frame's stack
    kFallback,     // instruction x through its Execute, after the virtual entries of state a are pushed
    kExit,         // pushes state a and finishes the frame
    kIcon,         // the start of icon instruction x of a run of icons (KTE_Instr_Icon)
    kIconJump,     // a jump to a kIcon: that start, then on at next
// d.s = (a.s op1 b.s) op2 x.s, then d.s = x.s op2 (a.s op1 b.s), each result normalised
#define KTE_FLAT_CODE_PAIR(A, B) kPairL_##A##_##B,
    KTE_FLAT_PAIRS(KTE_FLAT_CODE_PAIR)
#undef KTE_FLAT_CODE_PAIR
#define KTE_FLAT_CODE_PAIR(A, B) kPairR_##A##_##B,
        KTE_FLAT_PAIRS(KTE_FLAT_CODE_PAIR)
#undef KTE_FLAT_CODE_PAIR
            kCodeCount
};

// The place of a signed integer operator's code among the pairs' operators, or -1.
int AluIndex(std::uint16_t code) {
    switch (code) {
        case kOp_KTE_Instr_Add_KTE_S64_KTE_S64_KTE_S64:
            return 0;
        case kOp_KTE_Instr_Sub_KTE_S64_KTE_S64_KTE_S64:
            return 1;
        case kOp_KTE_Instr_Mul_KTE_S64_KTE_S64_KTE_S64:
            return 2;
        case kOp_KTE_Instr_And_KTE_S64_KTE_S64_KTE_S64:
            return 3;
        case kOp_KTE_Instr_Orr_KTE_S64_KTE_S64_KTE_S64:
            return 4;
        case kOp_KTE_Instr_Xor_KTE_S64_KTE_S64_KTE_S64:
            return 5;
        default:
            return -1;
    }
}

bool IsPair(std::uint16_t code) {
    return code >= kPairL_Add_Add && code < kCodeCount;
}

struct FlatOp {
    std::uint16_t code = 0;
    bool expected = false;  // branches: the truth of (value == number) that jumps
    std::uint8_t sub = 0;   // conversion, the repr a reference is read as, or kFallback's flags
    std::uint32_t n = 0;    // steps this operation stands for
    std::uint32_t d = 0, a = 0, b = 0;
    std::uint32_t x = 0;     // jump target, reference, entry, instruction or state
    std::uint32_t at = 0;    // the instruction whose faults this operation reports
    std::uint32_t pre = 0;   // steps of its instructions that come before that one
    std::uint32_t type = 0;  // type code of a conversion or a store; a fused branch's number
    std::uint32_t next = 0;  // where a jump's copy of a fused branch goes on when it does not jump
    // The starts of icon instructions icon and then icon2 (KTE_Instr_Icon) done before the
    // operation, as kIcons would (icons: how many); iconSteps and icon2Steps of its n come up
    // to and with each start.
    std::uint32_t icons = 0;
    std::uint32_t icon = 0xFFFFFFFFu;
    std::uint32_t iconSteps = 0;
    std::uint32_t icon2 = 0xFFFFFFFFu;
    std::uint32_t icon2Steps = 0;
    std::uint32_t nextSteps = 0;  // steps a fused branch's copy counts when it goes on at next
};

// An operation as the interpreter reads it: 16 bytes, its handler as an offset in the
// interpreter, registers as 16-bit indexes. An operation whose code needs more
// (HasExt) is followed by a RunExt in the next slot; jumps and labels name slots.
struct RunOp {
    std::int32_t handler;
    std::uint8_t icons;
    std::uint8_t sub;       // branches: the truth that jumps
    std::uint16_t d, a, b;  // kJump: d and a the low and high half of its step delta
    std::uint32_t x;
};
// The run counts steps as a base plus the steps of the operations up to the current one in
// their order (ColdOp::cum); a jump adds its delta to the base.
struct RunExt {
    std::uint32_t type;  // type code of a conversion or a store; a branch's number
    std::uint32_t next;
    std::uint32_t nextDelta;  // the step delta of going on at next
    std::uint32_t wide;       // the state of kFallback and kExit, the entry of kStoreRef, a branch's step delta
};
union RunSlot {
    RunOp op;
    RunExt ext;
    RunSlot() : op{} {}
};
static_assert(sizeof(RunSlot) == 16);

// The RunExt after an operation that has one.
inline const RunExt& Ext(const RunOp& op) {
    return (reinterpret_cast<const RunSlot*>(&op) + 1)->ext;
}

constexpr std::uint32_t kMaxRegs = 0x10000;

// What only a fault or the end of the icons granted reads, beside the operation.
struct ColdOp {
    std::uint32_t at = 0, pre = 0;
    std::uint32_t n = 0;    // steps the operation stands for
    std::uint32_t cum = 0;  // steps of the operations up to this one, with it
    std::uint32_t icon = 0, iconSteps = 0, icon2 = 0, icon2Steps = 0;
    std::int32_t plain = 0;  // the handler that does not start the icons
};

constexpr std::uint8_t kClassicAfter = 1;  // kFallback: the instructions go on by themselves

// An entry of the value stack as the lowering sees it.
enum EntryKind : std::uint8_t { kReal, kVar, kConst, kTemp, kRef, kConflict };

struct Entry {
    EntryKind kind = kReal;
    Repr repr = kNone;
    bool conflictReal = false;  // a conflict where one path has a real entry
    std::uint32_t reg = 0;
    std::uint32_t type = 0;
    std::uint32_t constant = 0;  // 1: a constant value
    std::uint32_t index = 0;     // variable, instruction of the constant, slot of the temporary, reference

    bool operator==(const Entry& o) const {
        return kind == o.kind && repr == o.repr && reg == o.reg && type == o.type && constant == o.constant &&
               index == o.index && conflictReal == o.conflictReal;
    }
};

struct FlatVar {
    std::uint32_t id = 0;
    bool cached = false;  // kept in register reg for the run
    bool written = false;
    std::uint32_t type = 0;
    std::uint32_t constant = 0;
    std::uint32_t reg = 0;
};

struct FlatRef {
    std::int32_t var = -1;  // variable of the table, or -1 for a constant cell
    const KTE_Var* cell = nullptr;
    std::uint32_t shift = 0;
    std::uint32_t mask = 0xFFFFFFFFu;
};

struct FlatState {
    std::uint32_t first = 0, count = 0;  // virtual entries to push, bottom first
};

constexpr std::uint32_t kNoOp = 0xFFFFFFFFu;

}  // namespace

class KTE_FlatCode {
public:
    const KTE_Code* code = nullptr;
    std::uint32_t size = 0;
    std::uint32_t localCount = 0;
    std::vector<FlatOp> ops;  // as lowered; moved into run and cold before the first run
    std::vector<RunSlot> run;
    std::vector<ColdOp> cold;  // by slot
    std::uint32_t opCount = 0;
    std::vector<FlatVar> vars;
    std::vector<FlatRef> refs;
    std::vector<Entry> entries;  // materialised states and operands of faults
    std::vector<FlatState> states;
    std::vector<Reg> init;  // registers at the start of a run: the constants in place
    std::vector<std::uint32_t> labelOp;
    std::vector<std::uint32_t> labelDepth;  // depth of an all-real label state, or kNoOp
    std::uint32_t fallbacks = 0;
    KTE_IconRun* iconRun = nullptr;  // what the block's icon starts count in
};

namespace {

// --- Instruction classes ---------------------------------------------------------------

enum class InstrKind {
    Other,
    Binary,
    Unary,
    Var,
    Port,
    Portpin,
    Cell,
    Assign,
    Pop,
    Branch,
    Icon,
    Jump,
    JumpCond,
    Leave
};

struct InstrDesc {
    InstrKind kind = InstrKind::Other;
    Code code = kConv;     // the operator's code
    Code fused = kConv;    // its operate-and-branch code
    bool numeric = false;  // every operand and the result numbers
    Repr r = kNone, l = kNone, rt = kNone;
    bool divides = false;
    bool compares = false;  // a comparison: the result is 0 or 1
    std::uint32_t (*slot)(const KTE_Instr*) = nullptr;
};

template <class T>
std::uint32_t SlotOf(const KTE_Instr* i) {
    return static_cast<const T*>(i)->GetResultSlot();
}

const std::unordered_map<std::type_index, InstrDesc>& Descriptors() {
    static const std::unordered_map<std::type_index, InstrDesc> table = [] {
        std::unordered_map<std::type_index, InstrDesc> t;
#define KTE_FLAT_DESC_BIN(I, R, L, Rt)                                      \
    {                                                                       \
        InstrDesc d;                                                        \
        d.kind = InstrKind::Binary;                                         \
        d.code = kOp_##I##_##R##_##L##_##Rt;                                \
        d.fused = kBr_##I##_##R##_##L##_##Rt;                               \
        d.r = ReprOf<R>();                                                  \
        d.l = ReprOf<L>();                                                  \
        d.rt = ReprOf<Rt>();                                                \
        d.numeric = d.r != kNone && d.l != kNone && d.rt != kNone;          \
        d.compares = kFlatComparison<typename BinaryOf<I>::Op>;             \
        d.divides = std::is_same_v<I<R, L, Rt>, KTE_Instr_Div<R, L, Rt>> || \
                    std::is_same_v<I<R, L, Rt>, KTE_Instr_Mod<R, L, Rt>>;   \
        d.slot = &SlotOf<I<R, L, Rt>>;                                      \
        t[typeid(I<R, L, Rt>)] = d;                                         \
    }
#define KTE_FLAT_DESC_UN(I, R, A)                 \
    {                                             \
        InstrDesc d;                              \
        d.kind = InstrKind::Unary;                \
        d.code = kOp_##I##_##R##_##A;             \
        d.r = ReprOf<R>();                        \
        d.l = ReprOf<A>();                        \
        d.numeric = d.r != kNone && d.l != kNone; \
        d.slot = &SlotOf<I<R, A>>;                \
        t[typeid(I<R, A>)] = d;                   \
    }
        KTE_OPERATOR_INSTANCES(KTE_FLAT_DESC_BIN)
        KTE_UNARY_INSTANCES(KTE_FLAT_DESC_UN)
#undef KTE_FLAT_DESC_BIN
#undef KTE_FLAT_DESC_UN
        auto simple = [&t](const std::type_info& type, InstrKind kind) {
            InstrDesc d;
            d.kind = kind;
            t[type] = d;
        };
        simple(typeid(KTE_Instr_Var), InstrKind::Var);
        simple(typeid(KTE_Instr_Port), InstrKind::Port);
        simple(typeid(KTE_Instr_Portpin), InstrKind::Portpin);
        simple(typeid(KTE_Instr_Cell), InstrKind::Cell);
        simple(typeid(KTE_Instr_Assign), InstrKind::Assign);
        simple(typeid(KTE_Instr_Pop), InstrKind::Pop);
        simple(typeid(KTE_Instr_BranchCond), InstrKind::Branch);
        simple(typeid(KTE_Instr_Icon), InstrKind::Icon);
        simple(typeid(KTE_Instr_Jump), InstrKind::Jump);
        simple(typeid(KTE_Instr_JumpCond), InstrKind::JumpCond);
        simple(typeid(KTE_Instr_Leave), InstrKind::Leave);
        return t;
    }();
    return table;
}

bool IsFusedBranch(std::uint16_t code) {
    static const std::vector<bool> fused = [] {
        std::vector<bool> v(kCodeCount, false);
#define KTE_FLAT_MARK(I, R, L, Rt) v[kBr_##I##_##R##_##L##_##Rt] = v[kBrN_##I##_##R##_##L##_##Rt] = true;
        KTE_OPERATOR_INSTANCES(KTE_FLAT_MARK)
#undef KTE_FLAT_MARK
        return v;
    }();
    return code < fused.size() && fused[code];
}

// Whether a code is a fused branch, or its copy, that keeps no result.
bool IsUnkeptBranch(std::uint16_t code) {
    static const std::vector<bool> unkept = [] {
        std::vector<bool> v(kCodeCount, false);
#define KTE_FLAT_MARK(I, R, L, Rt) v[kBrN_##I##_##R##_##L##_##Rt] = v[kBr2N_##I##_##R##_##L##_##Rt] = true;
        KTE_OPERATOR_INSTANCES(KTE_FLAT_MARK)
#undef KTE_FLAT_MARK
        return v;
    }();
    return code < unkept.size() && unkept[code];
}

// Whether the operation of a code is followed by a RunExt.
bool HasExt(std::uint16_t code) {
    switch (code) {
        case kConv:
        case kStoreMask:
        case kStoreSext:
        case kStoreChar:
        case kStoreRef:
        case kBranch:
        case kFallback:
        case kExit:
        case kIconJump:
            return true;
        default:
            // The fused branches and their copies.
            return IsFusedBranch(code) || (code > 0 && IsFusedBranch(static_cast<std::uint16_t>(code - 1)));
    }
}

const InstrDesc& Describe(const KTE_Instr& instr) {
    static const InstrDesc other;
    const auto& table = Descriptors();
    auto it = table.find(std::type_index(typeid(instr)));
    return it == table.end() ? other : it->second;
}

constexpr std::int32_t kUnknownDepth = -1;
constexpr std::int32_t kDead = -2;

// The stack depth after an instruction left to its own Execute continues with the next one.
std::int32_t DepthAfter(const KTE_Instr& instr, const InstrDesc& desc, std::uint32_t depth) {
    const auto d = static_cast<std::int32_t>(depth);
    switch (desc.kind) {
        case InstrKind::Binary:
        case InstrKind::Assign:
            return d >= 2 ? d - 1 : kUnknownDepth;
        case InstrKind::Unary:
        case InstrKind::Branch:
        case InstrKind::JumpCond:
            return d >= 1 ? d : kUnknownDepth;
        case InstrKind::Jump:
        case InstrKind::Leave:
            return kDead;
        case InstrKind::Pop:
            return d > 0 ? d - 1 : 0;
        case InstrKind::Var:
        case InstrKind::Port:
        case InstrKind::Portpin:
        case InstrKind::Cell:
            return d + 1;
        default:
            break;
    }
    if (typeid(instr) == typeid(KTE_Instr_Array)) return d >= 2 ? d - 1 : kUnknownDepth;
    if (auto* f = dynamic_cast<const KTE_Instr_Func*>(&instr)) {
        if (!f->GetFunction()) return d;
        const auto n = static_cast<std::int32_t>(f->GetArgCount());
        return n <= d ? d - n + 1 : kUnknownDepth;
    }
    if (auto* m = dynamic_cast<const KTE_Instr_Macro*>(&instr)) {
        if (m->GetMacroIndex() == -1) return d + 1;
        const auto n = static_cast<std::int32_t>(m->GetArgCount());
        return n <= d ? d - n + 1 : kUnknownDepth;
    }
    if (typeid(instr) == typeid(KTE_Instr_GotoCond)) return d >= 1 ? d : kUnknownDepth;
    if (typeid(instr) == typeid(KTE_Instr_Goto) || typeid(instr) == typeid(KTE_Instr_Fail)) return kDead;
    return kUnknownDepth;
}

// --- Lowering --------------------------------------------------------------------------------

class Lowerer {
public:
    Lowerer(const KTE_Code& code, KTE_Core& core) : m_code(code), m_core(core) {}

    std::shared_ptr<KTE_FlatCode> Lower();
    // After a failed Lower: whether the failure lies in the instructions (not in the declarations).
    bool Lasting() const { return m_lasting; }

private:
    struct Refused {
        bool lasting = true;
    };

    std::uint32_t NewReg() {
        m_flat->init.push_back(Reg{0});
        return static_cast<std::uint32_t>(m_flat->init.size() - 1);
    }
    // A register for a value that only the operations up to its use read: one a use left
    // free, else a new one.
    std::uint32_t NewTemp() {
        if (!m_free.empty()) {
            const std::uint32_t reg = m_free.back();
            m_free.pop_back();
            m_isFree[reg] = false;
            return reg;
        }
        const std::uint32_t reg = NewReg();
        m_isTemp.resize(reg + 1, false);
        m_isFree.resize(reg + 1, false);
        m_isTemp[reg] = true;
        return reg;
    }
    // The temporary register reg was read for the last time by the operation just emitted.
    void Release(std::uint32_t reg) {
        if (reg < m_isTemp.size() && m_isTemp[reg] && !m_isFree[reg]) {
            m_isFree[reg] = true;
            m_free.push_back(reg);
        }
    }
    void Release(const Entry& e) {
        if (e.kind == kTemp) Release(e.reg);
    }
    // At a label: every temporary register but those of the stack's entries is free.
    void FreeTempsOffStack();
    std::uint32_t Emit(const FlatOp& op) {
        m_flat->ops.push_back(op);
        return static_cast<std::uint32_t>(m_flat->ops.size() - 1);
    }
    void CarryIconStarts();
    FlatOp Op(Code code, std::uint32_t at) {
        FlatOp op;
        op.code = code;
        op.at = at;
        op.pre = m_pending;
        op.n = m_pending + 1;
        m_pending = 0;
        return op;
    }
    std::uint32_t VarIndex(std::uint32_t id, KTE_Var& var);
    std::uint32_t RefIndex(const FlatRef& ref);
    std::uint32_t ConstReg(std::uint32_t instr, Repr kind);
    std::uint32_t Read(const Entry& e, Repr kind, std::uint32_t at);
    std::uint32_t AddEntry(const Entry& e) {
        m_flat->entries.push_back(e);
        return static_cast<std::uint32_t>(m_flat->entries.size() - 1);
    }
    std::uint32_t AddState(const std::vector<Entry>& stack);
    // Whether a normalised register read as kind is that register as it is.
    static bool SameRead(const Entry& e, Repr kind) {
        if (e.repr == kF || kind == kF) return e.repr == kind;
        return KTE_Var::KeepsFullWidth(e.type) || e.repr == kU || kind == kS;
    }
    // Whether e, read as the kind of type t, is already the normal form of a t.
    static bool Fits(const Entry& e, std::uint32_t t) {
        if (KTE_Var::KeepsFullWidth(t)) return true;
        if ((e.kind != kVar && e.kind != kTemp) || e.repr == kF || KTE_Var::KeepsFullWidth(e.type)) return false;
        const std::uint32_t w = t & KTE_WIDTH_MASK, ew = e.type & KTE_WIDTH_MASK;
        const std::uint32_t k = t & KTE_KIND_MASK;
        if (k == KTE_KIND_CHAR) return false;
        if (IsSignedKind(t)) return IsSignedKind(e.type) ? ew <= w : ew < w;
        return !IsSignedKind(e.type) && (e.type & KTE_KIND_MASK) != KTE_KIND_CHAR && ew <= w;
    }
    bool Operand(const Entry& e) const {
        return e.kind == kVar || e.kind == kConst || e.kind == kTemp || e.kind == kRef;
    }
    bool HasReal(const std::vector<Entry>& stack) const { return !stack.empty() && stack.front().kind == kReal; }
    void Edge(std::uint32_t from, std::uint32_t target, const std::vector<Entry>& stack, std::uint32_t op);
    void Merge(std::uint32_t label, const std::vector<Entry>& stack);
    void Fallback(std::uint32_t i, const KTE_Instr& instr, const InstrDesc& desc);
    bool Binary(std::uint32_t i, const KTE_Instr& instr, const InstrDesc& desc);
    // Replaces a binary operator's two operands by its result in register reg.
    void PushTemp(const InstrDesc& desc, const Entry& left, const Entry& right, std::uint32_t slot, std::uint32_t reg);
    bool Unary(std::uint32_t i, const KTE_Instr& instr, const InstrDesc& desc);
    bool Assign(std::uint32_t i);
    bool Branch(std::uint32_t i, const KTE_Instr_BranchCond& branch);
    // A conditional jump to target when (top == number) is the expected truth; clears: the
    // jump empties the stack.
    bool CondJump(std::uint32_t i, std::uint32_t number, bool expected, std::uint32_t target, bool clears);
    void Jump(std::uint32_t i, const KTE_Instr_Jump& jump);
    void DropUnreadResults();
    void Compact();
    void PushVar(std::uint32_t id, bool hooked, std::uint32_t shift, std::uint32_t mask);

    const KTE_Code& m_code;
    KTE_Core& m_core;
    std::shared_ptr<KTE_FlatCode> m_flat;
    std::vector<Entry> m_stack;
    bool m_reachable = true;
    std::uint32_t m_pending = 0;
    std::uint32_t m_lastTempReg = kNoOp;  // result register of the last operation, while fusable
    std::uint32_t m_lastOp = kNoOp;
    std::vector<bool> m_label;
    std::vector<bool> m_hasState;
    std::vector<std::vector<Entry>> m_labelState;
    std::vector<std::vector<std::uint32_t>> m_fixups;
    struct Stub {
        std::uint32_t op;
        std::uint32_t state;
        bool clear;  // to instruction 0 through kClearReal, else an exit
    };
    std::vector<Stub> m_stubs;
    std::unordered_map<std::uint32_t, std::uint32_t> m_varIndex;
    std::unordered_map<std::uint64_t, std::uint32_t> m_constRegs;
    std::unordered_map<std::uint64_t, std::uint32_t> m_constValues[3];  // by repr: the register of each value
    std::vector<bool> m_isTemp, m_isFree;
    std::vector<std::uint32_t> m_free;
    std::vector<bool> m_hookedIds;  // by variable index: used through a port or pin
    std::unordered_map<std::uint32_t, bool> m_hooked;
    bool m_lasting = false;
};

std::uint32_t Lowerer::VarIndex(std::uint32_t id, KTE_Var& var) {
    auto it = m_varIndex.find(id);
    if (it != m_varIndex.end()) return it->second;
    FlatVar v;
    v.id = id;
    v.type = var.GetType();
    v.constant = var.GetFlags() & KTE_FLAG_CONSTANT;
    v.cached =
        !m_hooked.count(id) && typeid(var) == typeid(KTE_Var) && var.GetDimCount() == 0 && ReprOfType(v.type) != kNone;
    if (v.cached) v.reg = NewReg();
    m_flat->vars.push_back(v);
    const auto index = static_cast<std::uint32_t>(m_flat->vars.size() - 1);
    m_varIndex.emplace(id, index);
    return index;
}

std::uint32_t Lowerer::RefIndex(const FlatRef& ref) {
    m_flat->refs.push_back(ref);
    return static_cast<std::uint32_t>(m_flat->refs.size() - 1);
}

std::uint32_t Lowerer::ConstReg(std::uint32_t instr, Repr kind) {
    const std::uint64_t key = (std::uint64_t{instr} << 2) | kind;
    auto it = m_constRegs.find(key);
    if (it != m_constRegs.end()) return it->second;
    const KTE_Var& cell = static_cast<const KTE_Instr_Cell*>(m_code.At(instr))->GetValue();
    KTE_VarRef ref(const_cast<KTE_Var*>(&cell));
    Reg value{0};
    try {
        if (kind == kU)
            value.u = ref.GetUInt64();
        else if (kind == kS)
            value.s = ref.GetInt64();
        else
            value.f = ref.GetFloat();
    } catch (const KTE_Exception&) {
        throw Refused{};
    }
    auto [at, added] = m_constValues[kind].try_emplace(value.u, 0);
    if (added) {
        at->second = NewReg();
        m_flat->init[at->second] = value;
    }
    m_constRegs.emplace(key, at->second);
    return at->second;
}

void Lowerer::FreeTempsOffStack() {
    std::fill(m_isFree.begin(), m_isFree.end(), true);
    for (const Entry& e : m_stack)
        if (e.kind == kTemp && e.reg < m_isFree.size()) m_isFree[e.reg] = false;
    m_free.clear();
    for (std::uint32_t reg = static_cast<std::uint32_t>(m_isTemp.size()); reg-- > 0;) {
        if (!m_isTemp[reg]) m_isFree[reg] = false;
        if (m_isFree[reg]) m_free.push_back(reg);
    }
}

// The register holding e read as kind: the entry's own register when the reading changes
// nothing, else a conversion or a reference read emitted now.
std::uint32_t Lowerer::Read(const Entry& e, Repr kind, std::uint32_t at) {
    if (e.kind == kConst) return ConstReg(e.index, kind);
    if (e.kind == kRef) {
        FlatOp op;
        op.code = kLoadRef;
        op.d = NewTemp();
        op.x = e.index;
        op.sub = kind;
        op.at = at;
        op.pre = m_pending;
        op.n = 0;
        Emit(op);
        return op.d;
    }
    if (SameRead(e, kind)) return e.reg;
    FlatOp op;
    op.code = kConv;
    op.d = NewTemp();
    op.a = e.reg;
    op.sub = static_cast<std::uint8_t>(e.repr * 3 + kind);
    op.type = e.type;
    op.at = at;
    op.n = 0;
    Emit(op);
    return op.d;
}

std::uint32_t Lowerer::AddState(const std::vector<Entry>& stack) {
    FlatState st;
    st.first = static_cast<std::uint32_t>(m_flat->entries.size());
    for (const Entry& e : stack) {
        if (e.kind == kReal) continue;
        if (e.kind == kConflict) throw Refused{};
        m_flat->entries.push_back(e);
        ++st.count;
    }
    m_flat->states.push_back(st);
    return static_cast<std::uint32_t>(m_flat->states.size() - 1);
}

void Lowerer::Merge(std::uint32_t label, const std::vector<Entry>& stack) {
    if (!m_hasState[label]) {
        m_labelState[label] = stack;
        m_hasState[label] = true;
        return;
    }
    std::vector<Entry>& into = m_labelState[label];
    if (into.size() != stack.size()) throw Refused{};
    for (size_t k = 0; k < into.size(); ++k) {
        if (into[k] == stack[k]) continue;
        Entry c;
        c.kind = kConflict;
        c.conflictReal = into[k].kind == kReal || stack[k].kind == kReal || into[k].conflictReal;
        into[k] = c;
    }
}

// A jump from instruction `from` to target; op is the operation whose x takes the target
// (kNoOp: the jump is the instructions' own, taken after a fallback).
void Lowerer::Edge(std::uint32_t from, std::uint32_t target, const std::vector<Entry>& stack, std::uint32_t op) {
    const std::uint32_t size = m_code.GetSize();
    if (target >= size) {
        if (op != kNoOp) m_stubs.push_back({op, AddState(stack), false});
        return;
    }
    if (target == 0) {
        if (op == kNoOp) return;
        if (HasReal(stack))
            m_stubs.push_back({op, 0, true});
        else
            m_flat->ops[op].x = 0;
        return;
    }
    if (target > from) {
        Merge(target, stack);
        if (op != kNoOp) m_fixups[target].push_back(op);
        return;
    }
    // Back to a label already lowered: it must take this stack as it is.
    const std::vector<Entry>& at = m_labelState[target];
    if (!m_hasState[target] || at.size() != stack.size()) throw Refused{};
    for (size_t k = 0; k < at.size(); ++k) {
        if (at[k] == stack[k]) continue;
        if (at[k].kind == kConflict && !at[k].conflictReal && stack[k].kind != kReal) continue;
        throw Refused{};
    }
    if (op != kNoOp) m_flat->ops[op].x = m_flat->labelOp[target];
}

void Lowerer::Fallback(std::uint32_t i, const KTE_Instr& instr, const InstrDesc& desc) {
    FlatOp op = Op(kFallback, i);
    op.x = i;
    op.a = AddState(m_stack);
    const std::int32_t depth = DepthAfter(instr, desc, static_cast<std::uint32_t>(m_stack.size()));
    if (depth == kUnknownDepth) op.sub = kClassicAfter;
    Emit(op);
    ++m_flat->fallbacks;
    m_lastTempReg = kNoOp;
    if (depth < 0) {
        m_reachable = false;
        m_stack.clear();
    } else {
        m_stack.assign(static_cast<size_t>(depth), Entry{});
        if (desc.kind == InstrKind::Branch) {
            const auto& b = static_cast<const KTE_Instr_BranchCond&>(instr);
            Edge(i, b.GetTarget(), m_stack, kNoOp);
        }
    }
    if (i + 1 < m_label.size()) m_label[i + 1] = true;  // where the instructions may resume
}

void Lowerer::PushVar(std::uint32_t id, bool hooked, std::uint32_t shift, std::uint32_t mask) {
    KTE_Var* var = KTE_FindVariableById(m_core, id);
    if (!var) throw Refused{false};  // perhaps a local before its call record exists
    const std::uint32_t k = VarIndex(id, *var);
    const FlatVar& v = m_flat->vars[k];
    Entry e;
    e.type = v.type;
    e.constant = v.constant;
    if (v.cached && !hooked) {
        e.kind = kVar;
        e.repr = ReprOfType(v.type);
        e.reg = v.reg;
        e.index = k;
    } else {
        FlatRef ref;
        ref.var = static_cast<std::int32_t>(k);
        ref.shift = shift;
        ref.mask = mask;
        e.kind = kRef;
        e.index = RefIndex(ref);
    }
    m_stack.push_back(e);
    ++m_pending;
}

bool Lowerer::Binary(std::uint32_t i, const KTE_Instr& instr, const InstrDesc& desc) {
    if (!desc.numeric || m_stack.size() < 2) return false;
    const Entry right = m_stack.back();
    const Entry left = m_stack[m_stack.size() - 2];
    if (!Operand(left) || !Operand(right) || (left.kind == kRef && right.kind == kRef)) return false;
    const std::uint32_t slot = desc.slot(&instr);
    if (slot >= m_code.GetLocalCount()) return false;
    const std::uint32_t a = Read(left, desc.l, i);
    const bool fresh =
        right.kind == kTemp && right.reg == m_lastTempReg && m_pending == 0 && m_lastOp + 1 == m_flat->ops.size();
    const Code last = fresh ? static_cast<Code>(m_flat->ops[m_lastOp].code) : kConv;
    // The last operation, fused with this one, writes a new register: the stack's result.
    auto fused = [&](FlatOp& op) {
        op.d = NewTemp();
        op.n += 1;
        m_lastTempReg = op.d;
        Release(a);
        Release(left);
        Release(right);
        PushTemp(desc, left, right, slot, op.d);
        return true;
    };
    if (fresh && ((desc.code == kOp_KTE_Instr_Add_KTE_S64_KTE_S64_KTE_S64 &&
                   last == kOp_KTE_Instr_Mul_KTE_S64_KTE_S64_KTE_S64) ||
                  (desc.code == kOp_KTE_Instr_Add_KTE_U64_KTE_U64_KTE_U64 &&
                   last == kOp_KTE_Instr_Mul_KTE_U64_KTE_U64_KTE_U64))) {
        // The product only feeds this sum: one operation for both.
        FlatOp& mul = m_flat->ops[m_lastOp];
        mul.code = desc.code == kOp_KTE_Instr_Add_KTE_S64_KTE_S64_KTE_S64 ? kMulAddS : kMulAddU;
        mul.x = mul.b;
        mul.b = mul.a;
        mul.a = a;
        // The product's own register is no longer written.
        return fused(mul);
    }
    const int second = AluIndex(desc.code);
    if (fresh && second >= 0 && AluIndex(last) >= 0) {
        // The result only feeds this operation as its right operand: one operation for both.
        FlatOp& first = m_flat->ops[m_lastOp];
        first.code = static_cast<std::uint16_t>(kPairR_Add_Add + AluIndex(last) * kAluOps + second);
        first.x = a;
        return fused(first);
    }
    const std::uint32_t b = Read(right, desc.rt, i);
    if (second >= 0 && left.kind == kTemp && left.reg == m_lastTempReg && m_lastOp + 1 == m_flat->ops.size() &&
        (right.kind == kVar || right.kind == kConst) && AluIndex(m_flat->ops[m_lastOp].code) >= 0) {
        // The result only feeds this operation as its left operand, the right one read since:
        // one operation for both, counting the reading's steps (neither can fail).
        FlatOp& first = m_flat->ops[m_lastOp];
        first.code = static_cast<std::uint16_t>(kPairL_Add_Add + AluIndex(first.code) * kAluOps + second);
        first.x = b;
        first.d = NewTemp();
        first.n += m_pending + 1;
        m_pending = 0;
        m_lastTempReg = first.d;
        Release(left);
        PushTemp(desc, left, right, slot, first.d);
        return true;
    }
    FlatOp op = Op(desc.code, i);
    op.d = NewTemp();
    op.a = a;
    op.b = b;
    if (desc.divides) op.x = AddEntry(right);
    m_lastOp = Emit(op);
    m_lastTempReg = op.d;
    Release(a);
    Release(b);
    Release(left);
    Release(right);
    PushTemp(desc, left, right, slot, op.d);
    return true;
}

void Lowerer::PushTemp(const InstrDesc& desc, const Entry& left, const Entry& right, std::uint32_t slot,
                       std::uint32_t reg) {
    m_stack.resize(m_stack.size() - 2);
    Entry t;
    t.kind = kTemp;
    t.repr = desc.r;
    t.reg = reg;
    t.type = TempType(desc.r);
    t.constant = left.constant & right.constant;
    t.index = slot;
    m_stack.push_back(t);
}

bool Lowerer::Unary(std::uint32_t i, const KTE_Instr& instr, const InstrDesc& desc) {
    if (!desc.numeric || m_stack.empty()) return false;
    const Entry e = m_stack.back();
    if (!Operand(e)) return false;
    const std::uint32_t slot = desc.slot(&instr);
    if (slot >= m_code.GetLocalCount()) return false;
    const std::uint32_t a = Read(e, desc.l, i);
    FlatOp op = Op(desc.code, i);
    op.d = NewTemp();
    op.a = a;
    m_lastOp = Emit(op);
    m_lastTempReg = op.d;
    Release(a);
    Release(e);
    m_stack.pop_back();
    Entry t;
    t.kind = kTemp;
    t.repr = desc.r;
    t.reg = op.d;
    t.type = TempType(desc.r);
    t.constant = e.constant;
    t.index = slot;
    m_stack.push_back(t);
    return true;
}

bool Lowerer::Assign(std::uint32_t i) {
    if (m_stack.size() < 2) return false;
    const Entry src = m_stack.back();
    const Entry target = m_stack[m_stack.size() - 2];
    if (target.kind == kVar && Operand(src)) {
        const std::uint32_t t = target.type;
        const Repr kind = ReprOfType(t);
        const bool wide = KTE_Var::KeepsFullWidth(t);
        const std::uint32_t k = t & KTE_KIND_MASK;
        Code store = kStore;
        if (k == KTE_KIND_CHAR)
            store = kStoreChar;
        else if (!wide && k == KTE_KIND_UNSIGNED)
            store = kStoreMask;
        else if (!wide && (k == KTE_KIND_INTEGER || k == KTE_KIND_SIGNED))
            store = kStoreSext;
        if (store != kStoreChar && Fits(src, t)) store = kStore;
        const bool sameRepr = SameRead(src, kind);
        if (store == kStore && src.kind == kTemp && src.reg == m_lastTempReg && m_pending == 0 && sameRepr) {
            // The operation that made the value writes the variable itself.
            FlatOp& last = m_flat->ops[m_lastOp];
            last.d = target.reg;
            last.n += 1;
            Release(src);
        } else {
            // Masking to a width no wider than the source's own takes the signed form as it is.
            const bool masks = store == kStoreMask && src.repr == kS && (src.kind == kVar || src.kind == kTemp) &&
                               (t & KTE_WIDTH_MASK) <= (src.type & KTE_WIDTH_MASK);
            const std::uint32_t a = masks ? src.reg : Read(src, kind, i);
            FlatOp op = Op(store, i);
            op.d = target.reg;
            op.a = a;
            op.type = t;
            Emit(op);
            Release(a);
            Release(src);
        }
        m_flat->vars[target.index].written = true;
    } else if (target.kind == kRef && (src.kind == kVar || src.kind == kConst || src.kind == kTemp)) {
        FlatOp op = Op(kStoreRef, i);
        op.x = target.index;
        op.a = AddEntry(src);
        Emit(op);
        Release(src);
    } else {
        return false;
    }
    m_lastTempReg = kNoOp;
    m_stack.pop_back();
    m_stack.back() = target;
    return true;
}

bool Lowerer::Branch(std::uint32_t i, const KTE_Instr_BranchCond& branch) {
    return CondJump(i, branch.GetNumber(), branch.GetExpected(), branch.GetTarget(), false);
}

bool Lowerer::CondJump(std::uint32_t i, std::uint32_t number, bool expected, std::uint32_t target, bool clears) {
    if (m_stack.empty() || (clears && HasReal(m_stack))) return false;
    const Entry top = m_stack.back();
    const std::vector<Entry> empty;
    const std::vector<Entry>& taken = clears ? empty : m_stack;
    if (top.kind == kConst) {
        U value = 0;
        try {
            value =
                KTE_VarRef(const_cast<KTE_Var*>(&static_cast<const KTE_Instr_Cell*>(m_code.At(top.index))->GetValue()))
                    .GetUInt64();
        } catch (const KTE_Exception&) {
            return false;
        }
        ++m_pending;
        if ((value == number) != expected) return true;
        FlatOp op;
        op.code = kJump;
        op.n = m_pending;
        m_pending = 0;
        const std::uint32_t at = Emit(op);
        Edge(i, target, taken, at);
        m_reachable = false;
        m_lastTempReg = kNoOp;
        return true;
    }
    if (top.kind != kVar && top.kind != kTemp) return false;
    std::uint32_t at;
    const InstrDesc& made = i > 0 ? Describe(*m_code.At(i - 1)) : Describe(*m_code.At(i));
    if (top.kind == kTemp && top.reg == m_lastTempReg && m_pending == 0 && made.kind == InstrKind::Binary &&
        made.numeric && made.r != kF && !made.divides && (!made.compares || number <= 1) &&
        m_flat->ops[m_lastOp].code == made.code) {
        // Fused with the integer operation that made the value. A comparison's 0 or 1 jumps
        // when it is the truth that expected asks for. A division keeps its divisor's entry
        // where the jump's target would go, so it stays an operation of its own.
        FlatOp& last = m_flat->ops[m_lastOp];
        last.code = made.fused;
        last.n += 1;
        last.type = number;
        last.expected = made.compares ? (number == 1) == expected : expected;
        at = m_lastOp;
    } else {
        const std::uint32_t a = Read(top, kU, i);
        FlatOp op = Op(kBranch, i);
        op.a = a;
        op.b = number;
        op.expected = expected;
        at = Emit(op);
        if (a != top.reg) Release(a);
    }
    m_lastTempReg = kNoOp;
    Edge(i, target, taken, at);
    return true;
}

void Lowerer::Jump(std::uint32_t i, const KTE_Instr_Jump& jump) {
    if (HasReal(m_stack)) {
        FlatOp clear;
        clear.code = kClearReal;
        Emit(clear);
    }
    FlatOp op;
    op.code = kJump;
    op.n = m_pending + (jump.IsCounted() ? 1 : 0);
    m_pending = 0;
    const std::uint32_t at = Emit(op);
    m_stack.clear();
    Edge(i, jump.GetTarget(), m_stack, at);
    m_reachable = false;
    m_lastTempReg = kNoOp;
}

std::shared_ptr<KTE_FlatCode> Lowerer::Lower() {
    m_flat = std::make_shared<KTE_FlatCode>();
    const std::uint32_t size = m_code.GetSize();
    m_flat->code = &m_code;
    m_flat->size = size;
    m_flat->localCount = m_code.GetLocalCount();
    m_flat->labelOp.assign(size + 1, kNoOp);
    m_flat->labelDepth.assign(size + 1, kNoOp);
    m_label.assign(size + 1, false);
    m_hasState.assign(size + 1, false);
    m_labelState.resize(size + 1);
    m_fixups.resize(size + 1);
    m_label[0] = true;
    for (std::uint32_t i = 0; i < size; ++i) {
        const KTE_Instr* instr = m_code.At(i);
        const InstrDesc& desc = Describe(*instr);
        if (desc.kind == InstrKind::Branch) {
            const std::uint32_t t = static_cast<const KTE_Instr_BranchCond*>(instr)->GetTarget();
            if (t < size) m_label[t] = true;
        } else if (desc.kind == InstrKind::Jump) {
            const std::uint32_t t = static_cast<const KTE_Instr_Jump*>(instr)->GetTarget();
            if (t < size) m_label[t] = true;
        } else if (desc.kind == InstrKind::JumpCond) {
            const std::uint32_t t = static_cast<const KTE_Instr_JumpCond*>(instr)->GetTarget();
            if (t < size) m_label[t] = true;
        } else if (desc.kind == InstrKind::Icon) {
            // Every icon starts with an empty stack and may be where a run begins.
            m_label[i] = true;
            m_hasState[i] = true;
        } else if (desc.kind == InstrKind::Port) {
            m_hooked[static_cast<const KTE_Instr_Port*>(instr)->GetId()] = true;
        } else if (desc.kind == InstrKind::Portpin) {
            m_hooked[static_cast<const KTE_Instr_Portpin*>(instr)->GetId()] = true;
        }
    }
    try {
        for (std::uint32_t i = 0; i < size; ++i) {
            if (m_label[i]) {
                if (m_reachable && m_pending > 0) {
                    FlatOp steps;
                    steps.code = kSteps;
                    steps.n = m_pending;
                    Emit(steps);
                }
                m_pending = 0;
                if (i == 0) {
                    m_stack.clear();
                    m_reachable = true;
                } else {
                    if (m_reachable) Merge(i, m_stack);
                    m_reachable = m_hasState[i];
                    if (m_reachable) m_stack = m_labelState[i];
                }
                m_flat->labelOp[i] = static_cast<std::uint32_t>(m_flat->ops.size());
                bool allReal = true;
                for (const Entry& e : m_stack) allReal = allReal && e.kind == kReal;
                if (m_reachable && allReal) m_flat->labelDepth[i] = static_cast<std::uint32_t>(m_stack.size());
                for (std::uint32_t op : m_fixups[i]) m_flat->ops[op].x = m_flat->labelOp[i];
                m_lastTempReg = kNoOp;
                FreeTempsOffStack();
            }
            if (!m_reachable) continue;
            const KTE_Instr& instr = *m_code.At(i);
            const InstrDesc& desc = Describe(instr);
            bool done = false;
            switch (desc.kind) {
                case InstrKind::Var:
                    PushVar(static_cast<const KTE_Instr_Var&>(instr).GetId(), false, 0, 0xFFFFFFFFu);
                    done = true;
                    break;
                case InstrKind::Port:
                case InstrKind::Portpin: {
                    const bool pin = desc.kind == InstrKind::Portpin;
                    const std::uint32_t id = pin ? static_cast<const KTE_Instr_Portpin&>(instr).GetId()
                                                 : static_cast<const KTE_Instr_Port&>(instr).GetId();
                    if ((id & KTE_TABLE_MASK) != KTE_TABLE_GLOBALS) break;
                    const auto bit =
                        pin ? static_cast<std::uint32_t>(static_cast<const KTE_Instr_Portpin&>(instr).GetBit()) : 0u;
                    PushVar(id, true, bit, pin ? 1u : 0xFFFFFFFFu);
                    done = true;
                    break;
                }
                case InstrKind::Cell: {
                    const KTE_Var& value = static_cast<const KTE_Instr_Cell&>(instr).GetValue();
                    Entry e;
                    e.type = value.GetType();
                    e.constant = value.GetFlags() & KTE_FLAG_CONSTANT;
                    if (value.GetDimCount() == 0 && ReprOfType(e.type) != kNone) {
                        e.kind = kConst;
                        e.repr = ReprOfType(e.type);
                        e.index = i;
                    } else {
                        FlatRef ref;
                        ref.cell = &value;
                        e.kind = kRef;
                        e.index = RefIndex(ref);
                    }
                    m_stack.push_back(e);
                    ++m_pending;
                    done = true;
                    break;
                }
                case InstrKind::Binary:
                    done = Binary(i, instr, desc);
                    break;
                case InstrKind::Unary:
                    done = Unary(i, instr, desc);
                    break;
                case InstrKind::Assign:
                    done = Assign(i);
                    break;
                case InstrKind::Pop:
                    if (m_stack.empty()) {
                        ++m_pending;
                        done = true;
                    } else if (m_stack.back().kind != kReal) {
                        if (m_stack.back().conflictReal) throw Refused{};
                        Release(m_stack.back());
                        m_stack.pop_back();
                        ++m_pending;
                        done = true;
                    }
                    break;
                case InstrKind::Branch:
                    done = Branch(i, static_cast<const KTE_Instr_BranchCond&>(instr));
                    break;
                case InstrKind::Icon: {
                    m_flat->iconRun = &static_cast<const KTE_Instr_Icon&>(instr).GetRun();
                    FlatOp op = Op(kIcon, i);
                    op.x = i;
                    Emit(op);
                    done = true;
                    break;
                }
                case InstrKind::Jump:
                    Jump(i, static_cast<const KTE_Instr_Jump&>(instr));
                    done = true;
                    break;
                case InstrKind::JumpCond: {
                    const auto& j = static_cast<const KTE_Instr_JumpCond&>(instr);
                    done = CondJump(i, j.GetNumber(), j.GetExpected(), j.GetTarget(), true);
                    break;
                }
                case InstrKind::Leave:
                    // The block ends: what the stack holds is of no further use.
                    if (!HasReal(m_stack)) m_stack.clear();
                    break;
                default:
                    break;
            }
            if (!done) Fallback(i, instr, desc);
        }
        if (m_reachable) {
            FlatOp exit;
            exit.code = kExit;
            exit.n = m_pending;
            exit.a = AddState(m_stack);
            Emit(exit);
        }
        for (const Stub& stub : m_stubs) {
            m_flat->ops[stub.op].x = static_cast<std::uint32_t>(m_flat->ops.size());
            FlatOp op;
            if (stub.clear) {
                op.code = kClearReal;
                Emit(op);
                op.code = kJump;
                op.x = 0;
                Emit(op);
            } else {
                op.code = kExit;
                op.a = stub.state;
                Emit(op);
            }
        }
        CarryIconStarts();
        // A jump that starts no icon and goes to another jump becomes a copy of that one, so
        // that a chain of jumps costs one dispatch.
        for (FlatOp& op : m_flat->ops) {
            for (std::uint32_t hops = 0; op.code == kJump && op.icons == 0 && hops < 16; ++hops) {
                const FlatOp& target = m_flat->ops[op.x];
                if (target.code != kJump || &target == &op) break;
                const std::uint32_t steps = op.n;
                op = target;
                op.n += steps;
                op.pre += steps;
                if (op.icons != 0) op.iconSteps += steps;
            }
        }
        // A jump to a fused branch becomes a copy of it that goes on after the original.
        for (FlatOp& op : m_flat->ops) {
            if (op.code != kJump) continue;
            const FlatOp& target = m_flat->ops[op.x];
            if (op.icons != 0) {
                // A jump that starts an icon itself: the copy of a branch that starts one
                // too starts both.
                if (op.icons != 1 || target.icons != 1 || !IsFusedBranch(target.code)) continue;
                const FlatOp jump = op;
                op = target;
                op.code = static_cast<std::uint16_t>(target.code + 1);
                op.icons = 2;
                op.icon = jump.icon;
                op.iconSteps = jump.iconSteps;
                op.icon2 = target.icon;
                op.icon2Steps = jump.n + target.iconSteps;
                op.n += jump.n;
                op.pre += jump.n;
                op.next = jump.x + 1;
                continue;
            }
            if (target.code == kIcon) {
                // The jump starts the icon itself.
                const std::uint32_t steps = op.n;
                const std::uint32_t at = op.x;
                op = target;
                op.code = kIconJump;
                op.n += steps;
                op.next = at + 1;
                continue;
            }
            if (!IsFusedBranch(target.code)) continue;
            const std::uint32_t steps = op.n;
            const std::uint32_t at = op.x;
            op = target;
            op.code = static_cast<std::uint16_t>(target.code + 1);
            op.n += steps;
            op.pre += steps;
            if (op.icons != 0) op.iconSteps += steps;
            op.next = at + 1;
        }
        // A fused branch that would go on to a jump goes on at the jump's target itself.
        for (std::size_t k = 0; k < m_flat->ops.size(); ++k) {
            FlatOp& op = m_flat->ops[k];
            const bool copy = op.code > 0 && IsFusedBranch(static_cast<std::uint16_t>(op.code - 1));
            if (!copy && !IsFusedBranch(op.code)) continue;
            const std::uint32_t on = copy ? op.next : static_cast<std::uint32_t>(k + 1);
            if (on >= m_flat->ops.size()) continue;
            const FlatOp& jump = m_flat->ops[on];
            if (jump.code != kJump || jump.icons != 0) continue;
            if (!copy) op.code = static_cast<std::uint16_t>(op.code + 1);
            op.next = jump.x;
            op.nextSteps += jump.n;
        }
        DropUnreadResults();
        Compact();
        // The interpreter's operations keep registers in 16 bits.
        if (m_flat->init.size() > kMaxRegs) throw Refused{};
    } catch (const Refused& refused) {
        m_lasting = refused.lasting;
        return nullptr;
    }
    return m_flat;
}

// A fused branch whose result register nothing reads (no operation, no entry a state or a
// fault pushes, no variable written back) takes the form that only tests the result.
void Lowerer::DropUnreadResults() {
    std::vector<bool> read(m_flat->init.size(), false);
    auto mark = [&read](std::uint32_t reg) {
        if (reg < read.size()) read[reg] = true;
    };
    for (const FlatOp& op : m_flat->ops) {
        // Fields that are not registers for some codes are marked all the same.
        mark(op.a);
        mark(op.b);
        if (op.code == kMulAddS || op.code == kMulAddU || IsPair(op.code)) mark(op.x);
    }
    for (const Entry& e : m_flat->entries) mark(e.reg);
    for (const FlatVar& v : m_flat->vars) mark(v.reg);
    for (FlatOp& op : m_flat->ops) {
        const bool copy = op.code > 0 && IsFusedBranch(static_cast<std::uint16_t>(op.code - 1));
        if (!copy && !IsFusedBranch(op.code)) continue;
        if (IsUnkeptBranch(op.code)) continue;
        if (op.d < read.size() && !read[op.d]) op.code = static_cast<std::uint16_t>(op.code + kUnkept);
    }
}

// Operations nothing reaches (the icon starts that the operation after them took over) are
// dropped, and so is a jump to the operation that then follows it when the jump counts no
// steps or nothing else goes there: that operation counts the jump's steps before its own. A run of icons then runs
// its operations one after another.
void Lowerer::Compact() {
    std::vector<FlatOp>& ops = m_flat->ops;
    const auto size = static_cast<std::uint32_t>(ops.size());
    if (size < 2) return;
    auto isCopy = [](std::uint16_t code) { return code > 0 && IsFusedBranch(static_cast<std::uint16_t>(code - 1)); };
    auto jumpsTo = [&](std::uint16_t code) {
        return code == kJump || code == kBranch || IsFusedBranch(code) || isCopy(code);
    };
    auto goesOnAt = [&](std::uint16_t code) { return code == kIconJump || isCopy(code); };
    // Whether the operation may go on at the one after it.
    auto fallsThrough = [&](std::uint16_t code) {
        return code != kJump && code != kExit && code != kIconJump && !isCopy(code);
    };
    std::vector<std::uint32_t> entries(size, 0);  // jumps and labels to each operation
    entries[0] = 1;                               // a run starts there
    for (const FlatOp& op : ops) {
        if (jumpsTo(op.code) && op.x < size) ++entries[op.x];
        if (goesOnAt(op.code) && op.next < size) ++entries[op.next];
    }
    for (std::uint32_t label : m_flat->labelOp)
        if (label < size) ++entries[label];
    std::vector<bool> keep(size, false);
    for (std::uint32_t k = 0; k < size; ++k)
        keep[k] = entries[k] > 0 || (k > 0 && keep[k - 1] && fallsThrough(ops[k - 1].code));
    for (std::uint32_t k = 0; k < size; ++k) {
        FlatOp& jump = ops[k];
        if (!keep[k] || jump.code != kJump || jump.icons != 0) continue;
        std::uint32_t t = k + 1;
        while (t < size && !keep[t]) ++t;
        // A jump of no steps leaves every other way there as it was.
        if (t >= size || jump.x != t || (jump.n != 0 && entries[t] != 1)) continue;
        FlatOp& after = ops[t];
        after.n += jump.n;
        after.pre += jump.n;
        if (after.icons >= 1) after.iconSteps += jump.n;
        if (after.icons >= 2) after.icon2Steps += jump.n;
        keep[k] = false;
    }
    // Each operation's new place; a dropped one's is that of the next kept one.
    std::vector<std::uint32_t> moved(size + 1);
    std::uint32_t kept = 0;
    for (std::uint32_t k = 0; k < size; ++k) kept += keep[k] ? 1 : 0;
    if (kept == size) return;
    moved[size] = kept;
    for (std::uint32_t k = size, at = kept; k-- > 0;) {
        if (keep[k]) --at;
        moved[k] = at;
    }
    std::uint32_t to = 0;
    for (std::uint32_t k = 0; k < size; ++k) {
        if (!keep[k]) continue;
        FlatOp op = ops[k];
        if (jumpsTo(op.code) && op.x < size) op.x = moved[op.x];
        if (goesOnAt(op.code) && op.next < size) op.next = moved[op.next];
        ops[to++] = op;
    }
    ops.resize(kept);
    for (std::uint32_t& label : m_flat->labelOp)
        if (label < size) label = moved[label];
}

// An icon's start (a kIcon) is done by the operation after it when nothing else goes to that
// one: the start then costs no dispatch of its own, and jumps to the icon go straight there.
// The kIcon stays in place, reached by nothing.
void Lowerer::CarryIconStarts() {
    std::vector<FlatOp>& ops = m_flat->ops;
    const auto size = static_cast<std::uint32_t>(ops.size());
    std::vector<std::uint32_t> entries(size, 0);  // jumps and labels that go to each operation
    auto targets = [](FlatOp& op, auto&& visit) {
        if (op.code == kJump || op.code == kBranch || IsFusedBranch(op.code)) visit(op.x);
    };
    for (FlatOp& op : ops)
        targets(op, [&](std::uint32_t& t) {
            if (t < size) ++entries[t];
        });
    for (std::uint32_t label : m_flat->labelOp)
        if (label < size) ++entries[label];
    std::vector<std::uint32_t> moved(size);
    for (std::uint32_t k = 0; k < size; ++k) moved[k] = k;
    for (std::uint32_t k = 0; k + 1 < size; ++k) {
        const FlatOp& start = ops[k];
        FlatOp& carrier = ops[k + 1];
        if (start.code != kIcon || carrier.code == kIcon || carrier.icons != 0 || entries[k + 1] != 0) continue;
        carrier.icons = 1;
        carrier.icon = start.x;
        carrier.iconSteps = start.n;
        carrier.n += start.n;
        carrier.pre += start.n;
        moved[k] = k + 1;
    }
    for (FlatOp& op : ops)
        targets(op, [&](std::uint32_t& t) {
            if (t < size) t = moved[t];
        });
    for (std::uint32_t& label : m_flat->labelOp)
        if (label < size) label = moved[label];
}

// --- Running -----------------------------------------------------------------------------------

constexpr std::uint32_t kBufferRegs = 128;
constexpr std::uint32_t kBufferVars = 32;

}  // namespace

class KTE_FlatRun {
public:
    KTE_FlatRun(KTE_Core& core, KTE_Frame& frame, const KTE_FlatCode& flat)
        : m_core(core), m_frame(frame), m_flat(flat) {}

    enum class Bound { Ok, Stale, Refused };
    // Finds the variables, checks that each still has what the lowering relied on and copies
    // the cached ones into their registers.
    Bound Bind();
    KTE_FlatOutcome Run(std::uint32_t start);

    // The handler of each code as an offset in Run (a run with no start only looks the table up).
    static inline const std::int32_t* s_handlers = nullptr;

    // Division or remainder by zero: the core's fault handler decides. The step count the
    // run goes on with is left in faultSteps.
    void DivideByZero(const RunOp& op, std::uint32_t steps);
    bool faulted = false;
    std::uint32_t faultSteps = 0;
    // The step count at op, its steps counted, when the count's base is base.
    std::uint32_t StepsAt(const RunOp& op, std::uint32_t base) const { return base + Cold(op).cum; }
    // The base that makes the count at op steps.
    std::uint32_t BaseAt(const RunOp& op, std::uint32_t steps) const { return steps - Cold(op).cum; }

private:
    void WriteBack();
    // Everything the instructions would show at op's failing point: the frame index, the
    // step count and the variables.
    void SyncOut(const RunOp& op, std::uint32_t steps) {
        const ColdOp& cold = Cold(op);
        m_frame.SetIndex(cold.at + 1);
        m_core.m_steps = steps - cold.n + cold.pre;
        WriteBack();
    }
    const ColdOp& Cold(const RunOp& op) const {
        return m_flat.cold[static_cast<std::size_t>(reinterpret_cast<const RunSlot*>(&op) - m_flat.run.data())];
    }
    KTE_VarRef RefOf(std::uint32_t ref) const;
    KTE_VarRef RefOfEntry(const Entry& e);
    void Materialize(std::uint32_t state);
    void LoadRef(const RunOp& op, std::uint32_t steps);
    void StoreRef(const RunOp& op, std::uint32_t steps);
    bool JumpAfterFallback(std::uint32_t index, const RunSlot*& pc);
    // Ends the block before the icon of op starts, with the icon as the next command.
    KTE_FlatOutcome StopAtIcon(std::uint32_t instr, std::uint32_t steps);
    // Asks the run of icons for more icons, with the core's step count that of the point
    // before the icon starts.
    bool MoreIcons(std::uint32_t steps) {
        m_core.m_steps = steps - 1;
        return m_flat.iconRun->Refill();
    }

    KTE_Core& m_core;
    KTE_Frame& m_frame;
    const KTE_FlatCode& m_flat;
    KTE_Var* m_varBuffer[kBufferVars];
    std::vector<KTE_Var*> m_varHeap;
    KTE_Var** m_vars = m_varBuffer;
    Reg m_regBuffer[kBufferRegs];
    std::unique_ptr<Reg[]> m_regHeap;

public:
    Reg* regs = m_regBuffer;
    void AllocateRegisters() {
        const size_t n = m_flat.init.size();
        if (n > kBufferRegs) {
            m_regHeap.reset(new Reg[n]);  // filled from init below
            regs = m_regHeap.get();
        }
        if (n) std::memcpy(regs, m_flat.init.data(), n * sizeof(Reg));
    }
};

namespace {

// Whether the parts of an element other than the one its kind keeps are all zero, so that
// writing the element back as an assignment would leaves nothing else changed.
bool OnlyOwnPart(const KTE_Value& v, Repr repr) {
    std::uint32_t fbits = 0;
    std::memcpy(&fbits, &v.f, sizeof fbits);
    switch (repr) {
        case kU:
            return v.s == 0 && fbits == 0;
        case kS:
            return v.u == 0 && fbits == 0;
        default:
            return v.u == 0 && v.s == 0;
    }
}

}  // namespace

KTE_FlatRun::Bound KTE_FlatRun::Bind() {
    const size_t nv = m_flat.vars.size();
    if (nv > kBufferVars) {
        m_varHeap.resize(nv);
        m_vars = m_varHeap.data();
    }
    for (size_t k = 0; k < nv; ++k) {
        const FlatVar& v = m_flat.vars[k];
        KTE_Var* var = KTE_FindVariableById(m_core, v.id);
        if (!var) return Bound::Refused;
        m_vars[k] = var;
        const std::uint32_t flags = var->GetFlags();
        if ((flags & KTE_FLAG_CONSTANT) != v.constant) return Bound::Stale;
        if (!v.cached) continue;
        if (typeid(*var) != typeid(KTE_Var) || var->GetDimCount() != 0 || var->GetType() != v.type) return Bound::Stale;
        const KTE_Value& value = var->GetElements()[0];
        const Repr repr = ReprOfType(v.type);
        if (!(flags & KTE_FLAGS_READABLE)) return Bound::Refused;
        if (v.written && (!(flags & KTE_FLAG_HAS_VALUE) || !OnlyOwnPart(value, repr))) return Bound::Refused;
        Reg& r = regs[v.reg];
        if (repr == kU)
            r.u = KTE_Var::Mask(v.type, value.u);
        else if (repr == kS)
            r.u = KTE_Var::SignExtend(v.type, static_cast<U>(value.s));
        else
            r.f = value.f;
    }
    return Bound::Ok;
}

void KTE_FlatRun::WriteBack() {
    const size_t nv = m_flat.vars.size();
    for (size_t k = 0; k < nv; ++k) {
        const FlatVar& v = m_flat.vars[k];
        if (!v.written) continue;
        const Reg& r = regs[v.reg];
        KTE_Value value;
        switch (ReprOfType(v.type)) {
            case kU:
                value.u = r.u;
                break;
            case kS:
                value.s = r.s;
                break;
            default:
                value.f = r.f;
                break;
        }
        m_vars[k]->SetValue(0, value);
    }
}

KTE_VarRef KTE_FlatRun::RefOf(std::uint32_t index) const {
    const FlatRef& ref = m_flat.refs[index];
    KTE_VarRef out(ref.var >= 0 ? m_vars[ref.var] : const_cast<KTE_Var*>(ref.cell));
    out.shift = ref.shift;
    out.mask = ref.mask;
    return out;
}

// A reference to what an entry designates; a temporary is written into its slot first.
KTE_VarRef KTE_FlatRun::RefOfEntry(const Entry& e) {
    switch (e.kind) {
        case kVar:
            return KTE_VarRef(m_vars[e.index]);
        case kConst:
            return KTE_VarRef(
                const_cast<KTE_Var*>(&static_cast<const KTE_Instr_Cell*>(m_flat.code->At(e.index))->GetValue()));
        case kRef:
            return RefOf(e.index);
        case kTemp: {
            const Reg& r = regs[e.reg];
            if (e.repr == kU)
                m_core.PushUInt(e.index, e.constant, r.u);
            else if (e.repr == kS)
                m_core.PushInt(e.index, e.constant, r.s);
            else
                m_core.PushFloat(e.index, e.constant, r.f);
            return m_core.Pop();
        }
        default:
            return KTE_VarRef();
    }
}

void KTE_FlatRun::Materialize(std::uint32_t state) {
    const FlatState& st = m_flat.states[state];
    for (std::uint32_t k = 0; k < st.count; ++k) {
        const Entry& e = m_flat.entries[st.first + k];
        m_frame.GetStack().Push(RefOfEntry(e));
    }
}

void KTE_FlatRun::DivideByZero(const RunOp& op, std::uint32_t steps) {
    SyncOut(op, steps);
    KTE_VarRef right = RefOfEntry(m_flat.entries[op.x]);
    if (!m_core.OnRuntimeError(5, Cold(op).at, right)) KTE_RaiseError(5, 33287);
    faultSteps = m_core.m_steps + Cold(op).n - Cold(op).pre;
    faulted = true;
}

void KTE_FlatRun::LoadRef(const RunOp& op, std::uint32_t steps) {
    SyncOut(op, steps);
    KTE_VarRef ref = RefOf(op.x);
    if (!(ref.var && (ref.var->GetFlags() & KTE_FLAGS_READABLE))) ref = m_core.Unreadable(ref);
    Reg& d = regs[op.d];
    if (op.sub == kU)
        d.u = ref.GetUInt64();
    else if (op.sub == kS)
        d.s = ref.GetInt64();
    else
        d.f = ref.GetFloat();
}

void KTE_FlatRun::StoreRef(const RunOp& op, std::uint32_t steps) {
    SyncOut(op, steps);
    KTE_VarRef source = RefOfEntry(m_flat.entries[Ext(op).wide]);
    KTE_VarRef target = RefOf(op.x);
    target.Assign(source);
    target.SetFlags(KTE_FLAG_HAS_VALUE, KTE_FLAG_HAS_VALUE);
}

// After an instruction moved the index itself: the operation of that label, when the
// lowering knows its stack as the one the frame has.
bool KTE_FlatRun::JumpAfterFallback(std::uint32_t index, const RunSlot*& pc) {
    if (index == 0) {
        m_frame.GetStack().Clear();
        pc = m_flat.run.data();
        return true;
    }
    if (index >= m_flat.size || m_flat.labelOp[index] == kNoOp) return false;
    if (m_flat.labelDepth[index] != m_frame.GetStack().GetDepth()) return false;
    pc = m_flat.run.data() + m_flat.labelOp[index];
    return true;
}

KTE_FlatOutcome KTE_FlatRun::StopAtIcon(std::uint32_t instr, std::uint32_t steps) {
    const auto* icon = static_cast<const KTE_Instr_Icon*>(m_flat.code->At(instr));
    WriteBack();
    icon->GetRun().stopped = true;
    m_core.SetNextCommand(icon->GetIcon(), icon->GetFlag());
    m_frame.SetIndex(m_flat.size);
    m_frame.SetState(KTE_STATE_FINISHED);
    m_core.m_steps = steps - 1;  // the icon's start is not counted
    icon->GetRun().left = 0;
    return KTE_FlatOutcome::Done;
}

namespace {

// The context operator semantics report division by zero through. It holds a copy of the
// step count's base, so that the run's base can stay in a register.
struct Ctx {
    KTE_FlatRun& run;
    const RunOp& op;
    std::uint32_t base;
    void DivideByZero() const { run.DivideByZero(op, run.StepsAt(op, base)); }
};

// After an operation that may divide by zero: the step count the fault handler left.
template <template <class, class, class> class I>
inline __attribute__((always_inline)) void AfterFault(KTE_FlatRun& run, const RunOp& op, std::uint32_t& base) {
    using Op = typename BinaryOf<I>::Op;
    if constexpr (std::is_same_v<Op, kte_ops::DivOp> || std::is_same_v<Op, kte_ops::ModOp>) {
        if (run.faulted) [[unlikely]] {
            run.faulted = false;
            base = run.BaseAt(op, run.faultSteps);
        }
    }
}

template <template <class, class, class> class I, class Rk, class Lk, class Rtk>
inline __attribute__((always_inline)) void DoBinary(Reg* R, const RunOp& op, KTE_FlatRun& run, std::uint32_t& steps) {
    if constexpr (ReprOf<Rk>() != kNone && ReprOf<Lk>() != kNone && ReprOf<Rtk>() != kNone) {
        Put<Rk>(R[op.d], BinaryOf<I>::Op::Apply(Ctx{run, op, steps}, F<Lk>(R[op.a]), F<Rtk>(R[op.b])));
        AfterFault<I>(run, op, steps);
    }
}

// An integer operation whose result is kept (when keep) and then tested by a jump: to x when
// (result == type) is the expected truth; for a comparison, when its truth is expected.
template <template <class, class, class> class I, class Rk, class Lk, class Rtk, bool keep = true>
inline __attribute__((always_inline)) bool DoFused(Reg* R, const RunOp& op, KTE_FlatRun& run, std::uint32_t& steps) {
    using Op = typename BinaryOf<I>::Op;
    if constexpr (kFlatComparison<Op> && ReprOf<Lk>() != kNone && ReprOf<Rtk>() != kNone) {
        const bool truth = Op::Apply(Ctx{run, op, steps}, F<Lk>(R[op.a]), F<Rtk>(R[op.b])) != 0;
        if constexpr (keep) Put<Rk>(R[op.d], truth ? 1u : 0u);
        return static_cast<std::uint8_t>(truth) == op.sub;
    } else if constexpr ((ReprOf<Rk>() == kU || ReprOf<Rk>() == kS) && ReprOf<Lk>() != kNone &&
                         ReprOf<Rtk>() != kNone) {
        Reg result;
        Put<Rk>(result, BinaryOf<I>::Op::Apply(Ctx{run, op, steps}, F<Lk>(R[op.a]), F<Rtk>(R[op.b])));
        if constexpr (keep) R[op.d] = result;
        AfterFault<I>(run, op, steps);
        return static_cast<std::uint8_t>(static_cast<std::uint32_t>(result.u) == Ext(op).type) == op.sub;
    }
    return false;
}

}  // namespace

KTE_FlatOutcome KTE_FlatRun::Run(std::uint32_t start) {
    // Two handlers per code, each dispatching the next operation itself, their places from
    // Jump: the operation's own, and the one that first starts the icons the operation carries.
#define KTE_FLAT_AT(label) \
    static_cast<std::int32_t>(static_cast<const char*>(&&label) - static_cast<const char*>(&&Jump))
#define KTE_FLAT_AT2(label) KTE_FLAT_AT(label), KTE_FLAT_AT(label##_I)
    static const std::int32_t kHandlers[] = {
#define KTE_FLAT_LABEL_BIN(I, R, L, Rt)                                                     \
    KTE_FLAT_AT2(Op_##I##_##R##_##L##_##Rt), KTE_FLAT_AT2(Br_##I##_##R##_##L##_##Rt),       \
        KTE_FLAT_AT2(Br2_##I##_##R##_##L##_##Rt), KTE_FLAT_AT2(BrN_##I##_##R##_##L##_##Rt), \
        KTE_FLAT_AT2(Br2N_##I##_##R##_##L##_##Rt),
#define KTE_FLAT_LABEL_UN(I, R, A) KTE_FLAT_AT2(Op_##I##_##R##_##A),
        KTE_OPERATOR_INSTANCES(KTE_FLAT_LABEL_BIN) KTE_UNARY_INSTANCES(KTE_FLAT_LABEL_UN)
#undef KTE_FLAT_LABEL_BIN
#undef KTE_FLAT_LABEL_UN
            KTE_FLAT_AT2(MulAddS),
        KTE_FLAT_AT2(MulAddU),
        KTE_FLAT_AT2(Conv),
        KTE_FLAT_AT2(Store),
        KTE_FLAT_AT2(StoreMask),
        KTE_FLAT_AT2(StoreSext),
        KTE_FLAT_AT2(StoreChar),
        KTE_FLAT_AT2(LoadRef),
        KTE_FLAT_AT2(StoreRef),
        KTE_FLAT_AT2(Branch),
        KTE_FLAT_AT2(Jump),
        KTE_FLAT_AT2(Steps),
        KTE_FLAT_AT2(ClearReal),
        KTE_FLAT_AT2(Fallback),
        KTE_FLAT_AT2(Exit),
        KTE_FLAT_AT2(Icon),
        KTE_FLAT_AT2(IconJump),
#define KTE_FLAT_LABEL_PAIR(A, B) KTE_FLAT_AT2(PairL_##A##_##B),
        KTE_FLAT_PAIRS(KTE_FLAT_LABEL_PAIR)
#undef KTE_FLAT_LABEL_PAIR
#define KTE_FLAT_LABEL_PAIR(A, B) KTE_FLAT_AT2(PairR_##A##_##B),
            KTE_FLAT_PAIRS(KTE_FLAT_LABEL_PAIR)
#undef KTE_FLAT_LABEL_PAIR
    };
#undef KTE_FLAT_AT
#undef KTE_FLAT_AT2
    static_assert(std::size(kHandlers) == 2 * kCodeCount);
    if (start == kNoOp) {
        s_handlers = kHandlers;
        return KTE_FlatOutcome::NotRun;
    }
    const char* const base = static_cast<const char*>(&&Jump);
    const RunSlot* const ops = m_flat.run.data();
    const RunSlot* pc = ops + start;
    Reg* const R = regs;
    KTE_IconRun* const icons = m_flat.iconRun;
    // The icons the run may still start, kept here and handed back whenever the run leaves
    // this loop or asks for more.
    std::uint32_t left = icons ? icons->left : 0;
    struct GiveBack {
        KTE_IconRun* icons;
        const std::uint32_t& left;
        ~GiveBack() {
            if (icons) icons->left = left;
        }
    } giveBack{icons, left};
#define P (pc->op)
    // The step count is the base plus the steps of the operations up to the current one.
    std::uint32_t steps = BaseAt(P, m_core.m_steps + Cold(P).n);
#define KTE_FLAT_STEPS() StepsAt(P, steps)
#define KTE_FLAT_DISPATCH() goto* static_cast<const void*>(base + P.handler)
    // The handler of an operation that carries icon starts takes them first; one that would
    // take more than are left goes out of line with left as it was.
#define KTE_FLAT_ENTRY(label)                                                                       \
    label##_I : if (__builtin_sub_overflow(left, P.icons, &left)) [[unlikely]] goto CarriedIconOut; \
    label:
#define KTE_FLAT_GIVE_BACK()           \
    do {                               \
        if (icons) icons->left = left; \
    } while (0)
    // On to the operation after this one, which has no RunExt, or after its RunExt.
#define KTE_FLAT_NEXT()      \
    do {                     \
        ++pc;                \
        KTE_FLAT_DISPATCH(); \
    } while (0)
#define KTE_FLAT_NEXT_EXT()  \
    do {                     \
        pc += 2;             \
        KTE_FLAT_DISPATCH(); \
    } while (0)
    // To slot to, the step count's base moved by delta.
#define KTE_FLAT_JUMP(to, delta) \
    do {                         \
        steps += (delta);        \
        pc = ops + (to);         \
        KTE_FLAT_DISPATCH();     \
    } while (0)
    KTE_FLAT_DISPATCH();
#define KTE_FLAT_CASE_BIN(I, Rk, Lk, Rtk)                                                        \
    KTE_FLAT_ENTRY(Op_##I##_##Rk##_##Lk##_##Rtk) DoBinary<I, Rk, Lk, Rtk>(R, P, *this, steps);   \
    KTE_FLAT_NEXT();                                                                             \
    KTE_FLAT_ENTRY(Br_##I##_##Rk##_##Lk##_##Rtk)                                                 \
    if (DoFused<I, Rk, Lk, Rtk>(R, P, *this, steps)) KTE_FLAT_JUMP(P.x, Ext(P).wide);            \
    KTE_FLAT_NEXT_EXT();                                                                         \
    KTE_FLAT_ENTRY(Br2_##I##_##Rk##_##Lk##_##Rtk) {                                              \
        if (DoFused<I, Rk, Lk, Rtk>(R, P, *this, steps)) KTE_FLAT_JUMP(P.x, Ext(P).wide);        \
        const RunExt& ext = Ext(P);                                                              \
        KTE_FLAT_JUMP(ext.next, ext.nextDelta);                                                  \
    }                                                                                            \
    KTE_FLAT_ENTRY(BrN_##I##_##Rk##_##Lk##_##Rtk)                                                \
    if (DoFused<I, Rk, Lk, Rtk, false>(R, P, *this, steps)) KTE_FLAT_JUMP(P.x, Ext(P).wide);     \
    KTE_FLAT_NEXT_EXT();                                                                         \
    KTE_FLAT_ENTRY(Br2N_##I##_##Rk##_##Lk##_##Rtk) {                                             \
        if (DoFused<I, Rk, Lk, Rtk, false>(R, P, *this, steps)) KTE_FLAT_JUMP(P.x, Ext(P).wide); \
        const RunExt& ext = Ext(P);                                                              \
        KTE_FLAT_JUMP(ext.next, ext.nextDelta);                                                  \
    }
#define KTE_FLAT_CASE_UN(I, Rk, Ak)                                                                                   \
    KTE_FLAT_ENTRY(Op_##I##_##Rk##_##Ak) Put<Rk>(R[P.d], UnaryOf<I>::Op::Apply(Ctx{*this, P, steps}, F<Ak>(R[P.a]))); \
    KTE_FLAT_NEXT();
    KTE_OPERATOR_INSTANCES(KTE_FLAT_CASE_BIN)
    KTE_UNARY_INSTANCES(KTE_FLAT_CASE_UN)
#undef KTE_FLAT_CASE_BIN
#undef KTE_FLAT_CASE_UN
    KTE_FLAT_ENTRY(MulAddS) {
        const Ctx ctx{*this, P, steps};
        Put<KTE_S64>(R[P.d], kte_ops::AddOp::Apply(ctx, R[P.a].s, kte_ops::MulOp::Apply(ctx, R[P.b].s, R[P.x].s)));
        KTE_FLAT_NEXT();
    }
    KTE_FLAT_ENTRY(MulAddU) {
        const Ctx ctx{*this, P, steps};
        Put<KTE_U64>(R[P.d], kte_ops::AddOp::Apply(ctx, R[P.a].u, kte_ops::MulOp::Apply(ctx, R[P.b].u, R[P.x].u)));
        KTE_FLAT_NEXT();
    }
    KTE_FLAT_ENTRY(Conv) {
        const RunOp& op = P;
        const Reg a = R[op.a];
        Reg& d = R[op.d];
        const std::uint32_t t = Ext(op).type;
        switch (op.sub) {
            case kS * 3 + kU:
            case kU * 3 + kU:
            case kU * 3 + kS:
                d.u = KTE_Var::Mask(t, a.u);
                break;
            case kS * 3 + kS:
                d.u = KTE_Var::SignExtend(t, a.u);
                break;
            case kS * 3 + kF:
                d.f = KTE_Var::Int64ToFloat(static_cast<S>(KTE_Var::SignExtend(t, a.u)));
                break;
            case kU * 3 + kF:
                d.f = KTE_Var::UInt64ToFloat(KTE_Var::Mask(t, a.u));
                break;
            case kF * 3 + kU:
                d.u = KTE_Var::Mask(t, static_cast<U>(KTE_Var::FloatToInt64(a.f)));
                break;
            case kF * 3 + kS:
                d.u = KTE_Var::SignExtend(t, static_cast<U>(KTE_Var::FloatToInt64(a.f)));
                break;
            default:
                d = a;
                break;
        }
        KTE_FLAT_NEXT_EXT();
    }
    KTE_FLAT_ENTRY(Store)
    R[P.d] = R[P.a];
    KTE_FLAT_NEXT();
    KTE_FLAT_ENTRY(StoreMask)
    R[P.d].u = KTE_Var::Mask(Ext(P).type, R[P.a].u);
    KTE_FLAT_NEXT_EXT();
    KTE_FLAT_ENTRY(StoreSext)
    R[P.d].u = KTE_Var::SignExtend(Ext(P).type, R[P.a].u);
    KTE_FLAT_NEXT_EXT();
    KTE_FLAT_ENTRY(StoreChar)
    R[P.d].u = KTE_Var::Mask(Ext(P).type, R[P.a].u) & 0xFFFF;
    KTE_FLAT_NEXT_EXT();
    KTE_FLAT_ENTRY(LoadRef)
    LoadRef(P, KTE_FLAT_STEPS());
    KTE_FLAT_NEXT();
    KTE_FLAT_ENTRY(StoreRef)
    StoreRef(P, KTE_FLAT_STEPS());
    KTE_FLAT_NEXT_EXT();
    KTE_FLAT_ENTRY(Branch)
    if (static_cast<std::uint8_t>(R[P.a].u == Ext(P).type) == P.sub) KTE_FLAT_JUMP(P.x, Ext(P).wide);
    KTE_FLAT_NEXT_EXT();
    KTE_FLAT_ENTRY(Jump)
    KTE_FLAT_JUMP(P.x, P.d | std::uint32_t{P.a} << 16);
    KTE_FLAT_ENTRY(Steps)
    KTE_FLAT_NEXT();
    KTE_FLAT_ENTRY(ClearReal)
    m_frame.GetStack().Clear();
    KTE_FLAT_NEXT();
    KTE_FLAT_ENTRY(Fallback) {
        const RunOp& op = P;
        SyncOut(op, KTE_FLAT_STEPS());
        Materialize(Ext(op).wide);
        const std::uint32_t at = Cold(op).at;
        KTE_Instr* instr = m_flat.code->At(at);
        KTE_FLAT_GIVE_BACK();
        const std::int32_t result = instr->Execute(at, m_core);
        if (icons) left = icons->left;
        const std::uint32_t now = m_core.m_steps + 1;
        const std::uint32_t index = m_frame.GetIndex();
        const std::int32_t state = (result == KTE_STATE_RUNNING && index == m_flat.size) ? KTE_STATE_FINISHED : result;
        m_frame.SetState(state);
        m_core.m_steps = now;
        if (state != KTE_STATE_RUNNING) return KTE_FlatOutcome::Done;
        if (op.sub & kClassicAfter) return KTE_FlatOutcome::Classic;
        if (Bind() != Bound::Ok) return KTE_FlatOutcome::Classic;
        if (!JumpAfterFallback(index, pc)) return KTE_FlatOutcome::Classic;
        steps = BaseAt(P, now + Cold(P).n);
        KTE_FLAT_DISPATCH();
    }
    KTE_FLAT_ENTRY(Exit)
    WriteBack();
    Materialize(Ext(P).wide);
    m_frame.SetIndex(m_flat.size);
    m_frame.SetState(KTE_STATE_FINISHED);
    m_core.m_steps = KTE_FLAT_STEPS();
    return KTE_FlatOutcome::Done;
    KTE_FLAT_ENTRY(Icon)
    if (left == 0) [[unlikely]] {
        if (!MoreIcons(KTE_FLAT_STEPS())) return StopAtIcon(Cold(P).at, KTE_FLAT_STEPS());
        left = icons->left;
    }
    --left;
    KTE_FLAT_NEXT();
    KTE_FLAT_ENTRY(IconJump)
    if (left == 0) [[unlikely]] {
        if (!MoreIcons(KTE_FLAT_STEPS())) return StopAtIcon(Cold(P).at, KTE_FLAT_STEPS());
        left = icons->left;
    }
    --left;
    KTE_FLAT_JUMP(Ext(P).next, Ext(P).nextDelta);
CarriedIconOut : {
    // The operation starts more icons than are left: more for each, or the block ends
    // before the first that gets none.
    const std::uint32_t before = KTE_FLAT_STEPS() - Cold(P).n;
    left += P.icons;
    if (left == 0) {
        const std::uint32_t at = before + Cold(P).iconSteps;
        if (!MoreIcons(at)) return StopAtIcon(Cold(P).icon, at);
        left = icons->left;
    }
    --left;
    if (P.icons == 2) {
        if (left == 0) {
            const std::uint32_t at = before + Cold(P).icon2Steps;
            if (!MoreIcons(at)) return StopAtIcon(Cold(P).icon2, at);
            left = icons->left;
        }
        --left;
    }
    goto* static_cast<const void*>(base + Cold(P).plain);
}
#define KTE_FLAT_CASE_PAIR(A, B)                                                      \
    KTE_FLAT_ENTRY(PairL_##A##_##B) {                                                 \
        const Ctx ctx{*this, P, steps};                                               \
        Reg t;                                                                        \
        Put<KTE_S64>(t, BinaryOf<KTE_Instr_##A>::Op::Apply(ctx, R[P.a].s, R[P.b].s)); \
        Put<KTE_S64>(R[P.d], BinaryOf<KTE_Instr_##B>::Op::Apply(ctx, t.s, R[P.x].s)); \
        KTE_FLAT_NEXT();                                                              \
    }                                                                                 \
    KTE_FLAT_ENTRY(PairR_##A##_##B) {                                                 \
        const Ctx ctx{*this, P, steps};                                               \
        Reg t;                                                                        \
        Put<KTE_S64>(t, BinaryOf<KTE_Instr_##A>::Op::Apply(ctx, R[P.a].s, R[P.b].s)); \
        Put<KTE_S64>(R[P.d], BinaryOf<KTE_Instr_##B>::Op::Apply(ctx, R[P.x].s, t.s)); \
        KTE_FLAT_NEXT();                                                              \
    }
    KTE_FLAT_PAIRS(KTE_FLAT_CASE_PAIR)
#undef KTE_FLAT_CASE_PAIR
#undef P
#undef KTE_FLAT_DISPATCH
#undef KTE_FLAT_ENTRY
#undef KTE_FLAT_GIVE_BACK
#undef KTE_FLAT_JUMP
#undef KTE_FLAT_NEXT
#undef KTE_FLAT_NEXT_EXT
#undef KTE_FLAT_STEPS
}

std::shared_ptr<KTE_FlatCode> KTE_LowerCode(const KTE_Code& code, KTE_Core& core, bool* lasting) {
    Lowerer lowerer(code, core);
    std::shared_ptr<KTE_FlatCode> flat = lowerer.Lower();
    if (lasting) *lasting = !flat && lowerer.Lasting();
    return flat;
}

bool KTE_IsPlainInstr(const KTE_Instr& instr) {
    switch (Describe(instr).kind) {
        case InstrKind::Binary:
        case InstrKind::Unary:
        case InstrKind::Var:
        case InstrKind::Cell:
        case InstrKind::Assign:
        case InstrKind::Pop:
        case InstrKind::Branch:
            return true;
        default:
            return false;
    }
}

KTE_FlatStats KTE_GetFlatStats(const KTE_FlatCode& flat) {
    KTE_FlatStats stats;
    stats.ops = static_cast<std::uint32_t>(flat.run.empty() ? flat.ops.size() : flat.opCount);
    stats.fallbacks = flat.fallbacks;
    stats.registers = static_cast<std::uint32_t>(flat.init.size());
    return stats;
}

namespace {

// The operations in the interpreter's form, a slot each and one more for those with a
// RunExt, jumps and labels to slots; what only faults and icon ends read beside them.
void PrepareFlatRun(KTE_FlatCode& flat) {
    const std::vector<FlatOp>& ops = flat.ops;
    std::vector<std::uint32_t> slot(ops.size() + 1);
    std::uint32_t slots = 0;
    for (std::size_t k = 0; k < ops.size(); ++k) {
        slot[k] = slots;
        slots += HasExt(ops[k].code) ? 2 : 1;
    }
    slot[ops.size()] = slots;
    auto to = [&](std::uint32_t op) { return op < ops.size() ? slot[op] : slots; };
    flat.run.assign(slots, RunSlot{});
    flat.cold.assign(slots, ColdOp{});
    // The steps of the operations before each one in their order, and the delta a jump from
    // after op's steps adds to arrive at target before its steps, with extra steps on the way.
    std::vector<std::uint32_t> before(ops.size() + 1);
    for (std::size_t k = 0; k < ops.size(); ++k) before[k + 1] = before[k] + ops[k].n;
    auto delta = [&](std::size_t from, std::uint32_t target, std::uint32_t extra) {
        return before[from + 1] + extra - before[target < ops.size() ? target : ops.size()];
    };
    for (std::size_t k = 0; k < ops.size(); ++k) {
        const FlatOp& op = ops[k];
        const std::uint16_t code = op.code;
        const bool copy = code > 0 && IsFusedBranch(static_cast<std::uint16_t>(code - 1));
        const bool jumps = code == kJump || code == kBranch || IsFusedBranch(code) || copy;
        const bool wide = code == kFallback || code == kExit || code == kStoreRef;
        RunOp& r = flat.run[slot[k]].op;
        r.handler = KTE_FlatRun::s_handlers[2 * code + (op.icons != 0 ? 1 : 0)];
        r.icons = static_cast<std::uint8_t>(op.icons);
        r.sub = code == kBranch || IsFusedBranch(code) || copy ? (op.expected ? 1 : 0) : op.sub;
        r.d = static_cast<std::uint16_t>(op.d);
        r.a = wide ? 0 : static_cast<std::uint16_t>(op.a);
        if (code == kJump) {
            const std::uint32_t d = delta(k, op.x, 0);
            r.d = static_cast<std::uint16_t>(d);
            r.a = static_cast<std::uint16_t>(d >> 16);
        }
        r.b = code == kBranch ? 0 : static_cast<std::uint16_t>(op.b);
        // An icon start's or a fallback's instruction is its cold at.
        const bool instr = code == kIcon || code == kIconJump || code == kFallback;
        r.x = jumps ? to(op.x) : instr ? 0 : op.x;
        flat.cold[slot[k]] = ColdOp{op.at,         op.pre,        op.n,
                                    before[k + 1], op.icon,       op.iconSteps,
                                    op.icon2,      op.icon2Steps, KTE_FlatRun::s_handlers[2 * code]};
        if (!HasExt(code)) continue;
        RunExt& e = flat.run[slot[k] + 1].ext;
        e.type = code == kBranch ? op.b : op.type;
        e.next = code == kIconJump || copy ? to(op.next) : op.next;
        if (code == kIconJump || copy) e.nextDelta = delta(k, op.next, op.nextSteps);
        e.wide = wide ? op.a : jumps ? delta(k, op.x, 0) : 0;
    }
    for (std::uint32_t& label : flat.labelOp)
        if (label != kNoOp) label = to(label);
    flat.opCount = static_cast<std::uint32_t>(ops.size());
    std::vector<FlatOp>().swap(flat.ops);
}

// The block lowered and kept as its flat form; null (and the block marked when that lies in
// its instructions) when it cannot be lowered.
std::shared_ptr<KTE_FlatCode> LowerAndKeep(const KTE_Code& code, KTE_Core& core, KTE_Frame& frame) {
    bool lasting = false;
    std::shared_ptr<KTE_FlatCode> flat = KTE_LowerCode(code, core, &lasting);
    if (!flat) {
        if (lasting) code.SetFlatRefused();
        return nullptr;
    }
    if (!KTE_FlatRun::s_handlers) KTE_FlatRun(core, frame, *flat).Run(kNoOp);
    PrepareFlatRun(*flat);
    code.SetFlat(flat);
    return flat;
}

}  // namespace

bool KTE_LowerAhead(const KTE_Code& code, KTE_Core& core) {
    if (code.GetFlat()) return true;
    if (code.IsFlatRefused() || code.GetSize() == 0) return false;
    KTE_Frame frame;
    return LowerAndKeep(code, core, frame) != nullptr;
}

KTE_FlatOutcome KTE_RunFlat(KTE_Core& core, KTE_Frame& frame) {
    KTE_Code* code = frame.GetCode();
    if (!code || code->IsFlatRefused()) return KTE_FlatOutcome::NotRun;
    const std::uint32_t size = code->GetSize();
    std::uint32_t index = frame.GetState() == KTE_STATE_FINISHED ? 0 : frame.GetIndex();
    if (index >= size) return KTE_FlatOutcome::NotRun;
    if (frame.GetSlotCount() < code->GetLocalCount()) return KTE_FlatOutcome::NotRun;
    // Held for the run: a nested run may lower the block anew.
    std::shared_ptr<KTE_FlatCode> flat = code->GetFlat();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!flat) {
            flat = LowerAndKeep(*code, core, frame);
            if (!flat) return KTE_FlatOutcome::NotRun;
        }
        if (index != 0 && (flat->labelOp[index] == kNoOp || flat->labelDepth[index] != frame.GetStack().GetDepth()))
            return KTE_FlatOutcome::NotRun;
        KTE_FlatRun run(core, frame, *flat);
        run.AllocateRegisters();
        const KTE_FlatRun::Bound bound = run.Bind();
        if (bound == KTE_FlatRun::Bound::Refused) return KTE_FlatOutcome::NotRun;
        if (bound == KTE_FlatRun::Bound::Stale) {
            flat.reset();  // the declarations changed: lowered again once
            continue;
        }
        if (index == 0) frame.GetStack().Clear();
        frame.SetIndex(index);
        frame.SetState(KTE_STATE_RUNNING);
        return run.Run(flat->labelOp[index]);
    }
    return KTE_FlatOutcome::NotRun;
}
