#pragma once
// The base of objects with an identity, a name and a rectangle on a diagram.
#include <string>

#include "platform/types.h"
#include "support/KTUUID.h"
#include "support/SupportApi.h"

QV_SUPPORT_API_BEGIN

namespace plat {
class Archive;
class DC;  // the drawing surface of the graphics layer
}  // namespace plat

class KTObject {
public:
    explicit KTObject(const std::wstring& name = std::wstring(), POINT topLeft = POINT{}, LONG width = 0,
                      LONG height = 0);
    KTObject(const KTObject&) = default;
    KTObject& operator=(const KTObject&) = default;
    virtual ~KTObject() = default;

    // Copies uuid, name, rectangle and flag.
    virtual KTObject& Assign(const KTObject& other);
    // The uuids are equal.
    virtual bool IsSameObject(const KTObject& other) const;
    virtual std::wstring GetUuidString() const;
    virtual std::wstring GetName() const;
    // Every setter returns the value it replaced.
    virtual std::wstring SetName(const std::wstring& name);
    virtual POINT GetPosition() const;
    // Moves the rectangle, keeping its size.
    virtual POINT SetPosition(POINT topLeft);
    virtual SIZE GetSize() const;
    // Keeps the top-left corner.
    virtual SIZE SetSize(SIZE size);
    virtual RECT GetRect() const;
    virtual RECT SetRect(RECT rect);
    // 1: this lies wholly inside rect; 2: the two overlap otherwise; 0: they do not meet.
    virtual int TestRect(RECT rect) const;
    // The point lies in the rectangle grown by 5 units on every side.
    virtual bool HitTest(POINT point) const;
    virtual bool GetFlag() const;
    virtual bool SetFlag(bool flag);
    // The uuid text, the name and the rectangle (16 bytes); the flag is not stored.
    virtual void Serialize(plat::Archive& ar);
    virtual bool Draw(plat::DC& dc) = 0;
    virtual std::wstring SetUuidString(const std::wstring& text);

protected:
    KTUUID m_uuid;
    std::wstring m_name;
    RECT m_rect;
    bool m_flag = false;
};

QV_SUPPORT_API_END
