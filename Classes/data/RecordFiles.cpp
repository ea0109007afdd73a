#include "data/RecordFiles.h"

#include "data/ProfileKeys.h"
#include "data/RecordCodec.h"

#include "core/Log.h"
#include "resources/FileUtils.h"
#include "resources/Plist.h"
#include "storage/KeyValueStore.h"

#include <filesystem>
#include <map>

#include <sys/stat.h>

using glen::Plist;
using glen::PlistValue;

namespace {

// Parsed record files. A pet list reads every pet of a file of hundreds, so a
// file is parsed once and its dictionary reused while the file on disk is the
// one that was parsed: same inode (atomic writes replace it), size and
// modification time. Our own writes put what they wrote in place of the old
// entry; anything else that changes the file (a download, an account reset,
// another process) gives it a new identity and the next read parses it again.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct CachedFile {
    FileIdentity identity;
    PlistValue::Dictionary dict;
};

std::map<std::string, CachedFile>& cache() {
    static std::map<std::string, CachedFile> files;
    return files;
}

std::optional<FileIdentity> identityOf(const std::string& fullPath) {
    struct stat st {};
    if (::stat(fullPath.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino, st.st_size,
                        static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

// Record files whose newest contents are the store's rather than the disk's
// (staged by the open transaction, or saved but not yet put in place), parsed
// once for each version the store holds.
struct Overlay {
    uint64_t version = 0;
    PlistValue::Dictionary dict;
};

std::map<std::string, Overlay>& overlays() {
    static std::map<std::string, Overlay> files;
    return files;
}

// The name of a file of the store's folder (the writable directory), or ""
// for any other path.
std::string nameInStoreFolder(glen::KeyValueStore& store, const std::string& path) {
    const std::string folder = store.folder();
    if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return {};
    return path.substr(folder.size());
}

// The store's newer contents of a file, parsed; none when the disk holds the newest.
const PlistValue::Dictionary* pendingContents(const std::string& path) {
    auto& store = glen::KeyValueStore::shared();
    const std::string name = nameInStoreFolder(store, path);
    const auto* pending = name.empty() ? nullptr : store.pendingFile(name);
    if (!pending) {
        overlays().erase(path);
        return nullptr;
    }
    Overlay& overlay = overlays()[path];
    if (overlay.version != pending->version) {
        overlay.version = pending->version;
        overlay.dict = glen::Plist::parse(pending->contents, path);
    }
    return &overlay.dict;
}

// The parsed dictionary of an existing file, or none when it is missing or damaged.
const PlistValue::Dictionary* parsed(const std::string& name) {
    // Opening the store first also puts in place the files of an action that
    // was cut off after its commit.
    if (const auto* pending = pendingContents(name)) return pending;
    const std::string full = glen::FileUtils::instance().fullPathForFilename(name);
    if (full.empty()) return nullptr;
    auto identity = identityOf(full);
    if (!identity) {
        cache().erase(full);
        return nullptr;
    }
    auto it = cache().find(full);
    if (it != cache().end() && it->second.identity == *identity) return &it->second.dict;
    auto dict = Plist::tryReadFile(full);
    if (!dict) {
        cache().erase(full);
        return nullptr;
    }
    CachedFile& entry = cache()[full];
    entry.identity = *identity;
    entry.dict = std::move(*dict);
    return &entry.dict;
}

// The file's dictionary; an absent file is an empty one, a damaged one is none.
std::optional<PlistValue::Dictionary> load(const std::string& path) {
    if (const auto* dict = parsed(path)) return *dict;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return PlistValue::Dictionary{};
    return std::nullopt;
}

uint64_t writes = 0;

// A record change that cannot be made fails the player action it is part of:
// the open transaction then saves nothing (outside one this changes nothing).
bool refuse() {
    glen::KeyValueStore::shared().transaction().rollback();
    return false;
}

// Replaces a writable record file through the store, in the open transaction
// or in a commit of its own, and keeps the dictionary as its parsed form.
bool save(PlistValue::Dictionary dict, const std::string& path) {
    auto& store = glen::KeyValueStore::shared();
    const std::string name = nameInStoreFolder(store, path);
    if (name.empty()) {
        glen::log("RecordFiles: %s is not in the writable directory; not saved", path.c_str());
        return false;
    }
    ++writes;
    if (!store.replaceFile(name, Plist::serialize(dict))) {
        cache().erase(path);
        overlays().erase(path);
        return false;
    }
    if (const auto* pending = store.pendingFile(name)) {
        overlays()[path] = Overlay{pending->version, std::move(dict)};
        return true;
    }
    overlays().erase(path);
    const std::string full = glen::FileUtils::instance().fullPathForFilename(path);
    auto identity = identityOf(full);
    if (!identity) {
        cache().erase(full);
        return true;
    }
    CachedFile& entry = cache()[full];
    entry.identity = *identity;
    entry.dict = std::move(dict);
    return true;
}

} // namespace

uint64_t RecordFiles::writeCount() { return writes; }

std::string RecordFiles::petKey(int n) { return "pet" + std::to_string(n); }
std::string RecordFiles::itemKey(int n) { return "item" + std::to_string(n); }

std::string RecordFiles::writablePath(const char* file) { return glen::FileUtils::instance().writablePath() + file; }

std::string RecordFiles::readValue(const std::string& path, const std::string& key) {
    const auto* dict = parsed(path);
    if (!dict) return {};
    auto it = dict->find(key);
    return it == dict->end() ? std::string() : it->second.asString();
}

bool RecordFiles::writeValue(const std::string& path, const std::string& key, const std::string& value) {
    auto dict = load(path);
    if (!dict) {
        glen::log("RecordFiles: %s is damaged; %s not saved", path.c_str(), key.c_str());
        return refuse();
    }
    (*dict)[key] = value;
    return save(std::move(*dict), path);
}

bool RecordFiles::replaceWhole(const char* file, std::string text) {
    const std::string path = writablePath(file);
    cache().erase(path);
    overlays().erase(path);
    return glen::KeyValueStore::shared().replaceFile(file, std::move(text));
}

std::optional<std::string> RecordFiles::wholeText(const char* file) {
    auto& store = glen::KeyValueStore::shared();
    if (const auto* pending = store.pendingFile(file)) return pending->contents;
    return glen::FileUtils::instance().getFileData(writablePath(file));
}

bool RecordFiles::removeValue(const std::string& path, const std::string& key) {
    auto dict = load(path);
    if (!dict) {
        glen::log("RecordFiles: %s is damaged; %s not removed", path.c_str(), key.c_str());
        return refuse();
    }
    if (dict->erase(key) == 0) return false;
    return save(std::move(*dict), path);
}

bool RecordFiles::movePetToEnd(const std::string& path, int k, int last,
                               const std::optional<std::pair<int, std::string>>& revised) {
    if (k < 0 || k > last) return false;
    auto dict = load(path);
    if (!dict) {
        glen::log("RecordFiles: %s is damaged; pet %d not moved", path.c_str(), k);
        return refuse();
    }
    if (revised && revised->first >= 0 && revised->first <= last) (*dict)[petKey(revised->first)] = revised->second;
    auto canonical = [](std::string text) {
        PetRecord pet;
        return RecordCodec::decode(text, pet) ? RecordCodec::encode(pet) : text;
    };
    auto taken = dict->find(petKey(k));
    std::optional<std::string> moved;
    if (taken != dict->end()) moved = canonical(taken->second.asString());
    for (int i = k; i < last; ++i) {
        auto next = dict->find(petKey(i + 1));
        if (next == dict->end())
            dict->erase(petKey(i));
        else
            (*dict)[petKey(i)] = canonical(next->second.asString());
    }
    if (moved)
        (*dict)[petKey(last)] = std::move(*moved);
    else
        dict->erase(petKey(last));
    return save(std::move(*dict), path);
}

bool RecordFiles::copyResource(const char* from, const char* to) {
    std::string source = glen::FileUtils::instance().fullPathForFilename(from);
    if (source.empty()) {
        glen::log("RecordFiles: resource %s not found; not copied", from);
        return refuse();
    }
    auto dict = Plist::tryReadFile(source);
    if (!dict) {
        glen::log("RecordFiles: resource %s is damaged; not copied", from);
        return refuse();
    }
    return save(std::move(*dict), writablePath(to));
}

bool RecordFiles::copyOnFirstRun() {
    auto& store = glen::KeyValueStore::shared();
    if (store.getBool(profile::first, false)) return true;
    // The four copies and the flag are one commit: a start cut off half way
    // leaves no file of the copy, and the next start copies all of them.
    auto copy = store.transaction();
    for (const char* file : {kPetFile, kItemFile, kPetOriginalFile, kItemOriginalFile})
        if (!copyResource(file, file)) return false;
    store.setBool(profile::first, true);
    return copy.commit();
}

bool RecordFiles::copyPetAndItemFilesIfDue() {
    auto& store = glen::KeyValueStore::shared();
    if (store.getBool(profile::first, false)) return true;
    auto copy = store.transaction();
    if (!copyResource(kPetFile, kPetFile) || !copyResource(kItemFile, kItemFile)) return false;
    return copy.commit();
}

bool RecordFiles::restoreOriginal(const char* file) {
    const std::string_view name(file);
    if (name == kItemFile) return copyResource(kItemOriginalFile, kItemFile);
    if (name == kPetFile) return copyResource(kPetOriginalFile, kPetFile);
    glen::log("RecordFiles: %s has no original copy", file);
    return refuse();
}

bool RecordFiles::restoreOriginals() {
    auto restore = glen::KeyValueStore::shared().transaction();
    if (!copyResource(kItemOriginalFile, kItemFile) || !copyResource(kPetOriginalFile, kPetFile)) return false;
    return restore.commit();
}
