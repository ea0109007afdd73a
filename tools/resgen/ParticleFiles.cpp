/*
 * Parses a line-based table of particle settings into named dictionaries. A line that starts with
 * '[' opens a new entry, and the setting lines after it fill the entry opened last, so line order
 * matters. The key decides the type of its value: a flag, a word, a whole number, a real number or
 * an array of numbers. The first bad line ends the parse with false and a message that
 * TableReader::where builds; entries read before it stay in out, which is appended to and not
 * cleared.
 */
#include "ParticleFiles.h"
#include "TableReader.h"

#include <fstream>
#include <set>
#include <sstream>

namespace resgen {

bool loadParticles(const std::string& path, std::vector<ParticleFile>& out, std::string& error) {
    // The keys the engine reads; anything else in the table is a typo.
    static const std::set<std::string> known{"texture",
                                             "capacity",
                                             "emitDuration",
                                             "rate",
                                             "life",
                                             "lifeVar",
                                             "direction",
                                             "directionVar",
                                             "speed",
                                             "speedVar",
                                             "gravity",
                                             "radialAccel",
                                             "radialAccelVar",
                                             "tangentialAccel",
                                             "tangentialAccelVar",
                                             "spread",
                                             "sizeStart",
                                             "sizeStartVar",
                                             "sizeEnd",
                                             "sizeEndVar",
                                             "spinStart",
                                             "spinStartVar",
                                             "spinEnd",
                                             "spinEndVar",
                                             "colorStart",
                                             "colorStartVar",
                                             "colorEnd",
                                             "colorEndVar",
                                             "additive"};
    static const std::set<std::string> pairs{"gravity", "spread"};
    static const std::set<std::string> colours{"colorStart", "colorStartVar", "colorEnd", "colorEndVar"};
    TableReader table(path);
    if (!table.open(error)) return false;
    auto fail = [&](const std::string& why) {
        error = table.where(why);
        return false;
    };
    for (std::string line; table.next(line);) {
        if (line[0] == '[') {
            // For "[smoke]" the bracket is found at 6, so 5 characters from position 1 give
            // "smoke". Text after the bracket is dropped.
            out.push_back({line.substr(1, line.find(']') - 1), {}});
            continue;
        }
        if (out.empty()) return fail("setting outside a particle file");
        std::istringstream ss(line);
        std::string key;
        ss >> key;
        if (!known.count(key)) return fail("unknown key " + key);
        std::vector<std::string> words;
        for (std::string w; ss >> w;) words.push_back(w);
        if (words.empty()) return fail("no value for " + key);
        // A key repeated within one entry overwrites its earlier value.
        auto& dict = out.back().second;
        if (key == "additive") {
            if (words[0] != "true" && words[0] != "false") return fail("additive takes true or false");
            dict[key] = glen::PlistValue(words[0] == "true");
        } else if (key == "texture") {
            dict[key] = glen::PlistValue(words[0]);
        } else {
            std::vector<double> v;
            try {
                for (auto& w : words) v.push_back(std::stod(w));
            } catch (...) {
                // std::stod throws for text that is no number and also for a number outside the
                // range of double; both end here.
                return fail("not a number in " + key);
            }
            // A colour needs four numbers, gravity and spread need two and the other numeric keys
            // one, so "gravity 0 -50" passes and "gravity 0" is refused.
            size_t want = pairs.count(key) ? 2 : colours.count(key) ? 4 : 1;
            if (v.size() != want) return fail(key + " takes " + std::to_string(want) + " numbers");
            // The cast cuts off a fraction: 250.9 becomes 250.
            if (key == "capacity")
                dict[key] = glen::PlistValue(int(v[0]));
            else if (want == 1)
                dict[key] = glen::PlistValue(v[0]);
            else {
                glen::PlistValue::Array arr;
                for (double d : v) arr.push_back(glen::PlistValue(d));
                dict[key] = glen::PlistValue(std::move(arr));
            }
        }
    }
    return true;
}

} // namespace resgen
