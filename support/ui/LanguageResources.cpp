#include "support/ui/LanguageResources.h"

#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/ZipReader.h"

namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// "bitmaps/130.bmp" -> 130; 0 when the member is no numbered bitmap.
UINT BitmapNumber(const std::string& name) {
    const std::string prefix = "bitmaps/";
    if (name.rfind(prefix, 0) != 0) return 0;
    const std::string leaf = name.substr(prefix.size());
    const size_t dot = leaf.find('.');
    if (dot == 0 || dot == std::string::npos || dot > 5) return 0;
    const std::string ext = plat::ToUtf8(plat::MakeLower(plat::FromUtf8(leaf.substr(dot))));
    if (ext != ".bmp" && ext != ".png") return 0;
    unsigned long value = 0;
    for (size_t i = 0; i < dot; ++i) {
        if (leaf[i] < '0' || leaf[i] > '9') return 0;
        value = value * 10 + static_cast<unsigned long>(leaf[i] - '0');
    }
    return value <= 0xFFFF ? static_cast<UINT>(value) : 0;
}

}  // namespace

std::shared_ptr<plat::ui::ResourceModule> LoadResourceModule(const std::wstring& archivePath,
                                                             std::vector<std::wstring>* errors) {
    ZipReader zip;
    if (!zip.Open(archivePath)) return nullptr;
    auto module = std::make_shared<plat::ui::ResourceModule>();
    auto report = [&](const std::string& member, const std::wstring& why) {
        if (errors) errors->push_back(plat::FromUtf8(member) + L": " + why);
    };
    for (const std::string& name : zip.GetNames()) {
        const bool xrc = EndsWith(name, ".xrc");
        const UINT bitmap = xrc ? 0 : BitmapNumber(name);
        if (!xrc && !bitmap) continue;
        const auto bytes = zip.Read(name);
        if (!bytes) {
            report(name, L"damaged member");
            continue;
        }
        std::wstring why;
        if (xrc && !module->AddXrc(name, *bytes, &why)) report(name, why);
        if (bitmap && !module->AddBitmap(bitmap, *bytes)) report(name, L"not an image");
    }
    return module;
}

LanguageArchive ReadLanguageArchive(const std::wstring& archivePath) {
    LanguageArchive archive;
    archive.texts = LanguageLibrary::Load(archivePath);
    if (archive.texts) archive.windows = LoadResourceModule(archivePath);
    return archive;
}

bool UseLanguageArchive(const std::wstring& archivePath) {
    return UseLanguageArchive(ReadLanguageArchive(archivePath));
}

bool UseLanguageArchive(LanguageArchive archive) {
    if (!archive.texts || !archive.windows) return false;
    SetResourceLibrary(std::move(archive.texts));
    plat::ui::SetResourceModule(std::move(archive.windows));
    return true;
}
