#pragma once
// The language archive as the program's resource module: its numbered texts for the support
// library, its dialog templates (members ending ".xrc") and bitmaps ("bitmaps/<number>.bmp"
// or ".png") for the windows.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ResourceModule.h"
#include "support/SupportApi.h"

// The templates and bitmaps of an archive; null when the archive cannot be read. A member
// that cannot be used is left out and reported in errors.
QV_SUPPORT_API std::shared_ptr<plat::ui::ResourceModule> LoadResourceModule(
    const std::wstring& archivePath, std::vector<std::wstring>* errors = nullptr);

class LanguageLibrary;

// An archive read for use: its texts and its windows, each null when unreadable.
struct LanguageArchive {
    std::shared_ptr<const LanguageLibrary> texts;
    std::shared_ptr<plat::ui::ResourceModule> windows;
};

// Reads the archive without touching a window: another thread may do it, once
// plat::ui::ResourceModule::PrepareDecoders has run on the main one.
QV_SUPPORT_API LanguageArchive ReadLanguageArchive(const std::wstring& archivePath);

// Makes the archive the program's resource module: texts and windows. False (nothing
// changed) when it has no readable string table or cannot be read.
QV_SUPPORT_API bool UseLanguageArchive(const std::wstring& archivePath);
QV_SUPPORT_API bool UseLanguageArchive(LanguageArchive archive);
