#pragma once
// Turns synthesised samples into the file format a sound's name asks for.
#include <cstdint>
#include <string>
#include <vector>

#include "SoundSynth.h"

namespace resgen {

using Bytes = std::vector<uint8_t>;

Bytes encodeWav(const Samples& s);
// MPEG-1 Layer III through LAME, without the Xing/LAME header frame so the bytes
// depend on nothing but the samples.
bool encodeMp3(const Samples& s, Bytes& out, std::string& error);
// Ogg Vorbis with a fixed stream serial number so the file is reproducible.
bool encodeOgg(const Samples& s, uint32_t serial, Bytes& out, std::string& error);

} // namespace resgen
