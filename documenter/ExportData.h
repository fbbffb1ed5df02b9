#pragma once
// The auto-documenter's report model: abstract output operations (texts in styles and colours,
// pages, tables with their pixel widths, links, pictures), the style language that drives
// them (ExportStyle.cpp) and the predefined blocks of project data (ExportTemplates.cpp).
// ExportHtml writes the operations as an HTML file with a picture folder; ExportTOC collects
// the headings for the export wizard's preview.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {
class Bitmap;
}
class BVFlowView;
class BVFlowline;
class BVPICDevice;
class CBrevantoDoc;
class ExportHost;
class VarManager;
class Variable;
class XMLTag;

class ExportData {
public:
    // The page the widths are worked out for, in pixels.
    static constexpr int kPageWidth = 840;
    static constexpr int kPageHeight = 1156;

    // Text styles: 0 plain, 1 and 2 code, 4 to 6 the headings h1 to h3 (3 and 7 plain).
    enum Style { kPlain = 0, kCode = 1, kCodeText = 2, kHeading1 = 4, kHeading2 = 5, kHeading3 = 6 };
    static constexpr std::int32_t kNoColour = -1;
    static constexpr std::int32_t kGrey = 0x808080;

    explicit ExportData(ExportHost& host);
    virtual ~ExportData();
    ExportData(const ExportData&) = delete;
    ExportData& operator=(const ExportData&) = delete;

    // --- Output operations
    // Creates the output file; false (after text 149) when it cannot be, or one is open.
    virtual bool Open(const std::wstring& path);
    virtual bool IsReady() { return true; }
    virtual void Close();
    virtual void Write(const std::wstring& text);
    virtual std::int32_t SetColour(std::int32_t colour);
    virtual std::int32_t GetColour() { return m_colour; }
    virtual std::int32_t SetStyle(std::int32_t style);
    virtual std::int32_t GetStyle() { return m_style; }
    virtual void BeginDocument(const std::wstring& title);
    virtual void EndDocument();
    virtual void BeginPage(const std::wstring& title) {}
    virtual void EndPage() {}
    virtual void PageBreak() {}
    virtual void LineBreak();
    virtual void BeginTable(int rows, int cells);
    virtual void BeginRow() {}
    virtual void BeginCell(int percent);
    virtual void EndCell();
    virtual void EndRow();
    virtual void EndTable();
    virtual void BeginLink(const std::wstring& name) {}
    virtual void EndLink() {}
    virtual void Image(const std::wstring& caption, const plat::Bitmap& picture, int widthPercent, int heightPercent);
    virtual void WriteText(const std::wstring& text);
    virtual void WriteStyled(const std::wstring& text, std::int32_t style, std::int32_t colour = kNoColour);
    virtual int AddCount(int n) {
        m_counter += n;
        return n;
    }

    // --- The style language
    // Writes the report of the open project through the operations above; an empty path
    // runs the built-in style. False when the style cannot be loaded or is no report style.
    bool Run(const std::wstring& stylePath);
    std::wstring ExpandStrings(const std::wstring& text) const;
    void SetContentsMode(bool on) { m_contentsMode = on; }
    bool IsContentsMode() const { return m_contentsMode; }

    // The width in pixels of the innermost open table cell (the page without one).
    int GetLayoutWidth() const;
    const std::map<std::wstring, std::wstring>& GetStrings() const { return m_strings; }
    const std::wstring& GetOutputFolder() const { return m_folder; }
    const std::wstring& GetOutputFileName() const { return m_fileName; }
    bool IsOpen() const { return m_file != nullptr; }

    // --- Templates: the predefined blocks of project data
    virtual void WriteGeneralInfo();
    virtual void WriteCompilerDetail();
    virtual void WriteChipDetail();
    virtual void WriteChipImage();
    virtual void WriteComponents();
    virtual void WriteMacros();
    virtual void WriteGlobals();
    virtual void WriteGlobalPorts();
    virtual void WriteGlobalConsts();
    virtual void WriteGlobalVars();
    virtual void WriteLocals();
    virtual void WriteReturnDetails();
    virtual void WriteLocalParams();
    virtual void WriteLocalConsts();
    virtual void WriteLocalVars();
    virtual void WriteFlowchartImage();
    virtual void WriteFlowchartImageLarge();
    virtual void WriteFlowchartImageSmall();
    virtual void WriteSourceCode();

protected:
    ExportHost& GetHost() { return m_host; }

private:
    struct Layout {
        int rows = 0, cells = 0, row = 0, cell = 0, offsetX = 0, offsetY = 0, percent = 0;
    };
    using Writer = void (ExportData::*)();
    struct Template {
        std::wstring description;
        Writer writer;
    };

    // ExportStyle.cpp
    void RegisterTemplates();
    void FillStringTable();
    void InsertString(const std::wstring& key, const std::wstring& text);
    void Interpret(XMLTag* first);
    void RunMacro(BVFlowline* macro, XMLTag* children);
    void RunTemplate(const std::wstring& name);
    // ExportTemplates.cpp
    void Heading(const std::wstring& text);
    void GreyTable(int rows, int cells);
    void HeaderCell(const std::wstring& text, int percent);
    void VariableHeaderRow();
    void VariableRow(Variable& variable);
    void IdleName(const std::wstring& text, bool inUse, int percent);
    void GlobalTable(int kind);
    void LocalTable(bool constants);
    void FlowchartPicture(bool large, bool small);
    void TemplateTable(const std::map<std::wstring, Template>& templates);
    std::vector<Variable*> GlobalsOfKind(int kind);
    std::vector<Variable*> LocalsOf(bool constants);

    ExportHost& m_host;
    std::vector<Layout> m_layouts;
    std::wstring m_folder, m_fileName;
    // The report is written beside its file and renamed over it when closed: a report cut
    // short leaves the last one whole.
    std::string m_path, m_partPath;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_file;
    std::int32_t m_style = 0;
    std::int32_t m_colour = kNoColour;
    int m_counter = 0;
    bool m_contentsMode = false;
    CBrevantoDoc* m_document = nullptr;
    VarManager* m_globals = nullptr;
    BVPICDevice* m_chip = nullptr;
    BVFlowline* m_macro = nullptr;
    BVFlowView* m_view = nullptr;
    std::map<std::wstring, std::wstring> m_strings;
    std::map<std::wstring, Template> m_globalTemplates, m_macroTemplates;
    // Include depth guard of the interpreter (a style cannot nest without end).
    int m_depth = 0;
    // Characters the placeholders of one run may still add: a few hundred bytes of style
    // that double a string again and again end here, not in the memory's limits.
    static constexpr std::int64_t kExpansionBudget = 16'000'000;
    mutable std::int64_t m_expansionBudget = kExpansionBudget;
};

// The HTML report: one file, its pictures as GIF files in "<name>_files" beside it.
class ExportHtml : public ExportData {
public:
    explicit ExportHtml(ExportHost& host) : ExportData(host) {}

    std::int32_t SetStyle(std::int32_t style) override;
    void BeginDocument(const std::wstring& title) override;
    void EndDocument() override;
    void BeginPage(const std::wstring& title) override;
    void PageBreak() override;
    void LineBreak() override;
    void BeginTable(int rows, int cells) override;
    void BeginRow() override;
    void BeginCell(int percent) override;
    void EndCell() override;
    void EndRow() override;
    void EndTable() override;
    void BeginLink(const std::wstring& name) override;
    void EndLink() override;
    void Image(const std::wstring& caption, const plat::Bitmap& picture, int widthPercent, int heightPercent) override;
    void WriteText(const std::wstring& text) override;

    const std::wstring& GetPictureFolderName() const { return m_pictureFolder; }
    int GetPictureCount() const { return m_pictures; }

    // The HTML form of a text: escaped, blanks and line ends kept, markers as markup.
    static std::wstring HtmlText(const std::wstring& text);
    // "#rrggbb" of a colour value (red in the low byte); empty for none.
    static std::wstring ColourText(std::int32_t colour);

private:
    std::wstring m_pictureFolder = L"resource";
    int m_pictures = 0;
};

// The headings of a report, each a level digit and a text ("0" the title, "1" pages, "2" to
// "4" headings, "5" picture captions).
class ExportTOC : public ExportData {
public:
    explicit ExportTOC(ExportHost& host) : ExportData(host) {}

    void Write(const std::wstring& text) override;
    void BeginDocument(const std::wstring& title) override;
    void BeginPage(const std::wstring& title) override;
    void Image(const std::wstring& caption, const plat::Bitmap& picture, int widthPercent, int heightPercent) override;

    const std::vector<std::wstring>& GetContents() const { return m_contents; }
    // The text without line ends and the [b] [i] [u] markers.
    static std::wstring CleanText(const std::wstring& text);

private:
    std::vector<std::wstring> m_contents;
};

// Writes the picture as a GIF file (an exact palette when it has at most 256 colours, else a
// quantised one); false when the file cannot be written.
bool SaveGif(const plat::Bitmap& picture, const std::wstring& path);
