#pragma once
// The base of every net object, the named-property view of net objects, their factories
// and the serialisable rectangle.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/archive/Archive.h"
#include "platform/archive/Object.h"
#include "platform/types.h"
#include "support/KTObject.h"

class ISerializable;
class IObjectFactory;

// One property value: 1 text, 3 object, 4 object list.
class PropertyValue {
public:
    enum Kind { kindNone = 0, kindText = 1, kindObject = 3, kindList = 4 };

    PropertyValue() = default;
    PropertyValue(const PropertyValue&) = delete;
    PropertyValue& operator=(const PropertyValue&) = delete;
    // Disposes of a nested object through its factory and of a list's element factory;
    // list elements belong to whoever the list was taken from or given to.
    ~PropertyValue();
    void Reset();

    LONG kind = kindNone;
    std::wstring text;
    ISerializable* object = nullptr;
    std::vector<ISerializable*> list;
    IObjectFactory* factory = nullptr;
};

class ISerializable {
public:
    virtual ~ISerializable() = default;
    virtual int GetPropertyCount() const = 0;
    virtual int GetPropertyNames(std::vector<std::wstring>& names) const = 0;
    virtual bool GetProperty(const std::wstring& name, PropertyValue& value) const = 0;
    virtual bool SetProperty(const std::wstring& name, PropertyValue& value) = 0;
    virtual bool IsNetObject() const = 0;
    virtual std::wstring GetClassName() const = 0;
    virtual std::wstring GetObjectId() const = 0;
};

// CreateFactoryObject is the factory's CreateObject: that name is the archive's creation by class name.
class IObjectFactory {
public:
    virtual ~IObjectFactory() = default;
    virtual ISerializable* CreateFactoryObject() const = 0;
    virtual void DestroyObject(ISerializable* object) const = 0;
};

// A rectangle with the property view: "top", "left", "bottom", "right" as decimal text.
class KTRect : public RECT, public ISerializable, public IObjectFactory {
public:
    KTRect() = default;
    explicit KTRect(const RECT& rect) : RECT(rect) {}
    KTRect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}

    KTRect& Assign(const KTRect& other);
    void SetRect(const RECT& rect);

    int GetPropertyCount() const override { return 4; }
    int GetPropertyNames(std::vector<std::wstring>& names) const override;
    bool GetProperty(const std::wstring& name, PropertyValue& value) const override;
    bool SetProperty(const std::wstring& name, PropertyValue& value) override;
    bool IsNetObject() const override { return false; }
    std::wstring GetClassName() const override { return L"KTRect"; }
    std::wstring GetObjectId() const override { return {}; }
    ISerializable* CreateFactoryObject() const override { return new KTRect; }
    void DestroyObject(ISerializable* object) const override { delete object; }
};

// The C library's decimal conversion: leading blanks and a sign, stops at the first other
// character, no digits gives 0; out-of-range values saturate.
LONG DecimalValue(const std::wstring& text);
std::wstring DecimalText(LONG value);

class VObject : public plat::Object, public ISerializable, public IObjectFactory, public KTObject {
    QV_DECLARE_SERIAL(VObject)
public:
    VObject(const std::wstring& name = std::wstring(), POINT topLeft = POINT{}, LONG width = 0, LONG height = 0);
    ~VObject() override;

    void Serialize(plat::Archive& ar) override;

    virtual VObject& Assign(const VObject& other);
    using KTObject::Assign;
    virtual bool IsSameObject(const VObject& other) const;
    using KTObject::IsSameObject;
    virtual bool IsVisible() const { return m_visible; }
    virtual bool SetVisible(bool visible);
    virtual std::wstring ToString(bool brief) const;

    int GetPropertyCount() const override { return 4; }
    int GetPropertyNames(std::vector<std::wstring>& names) const override;
    bool GetProperty(const std::wstring& name, PropertyValue& value) const override;
    bool SetProperty(const std::wstring& name, PropertyValue& value) override;
    bool IsNetObject() const override { return false; }
    std::wstring GetClassName() const override { return {}; }
    std::wstring GetObjectId() const override { return KTObject::GetUuidString(); }
    std::wstring GetUuidString() const override { return GetObjectId(); }
    ISerializable* CreateFactoryObject() const override { return nullptr; }
    void DestroyObject(ISerializable*) const override {}

    // A plain object draws nothing; the net classes draw themselves.
    bool Draw(plat::DC& dc) override;

protected:
    // While a net archive is being read, containers do not own what they hold: a malformed
    // archive is discarded object by object, whatever it shares (see VNetLoadScope).
    static bool Loading();

private:
    bool m_visible = true;
    friend class VNetLoadScope;
};

// Active while a net archive is read. Every net object made meanwhile is recorded; unless
// Keep is called, the scope's end deletes them all (containers own nothing meanwhile).
class VNetLoadScope {
public:
    VNetLoadScope();
    ~VNetLoadScope();
    VNetLoadScope(const VNetLoadScope&) = delete;
    VNetLoadScope& operator=(const VNetLoadScope&) = delete;
    void Keep() { m_keep = true; }
    const std::unordered_set<VObject*>& Created() const { return m_created; }

private:
    friend class VObject;
    std::unordered_set<VObject*> m_created;
    VNetLoadScope* m_outer;
    bool m_keep = false;
};

// Reads a list of objects of one class: a count, then each object.
template <class T>
void ReadObjectList(plat::Archive& ar, std::vector<T*>& list) {
    const DWORD count = ar.ReadCount();
    for (DWORD i = 0; i < count; ++i) {
        T* object = ar.ReadObject<T>();
        if (!object) throw plat::ArchiveException(plat::ArchiveException::badClass);
        list.push_back(object);
    }
}

template <class T>
void WriteObjectList(plat::Archive& ar, const std::vector<T*>& list) {
    ar.WriteCount(list.size());
    for (T* object : list) ar.WriteObject(object);
}

// List properties: the getter lends the elements with a default element as the factory;
// the setter deletes the held elements that the value does not hand back and takes over
// the value's elements.
template <class T>
void GetListProperty(const std::vector<T*>& list, PropertyValue& value) {
    value.Reset();
    value.kind = PropertyValue::kindList;
    for (T* element : list) value.list.push_back(element);
    value.factory = new T;
}

template <class T>
bool SetListProperty(std::vector<T*>& list, PropertyValue& value) {
    if (value.kind != PropertyValue::kindList) return false;
    std::vector<T*> incoming;
    for (ISerializable* element : value.list) {
        T* typed = dynamic_cast<T*>(element);
        if (!typed) return false;
        incoming.push_back(typed);
    }
    for (T* held : list)
        if (std::find(incoming.begin(), incoming.end(), held) == incoming.end()) delete held;
    list = std::move(incoming);
    value.list.clear();
    return true;
}
