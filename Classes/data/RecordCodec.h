// The JSON form of one record: an array holding one object, written compact
// with the members in byte order of their names and a trailing newline (the
// form jsoncpp's compact writer gives, so the files we write match the ones
// the resource generator ships). Reading accepts any member order, white
// space and comments.
#pragma once

#include "data/Records.h"

#include <string>
#include <string_view>

class RecordCodec {
public:
    // What a record read from a file may hold. A number outside is brought
    // into range with a log line: pets' grades 0-4, levels 0-3, evolution
    // points 0-9 and skills 0-6 (an unknown skill reads as none); pictures
    // and attributes 0..kValueMax; item amounts within kAmountMax either way.
    static constexpr int kValueMax = 10'000'000;
    static constexpr int kAmountMax = 999'999'999;

    // False, leaving the record untouched, for empty or invalid JSON. Every
    // element of the array is copied in turn, so the last one wins; a member
    // that is missing (or of the wrong kind) reads as 0, 0.0 or "", and the
    // numbers are held to the ranges above.
    static bool decode(std::string_view json, PetRecord& pet);
    static bool decode(std::string_view json, EnemyRecord& enemy);
    static bool decode(std::string_view json, ItemRecord& item);

    // Pets and enemies are written with the pet members only ("speed" stays
    // in the enemy catalogue).
    static std::string encode(const PetRecord& pet);
    static std::string encode(const ItemRecord& item);
};
