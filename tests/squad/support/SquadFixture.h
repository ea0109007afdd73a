// A headless game for the squad screen: the resource pack behind a fresh
// temporary writable directory (profile and record files), record files the
// test writes itself, and the hub set back to its starting values.
#pragma once

#include "support/GameScreenFixture.h"

#include <map>
#include <string>
#include <vector>

#include "data/Records.h"
#include "scene/Layer.h"
#include "storage/KeyValueStore.h"
#include "ui/MenuItem.h"
#include "ui/ScrollView.h"

class ConfigScene;

class CwjhLayer;

class SquadFixture : public GameScreenFixture {
protected:
    void SetUp() override;

    static glen::KeyValueStore& store() { return glen::KeyValueStore::shared(); }

    // A pet of the given grade and level with plain values.
    static PetRecord pet(int type, int level, const std::string& name = "小火");
    // Writes the pet file with exactly these pets and "PETNUM" to match.
    void writePets(const std::vector<PetRecord>& pets);
    // Writes the item file: items 0..28 of type = number (item 1 the ticket)
    // with amount 3 each, then the given amounts.
    void writeItems(const std::map<int, int>& amounts = {});
    PetRecord storedPet(int n) const;
    ItemRecord storedItem(int n) const;

    // The squad screen on `tab` (as the world map opens it), running at once.
    ConfigScene* openSquad(int configTab);
    void tapButton(glen::MenuItem* item) { tapNode(item); }
    // The evolution panel's evolve button and, when it asks, 确定.
    void evolve(CwjhLayer* panel);
    // Taps the child of a list's container: scrolls nothing, clicks it.
    void tapListChild(glen::Node* child);
    // A drag of `dy` design units that starts on `node`.
    void dragFrom(glen::Node* node, float dy, double seconds = 0.3);

    // The bytes of the record files and the profile database, and the
    // profile's write count, to prove that a refusal wrote nothing.
    struct Snapshot {
        std::string pets, items, profile;
        uint64_t profileWrites = 0;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() const;

    template <class T>
    T* findIn(glen::Node* node) const {
        if (!node) return nullptr;
        if (auto* t = dynamic_cast<T*>(node)) return t;
        for (auto& c : node->getChildren())
            if (auto* t = findIn<T>(c.get())) return t;
        return nullptr;
    }
    // The scene running now.
    glen::Node* running() const;
    ConfigScene* squad() const;
};
