#include "data/RecordFiles.h"

#include "data/ProfileKeys.h"
#include "data/RecordCodec.h"

#include "core/Log.h"
#include "resources/FileUtils.h"
#include "resources/Plist.h"
#include "storage/KeyValueStore.h"

#include <filesystem>

using glen::Plist;
using glen::PlistValue;

namespace {

// The file's dictionary; an absent file is an empty one, a damaged one is none.
std::optional<PlistValue::Dictionary> load(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return PlistValue::Dictionary{};
    return Plist::tryReadFile(path);
}

} // namespace

std::string RecordFiles::petKey(int n) { return "pet" + std::to_string(n); }
std::string RecordFiles::itemKey(int n) { return "item" + std::to_string(n); }

std::string RecordFiles::writablePath(const char* file) {
    return glen::FileUtils::instance().writablePath() + file;
}

std::string RecordFiles::readValue(const std::string& path, const std::string& key) {
    if (!glen::FileUtils::instance().isFileExist(path)) return {};
    auto dict = Plist::tryReadFile(path);
    if (!dict) return {};
    return (*dict)[key].asString();
}

bool RecordFiles::writeValue(const std::string& path, const std::string& key, const std::string& value) {
    auto dict = load(path);
    if (!dict) {
        glen::log("RecordFiles: %s is damaged; %s not saved", path.c_str(), key.c_str());
        return false;
    }
    (*dict)[key] = value;
    return Plist::writeFile(*dict, path);
}

bool RecordFiles::removeValue(const std::string& path, const std::string& key) {
    auto dict = load(path);
    if (!dict || dict->erase(key) == 0) return false;
    return Plist::writeFile(*dict, path);
}

bool RecordFiles::removePetAndCloseGap(const std::string& path, int k, int last) {
    if (k < 0 || k > last) return false;
    auto dict = load(path);
    if (!dict) {
        glen::log("RecordFiles: %s is damaged; pet %d not removed", path.c_str(), k);
        return false;
    }
    for (int i = k; i < last; ++i) {
        auto next = dict->find(petKey(i + 1));
        std::string text = next == dict->end() ? std::string() : next->second.asString();
        PetRecord pet;
        if (RecordCodec::decode(text, pet)) text = RecordCodec::encode(pet);
        if (next == dict->end())
            dict->erase(petKey(i));
        else
            (*dict)[petKey(i)] = std::move(text);
    }
    dict->erase(petKey(last));
    return Plist::writeFile(*dict, path);
}

bool RecordFiles::copyResource(const char* from, const char* to) {
    std::string source = glen::FileUtils::instance().fullPathForFilename(from);
    if (source.empty()) {
        glen::log("RecordFiles: resource %s not found; not copied", from);
        return false;
    }
    auto dict = Plist::tryReadFile(source);
    if (!dict) {
        glen::log("RecordFiles: resource %s is damaged; not copied", from);
        return false;
    }
    return Plist::writeFile(*dict, writablePath(to));
}

bool RecordFiles::copyOnFirstRun() {
    auto& store = glen::KeyValueStore::shared();
    if (store.getBool(profile::first, false)) return true;
    bool ok = true;
    for (const char* file : {kPetFile, kItemFile, kPetOriginalFile, kItemOriginalFile}) ok = copyResource(file, file) && ok;
    if (ok) store.setBool(profile::first, true);
    return ok;
}

bool RecordFiles::copyPetAndItemFilesIfDue() {
    if (glen::KeyValueStore::shared().getBool(profile::first, false)) return true;
    bool ok = copyResource(kPetFile, kPetFile);
    return copyResource(kItemFile, kItemFile) && ok;
}

bool RecordFiles::restoreOriginals() {
    bool ok = copyResource(kItemOriginalFile, kItemFile);
    return copyResource(kPetOriginalFile, kPetFile) && ok;
}
