#pragma once
// The framework's object root: run-time class records, creation by class name and
// the kind test. Serialisable classes declare themselves with the macros below.
#include <string_view>
#include <type_traits>

#include "platform/PlatformApi.h"
#include "platform/types.h"

QV_PLATFORM_API_BEGIN

namespace plat {

class Archive;
class Object;

// One class's record. Schema 0xFFFF marks a class that cannot be written to an archive.
struct RuntimeClass {
    static constexpr UINT kNotSerializable = 0xFFFF;

    const char* m_lpszClassName;
    UINT m_wSchema;
    Object* (*m_pfnCreateObject)();              // null: not creatable by name
    const RuntimeClass* (*m_pfnGetBaseClass)();  // null: the root

    const RuntimeClass* GetBaseClass() const { return m_pfnGetBaseClass ? m_pfnGetBaseClass() : nullptr; }
    // A new object of this class, or null when the class cannot be created by name.
    Object* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const RuntimeClass* base) const;
    bool IsSerializable() const { return m_wSchema != kNotSerializable && m_pfnCreateObject != nullptr; }

    // The registered class of that exact (case-sensitive) name, or null.
    static const RuntimeClass* FromName(std::string_view name);
};

// Adds a class to the process-wide registry; one static instance per class. The class
// leaves the registry with it, so a plug-in that is unloaded leaves no record behind.
class ClassRegistration {
public:
    explicit ClassRegistration(const RuntimeClass* cls);
    ~ClassRegistration();
    ClassRegistration(const ClassRegistration&) = delete;
    ClassRegistration& operator=(const ClassRegistration&) = delete;

private:
    const RuntimeClass* m_cls;
};

class Object {
public:
    virtual ~Object() = default;
    virtual const RuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(Archive& ar);

    bool IsKindOf(const RuntimeClass* cls) const;
    bool IsSerializable() const { return GetRuntimeClass()->IsSerializable(); }

    static const RuntimeClass* GetThisClass();

protected:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
};

}  // namespace plat

// The class record of a class, for kind tests: obj->IsKindOf(QV_RUNTIME_CLASS(BVLoopCmd)).
#define QV_RUNTIME_CLASS(cls) (cls::GetThisClass())

// Run-time class information only (kind tests, no creation by name).
#define QV_DECLARE_DYNAMIC(cls)                        \
public:                                                \
    static const ::plat::RuntimeClass* GetThisClass(); \
    const ::plat::RuntimeClass* GetRuntimeClass() const override;

// Creatable by class name but not written to archives.
#define QV_DECLARE_DYNCREATE(cls) \
    QV_DECLARE_DYNAMIC(cls)       \
    static ::plat::Object* CreateObject();

// Written to and read from archives with its class name and schema.
#define QV_DECLARE_SERIAL(cls) QV_DECLARE_DYNCREATE(cls)

#define QV_IMPLEMENT_RUNTIMECLASS_(cls, base, schema, create)                                    \
    const ::plat::RuntimeClass* cls::GetThisClass() {                                            \
        static const ::plat::RuntimeClass record{#cls, (schema), (create), &base::GetThisClass}; \
        return &record;                                                                          \
    }                                                                                            \
    const ::plat::RuntimeClass* cls::GetRuntimeClass() const {                                   \
        return cls::GetThisClass();                                                              \
    }                                                                                            \
    static const ::plat::ClassRegistration qv_class_registration_##cls(cls::GetThisClass());

#define QV_IMPLEMENT_DYNAMIC(cls, base) \
    QV_IMPLEMENT_RUNTIMECLASS_(cls, base, ::plat::RuntimeClass::kNotSerializable, nullptr)

#define QV_IMPLEMENT_DYNCREATE(cls, base) \
    ::plat::Object* cls::CreateObject() { \
        return new cls;                   \
    }                                     \
    QV_IMPLEMENT_RUNTIMECLASS_(cls, base, ::plat::RuntimeClass::kNotSerializable, &cls::CreateObject)

#define QV_IMPLEMENT_SERIAL(cls, base, schema) \
    ::plat::Object* cls::CreateObject() {      \
        return new cls;                        \
    }                                          \
    QV_IMPLEMENT_RUNTIMECLASS_(cls, base, (schema), &cls::CreateObject)

QV_PLATFORM_API_END
