// The record JSON reader. A pet or item that decodes must encode to a text that
// decodes to the same record.
#include "FuzzSupport.h"
#include "data/RecordCodec.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string json = fuzz::text(data, size);
    PetRecord pet;
    if (RecordCodec::decode(json, pet)) {
        PetRecord back;
        if (!RecordCodec::decode(RecordCodec::encode(pet), back) ||
            RecordCodec::encode(back) != RecordCodec::encode(pet))
            std::abort();
    }
    ItemRecord item;
    if (RecordCodec::decode(json, item)) {
        ItemRecord back;
        if (!RecordCodec::decode(RecordCodec::encode(item), back) ||
            RecordCodec::encode(back) != RecordCodec::encode(item))
            std::abort();
    }
    EnemyRecord enemy;
    RecordCodec::decode(json, enemy);
    return 0;
}
