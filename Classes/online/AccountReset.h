// What an account leaves on the device, and how the device is made to hold
// none of it: the logout reset, and the start of every account download
// (a download replaces; values the service does not keep start from here).
#pragma once

class AccountReset {
public:
    // The account's profile values and record files as a fresh account has
    // them: hero skills 6, 5, 4; the ten uploaded values 0; pet 0 deployed;
    // the pet and item files copied from their originals. Staged in the open
    // store transaction (or saved in a commit of its own). False when the
    // original files could not be read: a transaction then fails as a whole.
    static bool stageAccountValues();
    // The same for the profile values only, the record files left as they are.
    static bool stageProfileValues();
    // The game data hub as after a reset: no gift pack offered, pet 0 read,
    // the battle state of a new game.
    static void resetHub();
};
