// The ranges the profile's numbers live in. The profile is a file on the
// device, and the account download writes what the service holds; either can
// carry a number this game never writes (an edited file, an older build, a
// broken or hostile answer). Such a number is brought into its range where it
// comes in, with a log line: the stored profile at launch, the service's
// values in the download. The screens then compute only with numbers that
// cannot overflow when a reward is added to them.
#pragma once

#include <optional>
#include <string_view>

class ProfileBounds {
public:
    // Diamonds, ZoBeans, experience, scores, boost counters, tickets and
    // battles started: far below the 32-bit limit, so that adding any reward
    // to a value in range stays exact.
    static constexpr int kCountMax = 999'999'999;
    // The newest pet's number (the pet lists build a card for every pet).
    static constexpr int kPetNumberMax = 9'999;

    struct Range {
        int min = 0;
        int max = 0;
        // A value that names something (a skill, a wheel prize) means nothing
        // outside its range and becomes this instead; counts and levels are
        // clamped to the nearer end.
        std::optional<int> refusedAs;
    };
    // The range of an int key of the profile; none for a key without one.
    static std::optional<Range> rangeOf(std::string_view key);
    // `value` for `key`, brought into the key's range (logged when it changes).
    static int bounded(std::string_view key, int value);
    // Rewrites every number of the stored profile that lies outside its range
    // ("PETTYPE" beyond "PETNUM" deploys pet 0; a volume that is not a number
    // becomes full volume). Values in range and keys never written are left
    // as they are. Returns how many values were rewritten.
    static int enforceStored();
};
