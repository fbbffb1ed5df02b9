#pragma once
// The documenter's host in the program: the open project, its flowchart views, the outside
// tools' settings, the program folder and the help.
#include "documenter/ui/ExportPictures.h"

class ProgramExportHost : public PictureExportHost {
public:
    CBrevantoDoc* GetDocument() override;
    BVFlowView* FindFlowView(BVFlowline* macro) override;
    std::wstring GetCompilerSetting(const std::wstring& key) override;
    std::wstring GetAppFolder() override;
    void ShowHelp(DWORD topic, UINT command) override;
};
