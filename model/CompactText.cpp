#include "model/CompactText.h"

#include <mutex>
#include <unordered_set>

namespace {

constexpr size_t kMaxLength = 32;
constexpr size_t kMaxTexts = 1024;

}  // namespace

const std::wstring* LastingText(const std::wstring& text) {
    if (text.empty() || text.size() > kMaxLength) return nullptr;
    static std::mutex lock;
    static auto* texts = new std::unordered_set<std::wstring>();  // never freed: holders outlive statics
    const std::lock_guard<std::mutex> guard(lock);
    if (const auto it = texts->find(text); it != texts->end()) return &*it;
    if (texts->size() >= kMaxTexts) return nullptr;
    return &*texts->insert(text).first;
}
