#include "platform/archive/Object.h"

#include <cstring>
#include <string>
#include <vector>

namespace plat {

namespace {

// Built on first use, so registrations from any static initialiser find it ready.
std::vector<const RuntimeClass*>& Registry() {
    static std::vector<const RuntimeClass*> classes;
    return classes;
}

}  // namespace

bool RuntimeClass::IsDerivedFrom(const RuntimeClass* base) const {
    for (const RuntimeClass* c = this; c; c = c->GetBaseClass())
        if (c == base) return true;
    return false;
}

const RuntimeClass* RuntimeClass::FromName(std::string_view name) {
    for (const RuntimeClass* c : Registry())
        if (name == c->m_lpszClassName) return c;
    return nullptr;
}

ClassRegistration::ClassRegistration(const RuntimeClass* cls) : m_cls(cls) {
    // The first registration of a name wins; a class registered twice is kept once.
    if (!RuntimeClass::FromName(cls->m_lpszClassName)) Registry().push_back(cls);
}

ClassRegistration::~ClassRegistration() {
    auto& classes = Registry();
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (*it == m_cls) {
            classes.erase(it);
            break;
        }
    }
}

const RuntimeClass* Object::GetThisClass() {
    static const RuntimeClass record{"Object", RuntimeClass::kNotSerializable, nullptr, nullptr};
    return &record;
}

const RuntimeClass* Object::GetRuntimeClass() const {
    return GetThisClass();
}

void Object::Serialize(Archive&) {}

bool Object::IsKindOf(const RuntimeClass* cls) const {
    return GetRuntimeClass()->IsDerivedFrom(cls);
}

}  // namespace plat
