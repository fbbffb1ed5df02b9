#pragma once
// The C program generator: the whole project as one C program for its chip, written into a
// code buffer and, unless a viewer listens to the buffer, into the C file beside the project.
// It reads the project record, the chip and the placed components in their code order, and
// asks its Host for what joins other roles (the checks, the save before a generation, the
// components' target data, the wait cursor). Between commands it keeps the code buffer of
// the last generation, the code rules the generator formats with, and the build steps' time
// stamps (0 the new document, 1 the last change of the program, 2 the C file's generation,
// 3 the compile, 4 the link), by which a build skips the steps that are up to date; the
// compiler-messages window runs the steps.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/KTE_CodeRules.h"
#include "platform/types.h"

class BVComponent;
class BVPICDevice;
class BVProject;
class CodeBuffer;
class CommandRefList;
class PlacedComponents;
struct ProjectRecord;

class ProgramGenerator {
public:
    static constexpr int kStampSlots = 5;

    // What a generation reads: the project record (its macros, globals, options, in-circuit
    // settings and program id), its chip and its placed components in code order.
    struct Sources {
        const ProjectRecord& project;
        BVPICDevice* chip = nullptr;
        std::vector<BVComponent*> components;
    };
    // What a generation asks of the document around it.
    class Host {
    public:
        virtual ~Host() = default;
        // The project the icons' code is compiled against.
        virtual BVProject& Project() = 0;
        // The project's path (a save before the generation may change it) and modified flag.
        virtual std::wstring ProjectPath() = 0;
        virtual bool IsModified() = 0;
        // The macros' members entered into the globals, so that the code scope knows them.
        virtual void RegisterMacroVariables() = 0;
        // The checks before a generation (labels, expressions; the pin connections only
        // reported): false stops it.
        virtual bool CheckProgram() = 0;
        // The question whether to save first, and the save: false stops the generation.
        virtual bool SaveFirst() = 0;
        // Whether an icon calls one of the component's macros.
        virtual bool IsComponentCalled(BVComponent& component) = 0;
        // Every component given the target's data before its code is asked for.
        virtual void SetupComponentsForTarget() = 0;
        virtual void SetWaitCursor(bool on) = 0;
    };

    ProgramGenerator();
    ~ProgramGenerator();
    ProgramGenerator(const ProgramGenerator&) = delete;
    ProgramGenerator& operator=(const ProgramGenerator&) = delete;

    // The code rules with the chip's code reformer file (none without a chip).
    KTE_RuleSet& GetCodeRules(const BVPICDevice* chip);
    // The program of the last generation, made at the first use.
    CodeBuffer& GetCodeBuffer();
    // The errors of the last generation into the list, each at the icon of its line
    // ("message : detail"); false when there were none. The list is emptied first.
    bool ListCodeErrors(CommandRefList& errors);

    // The placed components in the order their code is written: on an industrial-controller
    // target the controller first, then its modules, then the others, each group in the
    // project's order.
    static std::vector<BVComponent*> CodeOrder(const PlacedComponents& components, const BVPICDevice* chip);
    // The project path with its extension replaced by ".c".
    static std::wstring CFilePath(const std::wstring& projectPath);

    // Generates the whole program into out, and into the C file unless out has a listener (a
    // viewer's buffer). False when a name is no identifier, a check failed, saving was
    // declined or failed, or the C file could not be created; written is the C file's path
    // (text 362 for a viewer).
    bool Generate(const Sources& sources, Host& host, CodeBuffer& out, std::wstring& written);
    // The generated file's opening comment block (framed) or its plain-text form; out is replaced.
    static std::wstring& WriteFileHeader(const ProjectRecord& project, const std::wstring& cFile, std::wstring& out,
                                         bool framed);
    // The placed components' defines and prototypes (definesPass) or their functions.
    static void WriteComponentCode(const Sources& sources, Host& host, CodeBuffer& out, bool definesPass);
    static void WriteComponentInitialisation(const Sources& sources, Host& host, CodeBuffer& out);
    static void WriteInterruptCode(const Sources& sources, Host& host, CodeBuffer& out);

    // Slots outside 0 to 4 are ignored (and read as 0).
    void StampTime(int slot, DWORD now);
    void ClearTimeStamps() { m_stamps.fill(0); }
    DWORD GetTimeStamp(int slot) const;
    // -1, 0 or 1 as stamp a is older than, as old as or newer than stamp b; 0 for a slot
    // outside 0 to 4.
    int CompareTimeStamps(int a, int b) const;

private:
    std::array<DWORD, kStampSlots> m_stamps{};
    KTE_RuleSet m_codeRules;
    std::unique_ptr<CodeBuffer> m_codeBuffer;
};
