// Loads arbitrary bytes as an archive: strings, byte arrays, numbers, objects of a few
// registered classes (with back references and nesting), pictures and diagram objects.
// Whatever loads is stored again; loading that and storing it once more must give the
// same bytes.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "FuzzBound.h"
#include "platform/archive/Archive.h"
#include "support/KTImage.h"
#include "support/KTObject.h"

namespace {

// Every fixture object made while loading, so each is deleted once whatever refers to it.
std::set<plat::Object*>& Live() {
    static std::set<plat::Object*> live;
    return live;
}

class Tracked : public plat::Object {
    QV_DECLARE_DYNAMIC(Tracked)
public:
    Tracked() { Live().insert(this); }
    ~Tracked() override { Live().erase(this); }
};

QV_IMPLEMENT_DYNAMIC(Tracked, plat::Object)

class FuzzLeaf : public Tracked {
    QV_DECLARE_SERIAL(FuzzLeaf)
public:
    LONG number = 0;
    std::wstring text;
    double value = 0;
    void Serialize(plat::Archive& ar) override {
        if (ar.IsStoring())
            ar << number << text << value;
        else
            ar >> number >> text >> value;
    }
};
QV_IMPLEMENT_SERIAL(FuzzLeaf, Tracked, 1)

class FuzzNode : public Tracked {
    QV_DECLARE_SERIAL(FuzzNode)
public:
    plat::Object* first = nullptr;  // any fixture object, itself included
    FuzzLeaf* leaf = nullptr;
    std::vector<std::wstring> names;
    KTImage picture;
    void Serialize(plat::Archive& ar) override {
        if (ar.IsStoring()) {
            ar.WriteObject(first);
            ar << leaf;
            ar.WriteCount(names.size());
            for (const std::wstring& n : names) ar << n;
        } else {
            first = ar.ReadObject(QV_RUNTIME_CLASS(Tracked));
            ar >> leaf;
            const DWORD count = ar.ReadCount();
            for (DWORD i = 0; i < count; ++i) names.push_back(ar.ReadString());
        }
        picture.Serialize(ar);
    }
};
QV_IMPLEMENT_SERIAL(FuzzNode, Tracked, 2)

class Shape : public KTObject {
public:
    bool Draw(plat::DC&) override { return false; }
};

struct Item {
    BYTE op = 0;
    std::wstring text;
    std::vector<BYTE> bytes;
    LONG number = 0;
    std::uint64_t wide = 0;
    plat::Object* object = nullptr;
    KTImage image;
    Shape shape;
};

// One pass over the archive: an op byte, then the item it names, until the end.
void Load(plat::Archive& ar, std::vector<Item>& items) {
    while (ar.GetRemaining() > 0) {
        BYTE op;
        ar >> op;
        Item item;
        item.op = op % 6;
        switch (item.op) {
            case 0:
                ar >> item.text;
                break;
            case 1:
                item.bytes = ar.ReadBytes(ar.ReadCount());
                break;
            case 2:
                ar >> item.number >> item.wide;
                break;
            case 3:
                item.object = ar.ReadObject(QV_RUNTIME_CLASS(Tracked));
                break;
            case 4:
                item.image.Serialize(ar);
                break;
            case 5:
                item.shape.Serialize(ar);
                break;
        }
        items.push_back(std::move(item));
    }
}

std::vector<BYTE> Store(std::vector<Item>& items) {
    plat::MemFile file;
    plat::Archive ar(file, plat::Archive::store);
    for (Item& item : items) {
        ar << item.op;
        switch (item.op) {
            case 0:
                ar << item.text;
                break;
            case 1:
                ar.WriteCount(item.bytes.size());
                ar.Write(item.bytes.data(), item.bytes.size());
                break;
            case 2:
                ar << item.number << item.wide;
                break;
            case 3:
                ar.WriteObject(item.object);
                break;
            case 4:
                item.image.Serialize(ar);
                break;
            case 5:
                item.shape.Serialize(ar);
                break;
        }
    }
    ar.Close();
    return file.Data();
}

void DeleteLive() {
    while (!Live().empty()) delete *Live().begin();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    std::vector<BYTE> once;
    {
        std::vector<Item> items;
        plat::MemFile file(data, size);
        plat::Archive ar(file, plat::Archive::load);
        try {
            Load(ar, items);
        } catch (const plat::ArchiveException&) {
        } catch (const plat::FileException&) {
        }
        // The items read before a failure are whole; store them.
        once = Store(items);
        DeleteLive();
    }
    std::vector<Item> items;
    plat::MemFile file(once);
    plat::Archive ar(file, plat::Archive::load);
    Load(ar, items);  // what we wrote must load without an exception
    if (Store(items) != once) std::abort();
    DeleteLive();
    return 0;
}
