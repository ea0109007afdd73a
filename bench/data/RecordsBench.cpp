// Cost of the record operations on pet files of 10, 100 and 1000 pets (and
// 200 for the removal), each against a baseline measured in the same run:
//   read / write  against reading / atomically writing the same bytes raw;
//   removal       against atomically writing the same file once raw, the
//                 least a removal can cost; the pet-by-pet loop (read pet
//                 i+1, write it as pet i, then clear the last), which
//                 rewrites the file once per moved pet, is printed beside it.
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordCodec.h"
#include "data/RecordFiles.h"
#include "support/RatioReporter.h"
#include "support/Turns.h"

#include "director/Engine.h"
#include "resources/FileUtils.h"
#include "resources/Plist.h"
#include "storage/KeyValueStore.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Workspace {
    Workspace() {
        dir = fs::temp_directory_path() / ("marbleglen_bench_" + std::to_string(::getpid()));
        glen::FileUtils::instance().setWritablePath(dir.string());
    }
    ~Workspace() { fs::remove_all(dir); }
    fs::path dir;
};

Workspace& workspace() {
    static Workspace w;
    return w;
}

std::string petFile() { return RecordFiles::writablePath(RecordFiles::kPetFile); }

// Pets 0..count-1 and PETNUM to match.
void makePets(int count) {
    workspace();
    glen::PlistValue::Dictionary dict;
    for (int i = 0; i < count; ++i) {
        PetRecord pet;
        pet.name = "宠物 " + std::to_string(i);
        pet.picture = i % 107;
        pet.type = 1 + i % 4;
        pet.level = 1 + i % 3;
        pet.hp = 300 + i;
        pet.ap = 15 + i % 50;
        pet.mp = 20 + i % 40;
        pet.exp = i % 10;
        pet.skills1 = 1 + i % 6;
        dict[RecordFiles::petKey(i)] = RecordCodec::encode(pet);
    }
    glen::Plist::writeFile(dict, petFile());
    glen::KeyValueStore::shared().setInt(profile::PETNUM, count - 1);
}

void BM_ReadPet(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    makePets(count);
    for (auto _ : state) {
        GameData::shareGameData()->readPetJson(count / 2);
        benchmark::DoNotOptimize(GameData::shareGameData()->petdata.hp);
    }
}

void BM_ReadRawFile(benchmark::State& state) {
    makePets(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(glen::FileUtils::instance().getFileData(petFile()));
}

void BM_WritePet(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    makePets(count);
    auto* data = GameData::shareGameData();
    data->readPetJson(count / 2);
    for (auto _ : state) {
        data->petdata.hp++;
        data->resetPetJson(count / 2);
    }
}

void BM_WriteRawFile(benchmark::State& state) {
    makePets(static_cast<int>(state.range(0)));
    std::string bytes = *glen::FileUtils::instance().getFileData(petFile());
    for (auto _ : state) glen::FileUtils::writeFileAtomically(petFile(), bytes);
}

// Removing pet 0, the worst case: every other pet moves down.
void BM_RemovePet(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        makePets(count);
        state.ResumeTiming();
        GameData::shareGameData()->removePet(0);
    }
}

void BM_RemovePetOneByOne(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    auto* data = GameData::shareGameData();
    auto& store = glen::KeyValueStore::shared();
    for (auto _ : state) {
        state.PauseTiming();
        makePets(count);
        state.ResumeTiming();
        int last = store.getInt(profile::PETNUM);
        for (int i = 0; i <= last; ++i) {
            data->readPetJson(i + 1);
            data->resetPetJson(i);
        }
        data->clearPetJson(last);
        store.setInt(profile::PETNUM, last - 1);
    }
}

} // namespace

int main(int argc, char** argv) {
    glen::Engine engine;
    bench::takeRunMode(argc, argv);
    // The removal is one rewrite of the file: at most 1.5 times the raw
    // atomic write of the same bytes, at every size.
    const std::vector<int> sizes = bench::smoke() ? std::vector<int>{10} : std::vector<int>{10, 100, 1000};
    std::vector<bench::Contender> contenders;
    std::vector<bench::RatioReporter::Ratio> ratios;
    for (int n : sizes) {
        auto at = [n](benchmark::internal::Benchmark* b) { b->Arg(n)->Unit(benchmark::kMicrosecond); };
        auto loop = [n](benchmark::internal::Benchmark* b) { b->Arg(n)->Unit(benchmark::kMicrosecond)->Iterations(3); };
        contenders.insert(contenders.end(), {{"BM_ReadRawFile", BM_ReadRawFile, at},
                                             {"BM_ReadPet", BM_ReadPet, at},
                                             {"BM_WriteRawFile", BM_WriteRawFile, at},
                                             {"BM_WritePet", BM_WritePet, at},
                                             {"BM_RemovePet", BM_RemovePet, at},
                                             {"BM_RemovePetOneByOne", BM_RemovePetOneByOne, loop}});
        const std::string arg = "/" + std::to_string(n);
        ratios.push_back({"BM_RemovePet" + arg, "BM_WriteRawFile" + arg, 1.5});
    }
    bench::registerInTurns(contenders);
    bench::RatioReporter reporter(std::move(ratios));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
