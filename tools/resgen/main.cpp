// resgen: writes the game's whole resource directory (pictures, sprite sheets,
// particle descriptions, sounds, fonts, the texture load list and the initial
// record files) from the tables in tools/data. Same tables, same bytes.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "AudioEncoders.h"
#include "BoardPreview.h"
#include "Draw.h"
#include "Outputs.h"
#include "ParticleFiles.h"
#include "PicturePainter.h"
#include "PictureTable.h"
#include "RecordFiles.h"
#include "SheetBuilder.h"
#include "SoundSynth.h"
#include "TableReader.h"
#include "Text.h"

namespace fs = std::filesystem;
using namespace resgen;

namespace {
// One unit of work for the thread pool. A single call of run produces all the names in outputs; it
// returns false on failure and may leave a message in its argument. Jobs run at the same time in
// no fixed order, so one must not depend on another's result.
struct Job {
    std::vector<std::string> outputs;
    double cost; // rough work estimate: expensive jobs start first
    std::function<bool(std::string&)> run;
};

// Zero jobs means one thread per hardware thread, an empty only list selects everything, and a
// non-empty preview replaces the normal generation.
struct Options {
    std::string out, data, font;
    unsigned jobs = 0;
    std::vector<std::string> only;
    std::string preview; // compose a battle screen from an existing resource directory
};

void usage() {
    std::fprintf(stderr, "usage: resgen --out DIR --data DIR --font FILE.ttf [--jobs N] [--only SUBSTR[,SUBSTR...]]\n"
                         "       resgen --out DIR --preview FILE.png\n"
                         "  --preview  compose a battle screen from the resources already in DIR\n"
                         "  --only   write just the files whose names contain one of the substrings\n");
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Advances i past the value so the loop does not take it for an option. When nothing
        // follows, the result is an empty string.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--out")
            o.out = value();
        else if (a == "--data")
            o.data = value();
        else if (a == "--font")
            o.font = value();
        else if (a == "--preview")
            o.preview = value();
        else if (a == "--jobs") {
            std::string v = value();
            // stoul throws on a missing or non-numeric value and on one too large for unsigned
            // long; each becomes a usage error.
            try {
                o.jobs = unsigned(std::stoul(v));
            } catch (...) {
                return false;
            }
        } else if (a == "--only") {
            std::string v = value();
            // Empty parts are dropped because an empty substring is found in every name: "a,,b"
            // would otherwise select all files.
            for (auto& part : splitFields(v, ','))
                if (!part.empty()) o.only.push_back(part);
        } else
            return false;
    }
    // A preview needs only the existing resource directory, so the data and font options are
    // required just for generation.
    if (!o.preview.empty()) return !o.out.empty();
    return !o.out.empty() && !o.data.empty() && !o.font.empty();
}

// One matching name selects the whole job, so its other outputs are written too. For instance,
// "itemdata" also rewrites the pet and enemy records.
bool wanted(const Options& o, const std::vector<std::string>& outputs) {
    if (o.only.empty()) return true;
    for (auto& name : outputs)
        for (auto& s : o.only)
            if (name.find(s) != std::string::npos) return true;
    return false;
}

// The result includes the dot, as the encoder choice expects: "a.b.wav" gives ".wav", and a name
// without a dot gives an empty string.
std::string extension(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : name.substr(dot);
}
} // namespace

// Loads all tables first, turns them into a list of jobs, filters and sorts that list, then lets a
// pool of threads work through it. Table errors end the run before any job starts, while a failing
// job is recorded and the others carry on. Returns 2 for bad arguments, 1 for any other failure
// and 0 on success.
int main(int argc, char** argv) {
    Options opt;
    if (!parse(argc, argv, opt)) {
        usage();
        return 2;
    }
    auto started = std::chrono::steady_clock::now();
    std::string error;
    if (!opt.preview.empty()) {
        if (!writeBoardPreview(opt.out, opt.preview, error)) {
            std::fprintf(stderr, "resgen: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    std::vector<PictureSpec> pictures;
    std::vector<SheetSpec> sheets;
    std::vector<ParticleFile> particles;
    std::vector<std::pair<std::string, MusicTrack>> music;
    // The chain stops at the first loader that fails, so the message printed belongs to that
    // table.
    if (!loadPictureTable(opt.data + "/pictures.tsv", pictures, error) ||
        !loadSheetTable(opt.data + "/sheets.tsv", sheets, error) ||
        !loadParticles(opt.data + "/particles.txt", particles, error) ||
        !loadMusic(opt.data + "/music.txt", music, error)) {
        std::fprintf(stderr, "resgen: %s\n", error.c_str());
        return 1;
    }
    struct SoundRow {
        std::string name, recipe;
        int param;
    };
    std::vector<SoundRow> sounds;
    {
        std::vector<std::vector<std::string>> rows;
        if (!readTabRows(opt.data + "/sounds.tsv", 3, rows, error)) {
            std::fprintf(stderr, "resgen: %s\n", error.c_str());
            return 1;
        }
        for (auto& f : rows) sounds.push_back({f[0], f[1], std::atoi(f[2].c_str())});
        if (sounds.empty()) {
            std::fprintf(stderr, "resgen: no sounds in %s/sounds.tsv\n", opt.data.c_str());
            return 1;
        }
    }
    // Passing 0 starts SDL without any subsystem. If SDL_Init fails, Text::init is not reached and
    // error is still empty, which is how the message below picks SDL_GetError.
    if (SDL_Init(0) != 0 || !Text::init(opt.font, error)) {
        std::fprintf(stderr, "resgen: %s\n", error.empty() ? SDL_GetError() : error.c_str());
        return 1;
    }

    // The jobs hold this by reference from several threads, so it must outlive the joins below.
    Outputs out(opt.out);
    std::vector<Job> jobs;
    // Two jobs for the same picture could write one file at the same time, so a repeated name is
    // refused here.
    std::set<std::string> names;
    for (const PictureSpec& p : pictures) {
        if (!names.insert(p.name).second) {
            std::fprintf(stderr, "resgen: picture %s is listed twice\n", p.name.c_str());
            return 1;
        }
        // The spec is captured by copy, so the job does not rely on the loop variable. Cost is the
        // pixel count.
        jobs.push_back({{p.name}, double(p.width) * p.height, [p, &out](std::string& err) {
                            Canvas c(p.width, p.height);
                            if (!paintPicture(p, c)) {
                                err = p.name + ": no painter for style " + p.style;
                                return false;
                            }
                            if (c.width() != p.width || c.height() != p.height) {
                                err = p.name + ": painted at the wrong size";
                                return false;
                            }
                            return out.writePng(p.name, c, err);
                        }});
    }
    for (const SheetSpec& s : sheets) {
        double cost = 0;
        // Both ends of a run count: frames 1 to 4 at 100 x 90 add 4 * 9000 = 36000.
        for (auto& r : s.runs) cost += double(r.width) * r.height * (r.last - r.first + 1);
        jobs.push_back({{s.plist, s.texture}, cost, [s, &out](std::string& err) { return buildSheet(s, out, err); }});
    }
    for (const ParticleFile& p : particles)
        jobs.push_back({{p.first}, 1, [p, &out](std::string& err) { return out.writePlist(p.first, p.second, err); }});
    for (size_t i = 0; i < sounds.size(); ++i) {
        SoundRow s = sounds[i];
        // Points into music, which must not grow or be destroyed until the workers have joined.
        // The search does not stop at a match, so the last track of that name wins.
        const MusicTrack* track = nullptr;
        for (auto& [name, t] : music)
            if (name == s.name) track = &t;
        if (s.recipe == "music" && !track) {
            std::fprintf(stderr, "resgen: no track for %s in music.txt\n", s.name.c_str());
            return 1;
        }
        // Derived from the row index, not from the order in which threads finish, so each sound
        // has its own value and repeated runs give the same bytes. Inserting a row shifts the
        // value of the rows after it.
        uint32_t serial = 0x4d47000u + uint32_t(i);
        // The fixed costs are on the same scale as pixel counts: a music track ranks with a
        // picture of 3 million pixels, an effect with one of 200,000.
        jobs.push_back({{s.name}, track ? 3e6 : 2e5, [s, track, serial, &out](std::string& err) {
                            Samples pcm = track ? synthesizeMusic(*track) : synthesizeEffect(s.recipe, s.param);
                            if (pcm.empty()) {
                                err = s.name + ": unknown sound recipe " + s.recipe;
                                return false;
                            }
                            std::string ext = extension(s.name);
                            Bytes bytes;
                            if (ext == ".wav")
                                bytes = encodeWav(pcm);
                            else if (ext == ".mp3") {
                                if (!encodeMp3(pcm, bytes, err)) return false;
                            } else if (ext == ".ogg") {
                                if (!encodeOgg(pcm, serial, bytes, err)) return false;
                            } else {
                                err = s.name + ": no encoder for " + ext;
                                return false;
                            }
                            return out.writeBytes(s.name, bytes, err);
                        }});
    }
    // One job for all five files, so the records are built once and each Original file gets the
    // same data as its counterpart. The && chain stops at the first failure and leaves its message
    // in err.
    jobs.push_back({{"petdata.xml", "petdataOriginal.xml", "itemdata.xml", "itemdataOriginal.xml", "enemydata.xml"},
                    1,
                    [&opt, &out](std::string& err) {
                        RecordSet r;
                        return buildRecords(opt.data, r, err) && out.writePlist("petdata.xml", r.pets, err) &&
                               out.writePlist("petdataOriginal.xml", r.pets, err) &&
                               out.writePlist("itemdata.xml", r.items, err) &&
                               out.writePlist("itemdataOriginal.xml", r.items, err) &&
                               out.writePlist("enemydata.xml", r.enemies, err);
                    }});
    jobs.push_back({{"bb1519.ttf"}, 1, [&opt, &out](std::string& err) {
                        std::ifstream in(opt.font, std::ios::binary);
                        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                                   std::istreambuf_iterator<char>());
                        // A file that cannot be opened also reads as no bytes, so this one test
                        // covers both cases.
                        if (bytes.empty()) {
                            err = "cannot read font " + opt.font;
                            return false;
                        }
                        return out.writeBytes("bb1519.ttf", bytes, err);
                    }});
    {
        // The title scene's load list: every picture once, the sheet textures, and the
        // two atlases the scenes request a second time.
        std::string list;
        // Keeps a texture named by both a picture and a sheet, or by several sheets, to one line.
        // The two names appended at the end bypass it, as they are meant to repeat.
        std::set<std::string> listed;
        auto add = [&](const std::string& n) {
            if (listed.insert(n).second) list += n + "\n";
        };
        for (auto& p : pictures) add(p.name);
        for (auto& s : sheets) add(s.texture);
        list += "GameAtlas_EN.png\nStarsAtlas.png\n";
        // The text is captured by copy because list ends with this block, before the job runs. It
        // is built from the full tables, so --only does not shorten it.
        jobs.push_back(
            {{"textures.txt"}, 1, [list, &out](std::string& err) { return out.writeText("textures.txt", list, err); }});
    }

    std::vector<Job> selected;
    for (auto& j : jobs)
        if (wanted(opt, j.outputs)) selected.push_back(j);
    // Starting the largest jobs first avoids one long job running alone at the end while other
    // threads sit idle. Equal costs keep their order in the list.
    std::stable_sort(selected.begin(), selected.end(), [](const Job& a, const Job& b) { return a.cost > b.cost; });

    // hardware_concurrency may return 0 when the count is unknown, hence the minimum of 1.
    unsigned threads = opt.jobs ? opt.jobs : std::max(1u, std::thread::hardware_concurrency());
    std::atomic<size_t> next{0};
    std::mutex errorsLock;
    std::vector<std::string> errors;
    auto worker = [&] {
        // The atomic increment hands each index to exactly one worker. From here on selected is
        // only read, so it needs no lock.
        for (size_t i; (i = next++) < selected.size();) {
            std::string err;
            if (!selected[i].run(err)) {
                std::lock_guard<std::mutex> hold(errorsLock);
                // A job that failed without a message is still recorded, under its first output,
                // because the exit code depends on this list.
                errors.push_back(err.empty() ? selected[i].outputs.front() + ": failed" : err);
            }
        }
    };
    std::vector<std::thread> pool;
    // No more threads than jobs: 16 threads with 3 jobs start 3 workers. With nothing selected,
    // one worker starts and ends at once.
    for (unsigned t = 0; t < std::min<size_t>(threads, std::max<size_t>(1, selected.size())); ++t)
        pool.emplace_back(worker);
    // All workers must be done before the fonts are closed, and SDL_ttf is shut down before SDL
    // itself.
    for (auto& t : pool) t.join();
    Text::shutdown();
    SDL_Quit();

    // Messages arrive in whatever order the threads finish; sorting makes the report the same for
    // the same failures.
    std::sort(errors.begin(), errors.end());
    for (auto& e : errors) std::fprintf(stderr, "resgen: %s\n", e.c_str());
    size_t files = 0;
    for (auto& j : selected) files += j.outputs.size();
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("resgen: %zu files in %s with %u threads, %.2f s%s\n", files, opt.out.c_str(), threads, secs,
                errors.empty() ? "" : " (with errors)");
    return errors.empty() ? 0 : 1;
}
