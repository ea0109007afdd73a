// The pet, item and enemy record files: property lists whose string values are
// the records' JSON texts, under the keys "pet%d" and "item%d".
//
// The writable files change through the profile store (glen::KeyValueStore):
// a change made while a store transaction is open is one commit with the
// action's profile values, and reads see it at once; one made outside is a
// commit of its own. Either way the file is replaced whole (a crash leaves
// the old file or the new one). A file that exists but cannot be read as a
// property list is never overwritten: the change is refused with a log line,
// so a damaged file can still be rescued and a good record is never lost to a
// bad read. A refused change (or a missing resource) inside a transaction
// makes the whole transaction fail: the player action saves nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

class RecordFiles {
public:
    static constexpr const char* kPetFile = "petdata.xml";
    static constexpr const char* kItemFile = "itemdata.xml";
    static constexpr const char* kPetOriginalFile = "petdataOriginal.xml";
    static constexpr const char* kItemOriginalFile = "itemdataOriginal.xml";
    static constexpr const char* kEnemyFile = "enemydata.xml";

    static std::string petKey(int n);
    static std::string itemKey(int n);
    // A file of the writable directory.
    static std::string writablePath(const char* file);

    // The string under key, or "" when the file or key is missing.
    static std::string readValue(const std::string& path, const std::string& key);
    // Sets key's string (adding the key if it is new) and rewrites the file.
    static bool writeValue(const std::string& path, const std::string& key, const std::string& value);
    // Removes key and its value; false (file untouched) when the key is absent.
    static bool removeValue(const std::string& path, const std::string& key);
    // Replaces the writable `file` with `text` as it stands (a download).
    static bool replaceWhole(const char* file, std::string text);
    // The whole text of the writable `file` (what an upload sends), none when
    // it is missing.
    static std::optional<std::string> wholeText(const char* file);
    // Moves pet k of pets 0..last to the end: pets k+1..last move down one
    // number and pet k becomes number last, with one rewrite of the file
    // whatever the number of pets. `revised`, when given, is the new record
    // text of a pet named by its number before the move, written in the same
    // rewrite. Records that are valid are rewritten in the game's own form;
    // others move as they are.
    static bool movePetToEnd(const std::string& path, int k, int last,
                             const std::optional<std::pair<int, std::string>>& revised = std::nullopt);

    // First run: copies the four pet and item files from the resources into
    // the writable directory and then sets the profile's "first" flag; does
    // nothing when the flag is already set. False when a copy failed (the flag
    // then stays clear so that the next start tries again).
    static bool copyOnFirstRun();
    // The squad lists' repair: the pet and item files copied again when the
    // first-run copy has not happened yet.
    static bool copyPetAndItemFilesIfDue();
    // Account reset: the writable pet and item files replaced with the
    // resources' original copies.
    static bool restoreOriginals();
    // The same for one of the two ("petdata.xml" or "itemdata.xml").
    static bool restoreOriginal(const char* file);

    // Record files written since the process started (each one a whole-file
    // rewrite), for the tests and benchmarks that count them.
    static uint64_t writeCount();

private:
    // Reads resource `from` as a property list and writes it to the writable
    // directory as `to`; a resource that is missing or damaged is not copied.
    static bool copyResource(const char* from, const char* to);
};
