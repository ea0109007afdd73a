// The result screens' best-score rule: a battle result that beats the stored
// best replaces it and, while a user is signed in, is sent to the service with
// the short UpdateUserInfo form. Fire and forget: the answer is only logged,
// the best is already stored locally.
#pragma once

class ScoreUpload {
public:
    // Normal mode: "MYSCORE" against the battle's score. True when it was a new best.
    static bool recordNormalScore(int score);
    // Endless mode: "MYKILL" against the run's result. True when it was a new best.
    static bool recordEndlessResult(int result);
};
