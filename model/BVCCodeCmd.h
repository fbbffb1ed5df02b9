#pragma once
// The C code icon (its code in the base's custom code text) and the comment icon (its text
// in the base's comment): text only, nothing to simulate.
#include "model/BVCommand.h"

class BVCCodeCmd : public BVCommand {
    QV_DECLARE_SERIAL(BVCCodeCmd)
public:
    BVCCodeCmd();

    void Serialize(plat::Archive& ar) override;
    std::wstring GetIconText() const override { return m_customCode; }
    std::wstring GetDetailsText(bool withDescription, const BVHitInfo* hit) const override;
    bool GetSearchTexts(ValidatorList& list) override;
    bool SetSearchTexts(ValidatorList& list) override;
    bool EditProperties(BVProject* document, bool isNew, BVPoint point) override;
    void WriteCode(BVPICDevice* chip, CodeBuffer& out, BVFlowline* macro, int depth) override;
    std::wstring GetTypeName() const override { return L"BVCCodeCmd"; }
    int GetKind() const override { return kKindCCode; }
    std::wstring GetCode(int indent, const std::wstring& macroName) const override;
};

class BVCommentCmd : public BVCommand {
    QV_DECLARE_SERIAL(BVCommentCmd)
public:
    BVCommentCmd();

    void Serialize(plat::Archive& ar) override;
    bool IsAnnotationShown() const override { return true; }
    std::wstring GetIconText() const override { return m_comment; }
    std::wstring GetDetailsText(bool withDescription, const BVHitInfo* hit) const override;
    bool EditProperties(BVProject* document, bool isNew, BVPoint point) override;
    void WriteCode(BVPICDevice* chip, CodeBuffer& out, BVFlowline* macro, int depth) override;
    int CountIcons() const override { return 0; }
    std::wstring GetTypeName() const override { return L"BVCommentCmd"; }
    int GetKind() const override { return kKindComment; }
    std::wstring GetCode(int indent, const std::wstring& macroName) const override;
};
