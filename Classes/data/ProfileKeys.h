// Every key of the player profile, the persistent key/value store. Code names
// keys only through these constants so that no key is ever spelled twice; the
// comment gives each key's type and the default its readers use.
#pragma once

namespace profile {

// Currencies, hero and pets
inline constexpr const char* MYDIAMOND = "MYDIAMOND"; // int, 0 (account upload reads it with 5000)
inline constexpr const char* MYZOBEAN = "MYZOBEAN";   // int, 0
inline constexpr const char* HEROLV = "HEROLV";       // int, 0: level index 0..2
inline constexpr const char* MYEXP = "MYEXP";         // int, 0
inline constexpr const char* PETNUM = "PETNUM";       // int, 0: number of the newest pet
inline constexpr const char* PETTYPE = "PETTYPE";     // int, 0: number of the deployed pet
inline constexpr const char* SKILL1 = "SKILL1";       // int, 0: hero skill slots, 0 = empty
inline constexpr const char* SKILL2 = "SKILL2";
inline constexpr const char* SKILL3 = "SKILL3";
inline constexpr const char* DOUBLEEXP = "DOUBLEEXP";   // int, 0
inline constexpr const char* DOUBLECOIN = "DOUBLECOIN"; // int, 0
inline constexpr const char* LOTTERYNUM = "LOTTERYNUM"; // int, 0
inline constexpr const char* MYSCORE = "MYSCORE";       // int, 0
inline constexpr const char* MYKILL = "MYKILL";         // int, 0
inline constexpr const char* STARTNUM = "STARTNUM";     // int, 0
inline constexpr const char* ISCATCH = "ISCATCH";       // bool, false
inline constexpr const char* ISJUES = "ISJUES";         // bool, false: true = male portraits
inline constexpr const char* PET1 = "PET1";             // int, 0: lucky-wheel pet cells
inline constexpr const char* PET2 = "PET2";
inline constexpr const char* PET3 = "PET3";
inline constexpr const char* PET4 = "PET4";
inline constexpr const char* WHEEL_CELL = "第几格"; // int, 0: wheel cell of the last draw
// The wheel's prize from its draw until it is collected, so that closing the
// game in between loses neither the ticket nor the prize: the drawn cell + 1
// (0 = nothing pending), and a pet prize's grade (1-3) and tier (1-3) once the
// card has shown them (0 = not rolled yet).
inline constexpr const char* WHEEL_PENDING = "WHEELPENDING"; // int, 0
inline constexpr const char* WHEEL_GRADE = "WHEELGRADE";     // int, 0
inline constexpr const char* WHEEL_TIER = "WHEELTIER";       // int, 0
// Gift packs claimed here that the service has not yet recorded as claimed:
// a JSON array of [account id, pack kind, pack id] (online/PrizeClaims.h).
inline constexpr const char* PRIZECLAIMS = "PRIZECLAIMS"; // string, ""

// Account and start-up
inline constexpr const char* userID = "userID"; // string, ""
// string, "": the service's session token of the signed-in account; written and
// cleared together with userID, never logged.
inline constexpr const char* userToken = "userToken";
// string, "": the service's device token from the last e-mail sign-in, sent
// with the next one so that strangers' failed guesses never pause this
// device's logins; kept over sign-outs, never logged.
inline constexpr const char* deviceToken = "deviceToken";
inline constexpr const char* userAccount = "userAccount";     // string, ""
inline constexpr const char* markedAccount = "markedAccount"; // bool, false
inline constexpr const char* nickname = "nickname";           // string, ""
inline constexpr const char* weiboUNIID = "weiboUNIID";       // string, ""
inline constexpr const char* wechatUNIID = "wechatUNIID";     // string, ""
inline constexpr const char* first_denglu = "first_denglu";   // bool, false
inline constexpr const char* firstHero = "firstHero";         // bool, false
inline constexpr const char* oldUser = "oldUser";             // bool, false
inline constexpr const char* firstinit = "firstinit";         // bool, false
inline constexpr const char* first = "first";                 // bool, false: record files copied
inline constexpr const char* firstf = "firstf";               // bool, false
// Battle tutorial steps 1-6 and the world-map tutorial (7); bool, false.
inline constexpr const char* Newbie_guide[7] = {"Newbie_guide_1", "Newbie_guide_2", "Newbie_guide_3", "Newbie_guide_4",
                                                "Newbie_guide_5", "Newbie_guide_6", "Newbie_guide_7"};
inline constexpr const char* first_yun1 = "first_yun1"; // bool, false
inline constexpr const char* first_yun2 = "first_yun2"; // bool, false

// Sound and settings
inline constexpr const char* isSound = "isSound";             // bool, true
inline constexpr const char* isSound_e = "isSound_e";         // bool, true
inline constexpr const char* INSTALLBG = "INSTALLBG";         // bool, true
inline constexpr const char* INSTALLEFFECT = "INSTALLEFFECT"; // bool, true
inline constexpr const char* INSTALLVALUE = "INSTALLVALUE";   // float, 1.0

// Board
inline constexpr const char* level = "level"; // int, 1
inline constexpr const char* Score = "Score"; // int, 0
// The area last chosen on the world map, pre-selected after a relaunch (0: none yet).
inline constexpr const char* LASTAREA = "LASTAREA"; // int, 0

} // namespace profile
