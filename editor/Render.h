#pragma once
// The icon skin engine: loads an XML skin, indexes its icons and templates, keeps the
// caller's variables in four levels, evaluates the skin's expressions and draws, measures,
// evaluates and searches icon parts through a device context.
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "editor/SkinBitmap.h"
#include "editor/TextBlock.h"
#include "model/NibbleMap.h"
#include "platform/types.h"

class XMLTag;

// What an element of a skin is, by its name compared without case.
enum class SkinElement : std::uint8_t {
    kOther,
    kFill,
    kBlock,
    kBmpBlock,
    kIf,
    kIfNot,
    kElse,
    kTemplate,
    kAnchor,
    kRectangle,
    kRoundRect,
    kEllipse,
    kArc,
    kLine,
    kLines,
    kSine,
    kBezier,
    kStar,
    kText,
    kStyled,
    kBitmap,
    kIcon,
    kTile,
    kVar,
    kMacro,
};

namespace plat {
class DC;
class Bitmap;
}  // namespace plat

class Render {
public:
    // The key of every name index and variable level: the name in the ANSI code page, cut
    // to 11 characters, padded with zero bytes; compared byte for byte.
    struct IconName {
        std::array<char, 12> bytes{};
        IconName() = default;
        explicit IconName(std::wstring_view name);
        bool operator==(const IconName&) const = default;
    };

    struct Value {
        double number = 0;
        std::wstring text;
        Value() = default;
        Value(double n, std::wstring t = {}) : number(n), text(std::move(t)) {}
    };

    using VariableMap = NibbleMap<IconName, Value>;
    using PartMap = NibbleMap<IconName, XMLTag*>;

    // Evaluation flags (accumulated over one attribute and the macros it expands).
    enum EvalFlags : int {
        kFromConstantLevel = 1,
        kOperator = 2,
        kFromLevel = 4,
        kFromVar = 8,
        kFromMacro = 16,
        kFunction = 32,
    };
    static constexpr int kMaxDepth = 64;

    // Draw flags.
    enum DrawFlags : int { kShapes = 1, kText = 2, kBitmaps = 4, kAnchors = 8 };

    Render();
    virtual ~Render();
    Render(const Render&) = delete;
    Render& operator=(const Render&) = delete;

    // --- Loading ----------------------------------------------------------------------
    bool LoadFile(const std::wstring& path);
    bool LoadResource(std::uint32_t id, std::wstring_view type);
    // A skin from XML text (used for skins the program holds in memory, and by tests).
    bool LoadText(std::wstring_view text);
    void Clear();
    bool IsLoaded() const { return m_root != nullptr; }
    XMLTag* GetRoot() const { return m_root; }

    // --- Variables ----------------------------------------------------------------------
    void SetValue(std::wstring_view name, const Value& value, int level);
    void SetValue(const IconName& key, const Value& value, int level);
    void SetNumber(const IconName& key, double number, int level);
    void SetString(const IconName& key, std::wstring_view text, int level);
    void SetValue(const IconName& key, double number, std::wstring_view text, int level);
    void SetNumber(std::wstring_view name, std::int64_t number, int level);
    void SetString(std::wstring_view name, std::wstring_view text, int level);
    bool GetVariable(std::wstring_view name, Value& value, bool& constant) const;
    // A name's variable slot, to set it again without looking the name up (a slot stays
    // the name's as long as the engine lives).
    std::uint32_t GetSlot(const IconName& key) const { return SlotOf(key); }
    void SetAtSlot(std::uint32_t slot, double number, std::wstring_view text, int level);
    // The level cleared, then each slot set in turn to its number and text (as ClearLevel
    // and SetAtSlot for each would).
    void ResetLevel(int level, const std::uint32_t* slots, const double* numbers, const std::wstring_view* texts,
                    std::size_t count);
    void ClearLevel(int level);
    // Counts every change to a level (a value set, the level cleared): equal counts mean
    // the level holds what it held.
    std::uint64_t GetLevelWrites(int level) const { return m_levelWrites[static_cast<std::size_t>(level & 3)]; }
    const VariableMap& GetLevel(int level) const;
    void SetLevel(int level, const VariableMap& map);
    void SetLevelConstant(bool constant, int level);

    // --- State ------------------------------------------------------------------------
    void SetDrawFlags(int value, int mask) { m_drawFlags = (m_drawFlags & ~mask) | value; }
    int GetDrawFlags() const { return m_drawFlags; }
    plat::DC* SetDefaultDC(plat::DC* dc);
    COLORREF GetColour(int slot) const;
    void SetColour(int slot, COLORREF colour);
    void SetTransform(POINT origin, double scaleX, double scaleY, double angle);
    void ResetTransform();
    // True while the transform maps every point to itself.
    bool HasPlainTransform() const {
        return m_a == 1 && m_b == 0 && m_c == 0 && m_d == 1 && m_translate.x == 0 && m_translate.y == 0;
    }
    void TransformPoint(POINT origin, POINT& point) const;
    void TransformRect(POINT origin, RECT& rect) const;
    TextBlock* SetStyledText(std::wstring_view name, const TextBlock& block);
    int GetLineHeight() const { return m_lineHeight; }
    POINT GetCurrentPoint() const;

    // --- Icons ------------------------------------------------------------------------
    XMLTag* FindIcon(XMLTag* root, std::wstring_view name, std::wstring_view part) const;
    bool DrawIcon(std::wstring_view name, std::wstring_view part, POINT origin, plat::DC* dc);
    bool MeasureIcon(std::wstring_view name, std::wstring_view part, RECT& rect, plat::DC* dc);
    bool EvaluateIcon(std::wstring_view name, std::wstring_view part, int level);
    bool FindAnchor(std::wstring_view name, std::wstring_view part, std::wstring_view anchor, POINT& point);
    double GetIconNumber(std::wstring_view name, std::wstring_view part, std::wstring_view attribute, double def);
    // The same on an icon FindIcon(GetRoot(), ...) found (null: no such icon), for callers
    // that ask for one icon many times. What FindIcon finds stays the same while
    // GetCacheGeneration() does.
    bool MeasureIcon(XMLTag* icon, RECT& rect, plat::DC* dc);
    bool EvaluateIcon(XMLTag* icon, int level);
    bool FindAnchor(XMLTag* icon, std::wstring_view anchor, POINT& point);
    double GetIconNumber(XMLTag* icon, std::wstring_view attribute, double def);
    std::uint64_t GetCacheGeneration() const { return m_folds; }
    Value GetSetting(std::wstring_view setting, std::wstring_view attribute, const Value& def);

    // --- Expressions --------------------------------------------------------------------
    Value Evaluate(std::wstring_view text, int depth, int& flags, const XMLTag* scope);
    Value EvaluateText(std::wstring_view text, const XMLTag* scope);
    Value GetAttributeValue(const XMLTag* element, std::wstring_view attribute, const Value& def);
    double GetAttributeNumber(XMLTag* element, std::wstring_view attribute);
    double GetAttributeNumberOr(XMLTag* element, std::wstring_view attribute, double def);
    virtual bool LookupVariable(std::wstring_view name, const XMLTag* scope, int depth, int& flags, Value& value);
    virtual Value CallFunction(std::wstring_view name);

    // --- Bitmaps ------------------------------------------------------------------------
    // Bitmap resources of the program (the toolbar strip 143, ...) come from the caller.
    using BitmapResourceLoader = std::function<std::unique_ptr<plat::Bitmap>(std::uint32_t id)>;
    void SetBitmapResourceLoader(BitmapResourceLoader loader) { m_resourceLoader = std::move(loader); }
    bool RegisterBitmap(std::wstring_view name, std::uint32_t resourceId, int ignored, int flipX, int flipY);
    bool RegisterBitmapFile(std::wstring_view name, const std::wstring& path, int ignored, int flipX, int flipY);
    bool RegisterSharedBitmapFile(std::wstring_view name, const std::wstring& path, int ignored, int flipX, int flipY);
    // A bitmap made from pixels the caller has (stored under the name in the own store).
    bool RegisterBitmapImage(std::wstring_view name, const plat::Bitmap& image, int flipX, int flipY);
    void RemoveBitmap(std::wstring_view name);
    void RemoveSharedBitmap(std::wstring_view name);
    SkinBitmap& GetBitmap(std::wstring_view name, std::wstring_view file, COLORREF mask, bool ownStore);
    // The program folder used for ".\" paths (the program's own folder unless set).
    void SetProgramFolder(std::wstring folder) { m_programFolder = std::move(folder); }

    // Work allowed in one drawing, measuring or evaluating call (elements visited,
    // characters scanned, lines drawn); past it the call winds down without drawing more.
    // The costs below weigh each step by what it really takes, so that a whole call stays
    // within a few milliseconds; the built-in skins use a small part of it.
    static constexpr std::int64_t kWorkBudget = 400'000;
    // What one drawn line, curve segment or bitmap cell costs of it.
    static constexpr std::int64_t kPrimitiveCost = 500;
    // What one evaluation costs besides the characters it scans, one scope searched for a
    // variable, and one expansion of a macro.
    static constexpr std::int64_t kEvaluateCost = 4;
    static constexpr std::int64_t kScopeCost = 4;
    static constexpr std::int64_t kMacroCost = 32;
    // Element nesting a pass follows (blocks, templates calling templates).
    static constexpr int kMaxNesting = 200;

protected:
    using BitmapStore = std::map<std::wstring, std::unique_ptr<SkinBitmap>>;
    BitmapStore& OwnStore() { return m_bitmaps; }

private:
    friend class RenderCommands;
    // Every public entry starts a fresh work budget unless it runs inside another one.
    struct Pass {
        Render& render;
        explicit Pass(Render& r) : render(r) {
            if (render.m_callDepth++ == 0) render.m_budget = kWorkBudget;
        }
        ~Pass() { --render.m_callDepth; }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
    };

    void BuildIndexes();
    XMLTag* FindTemplate(std::wstring_view name, const XMLTag* holder) const;
    bool StartPass(plat::DC* dc);
    void DrawChildren(XMLTag* element, POINT origin, int nesting);
    void MeasureChildren(XMLTag* element, RECT& rect, int nesting);
    void EvaluateChildren(XMLTag* element, int level, int nesting);
    bool IsInert(const XMLTag* element, int nesting) const;
    bool SearchAnchor(XMLTag* element, std::wstring_view anchor, POINT& point, int nesting);
    // Runs with the holder's "x", "y" added to the current offset.
    template <typename Run>
    void WithOffset(XMLTag* holder, Run&& run);
    bool MeasureAttributes(XMLTag* element, const wchar_t* const* xs, const wchar_t* const* ys, RECT& own);
    // Which branch an "if"/"ifnot" takes: the element whose children run, or null.
    XMLTag* TakenBranch(XMLTag* element);
    bool Spend(std::int64_t units);
    bool RegisterInto(BitmapStore& store, std::wstring_view name, std::unique_ptr<plat::Bitmap> image, int flipX,
                      int flipY);
    std::wstring ResolvePath(const std::wstring& path) const;

public:
    // Mapping of a skin point with the current offset and an origin (for the commands).
    POINT Map(std::int64_t x, std::int64_t y, POINT origin) const;
    plat::DC* CurrentDC() const { return m_dc; }
    int DrawFlags() const { return m_drawFlags; }
    std::int64_t OffsetX() const { return m_offset[0]; }
    std::int64_t OffsetY() const { return m_offset[1]; }
    void SetCurrentPoint(std::int64_t x, std::int64_t y);
    std::int64_t CurrentX() const { return m_point[0]; }
    std::int64_t CurrentY() const { return m_point[1]; }
    bool HasWorkLeft() const { return m_budget > 0; }
    bool SpendWork(std::int64_t units) { return Spend(units); }
    TextBlock* FindStyledText(const std::wstring& name) const;
    // The element's kind and its literal "hidden" and "floating" flags, worked out once per
    // element of the loaded skin.
    struct ElementInfo {
        SkinElement kind = SkinElement::kOther;
        bool hidden = false;
        bool floating = false;
        bool definitionsKnown = false;
        // The element's "var" and "macro" children in document order (variable lookups).
        std::vector<const XMLTag*> definitions;
        // Evaluating the element's children sets nothing and folds nothing (no definitions
        // reachable, every condition on the way a plain number); worked out for one
        // generation of the skin's attributes.
        bool inert = false;
        std::uint64_t inertGeneration = ~std::uint64_t{0};
    };
    const ElementInfo& Info(const XMLTag* tag) const;
    const std::vector<const XMLTag*>& Definitions(const XMLTag* tag) const;
    SkinElement Classify(const XMLTag* tag) const { return Info(tag).kind; }

private:
    XMLTag* m_root = nullptr;
    NibbleMap<IconName, PartMap> m_icons;
    NibbleMap<IconName, XMLTag*> m_templates;
    plat::DC* m_defaultDC = nullptr;
    // The variable levels: every name ever used gets one slot, which holds its value on each
    // level; a level's map is made only when someone asks for it.
    struct VariableSlot {
        IconName key;
        std::uint8_t levels = 0;  // bit n: level n holds a value
        std::array<Value, 4> values;
    };
    // Open addressing from a name's bytes to its slot (index + 1; 0 is a free cell).
    struct SlotCell {
        std::uint64_t low = 0;
        std::uint32_t high = 0;
        std::uint32_t slot = 0;
    };
    mutable std::vector<SlotCell> m_slotCells;
    mutable std::vector<VariableSlot> m_slots;
    std::array<std::vector<std::uint32_t>, 4> m_levelSlots;  // the slots each level holds
    std::array<std::uint64_t, 4> m_levelWrites{};
    mutable std::array<VariableMap, 4> m_levelMaps;
    mutable std::array<bool, 4> m_levelMapMade{};
    std::uint32_t SlotOf(const IconName& key) const;
    // The nearest level holding the slot, or -1.
    int LevelOf(const VariableSlot& slot) const { return slot.levels ? std::countr_zero(slot.levels) : -1; }
    std::array<bool, 4> m_constant{};
    BitmapStore m_bitmaps;
    std::map<std::wstring, std::unique_ptr<TextBlock>> m_styled;
    int m_drawFlags = 7;
    int m_lineHeight = 0;
    double m_a = 1, m_b = 0, m_c = 0, m_d = 1;
    POINT m_translate{};
    std::int64_t m_offset[2] = {0, 0};
    std::int64_t m_point[2] = {0, 0};
    std::array<COLORREF, 4> m_colours{0x70E8F0, 0xFFFF80, 0x707070, 0xFFFFFF};

    plat::DC* m_dc = nullptr;  // the DC of the running pass
    std::int64_t m_budget = kWorkBudget;
    int m_callDepth = 0;
    BitmapResourceLoader m_resourceLoader;
    mutable std::unordered_map<const XMLTag*, ElementInfo> m_kinds;
    std::wstring m_programFolder;

    // Caches over the loaded skin, dropped when it is cleared, loaded or an attribute is
    // folded: icons found by name and part, and the results of measuring passes and anchor
    // searches with every variable they read, reused while those variables hold the same
    // values (a pass reads nothing else that can change).
    struct ViewHash {
        using is_transparent = void;
        std::size_t operator()(std::wstring_view s) const { return std::hash<std::wstring_view>{}(s); }
    };
    struct FoundIcon {
        std::wstring part;
        XMLTag* icon;
    };
    mutable std::unordered_map<std::wstring, std::vector<FoundIcon>, ViewHash, std::equal_to<>> m_foundIcons;
    // The entry of the name asked for last (the painter asks for one icon's parts in a row).
    mutable const std::wstring* m_lastIconName = nullptr;
    mutable std::vector<FoundIcon>* m_lastIconParts = nullptr;
    struct VariableRead {
        std::uint32_t slot;
        bool found;
        bool constant;
        Value value;
    };
    struct PassResult {
        bool anchorPass;
        std::wstring anchor;
        double transform[4];
        POINT translate;
        std::vector<VariableRead> reads;
        RECT rect;
        POINT point;
        bool found;
    };
    std::unordered_map<const XMLTag*, std::vector<PassResult>> m_passResults;
    mutable std::vector<VariableRead>* m_reads = nullptr;  // the reads of the pass being recorded
    std::uint64_t m_folds = 0;
    XMLTag* FindIconUncached(XMLTag* root, std::wstring_view name, std::wstring_view part) const;
    void DropCaches();
    bool ReadsStillHold(const std::vector<VariableRead>& reads) const;
    PassResult* FindPassResult(const XMLTag* icon, bool anchorPass, std::wstring_view anchor);
    void KeepPassResult(const XMLTag* icon, PassResult&& result);
};

// The one program-wide holder of the bitmap store that every engine looks in second.
class Render_GlobalBitmaps : public Render {
public:
    static Render_GlobalBitmaps& Instance();
    SkinBitmap* FindShared(const std::wstring& name);
    BitmapStore& SharedStore() { return OwnStore(); }
};

// Helpers shared by the engine's files.
namespace skin {
// The number truncated toward zero and held to the 32-bit range (NaN is 0).
std::int64_t Trunc(double v);
int TruncInt(double v);
// The integer part held to 64 bits (NaN is 0).
std::int64_t IntPart(double v);
// A colour or mask argument: the number's low 32 bits as a signed value (-1 stays -1).
std::int32_t ColourArg(double v);
// "%.3f" without the process locale.
std::wstring FormatFixed3(double v);
// A decimal number read as far as it goes, without the process locale.
double ReadDecimal(std::wstring_view text);
// Digits and points only, starting with a digit: an expression that is one number token.
bool IsPlainDecimal(std::wstring_view text);
}  // namespace skin
