/*
 * Packs mono float samples into three audio containers held in memory. WAV is written byte by byte
 * through small little-endian helpers, while MP3 and Ogg Vorbis drive LAME and libvorbis through
 * their set-up, encode, drain and clean-up steps. WAV and MP3 share one float to 16-bit
 * conversion; Vorbis takes the floats as they are. The two library encoders report failure through
 * a false result and an error text.
 */
#include "AudioEncoders.h"

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace resgen {

namespace {
// Clamping comes first so loud samples saturate instead of wrapping. The scale is symmetric: -1
// gives -32767, and 0.5 gives 16383.5, which rounds to 16384.
int16_t pcm16(float v) { return int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); }
void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void putTag(Bytes& b, const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
}
} // namespace

Bytes encodeWav(const Samples& s) {
    Bytes b;
    uint32_t dataSize = uint32_t(s.size() * 2);
    putTag(b, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the fmt chunk and 8
    // for the data header make 36.
    put32(b, 36 + dataSize);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, 16);
    put16(b, 1); // PCM
    put16(b, 1); // mono
    put32(b, kSampleRate);
    put32(b, kSampleRate * 2);
    put16(b, 2);
    put16(b, 16);
    putTag(b, "data");
    put32(b, dataSize);
    for (float v : s) put16(b, uint16_t(pcm16(v)));
    return b;
}

bool encodeMp3(const Samples& s, Bytes& out, std::string& error) {
    lame_global_flags* gf = lame_init();
    if (!gf) {
        error = "lame_init failed";
        return false;
    }
    lame_set_num_channels(gf, 1);
    lame_set_mode(gf, MONO);
    lame_set_in_samplerate(gf, kSampleRate);
    lame_set_out_samplerate(gf, kSampleRate);
    lame_set_brate(gf, 96);
    lame_set_quality(gf, 5);
    lame_set_bWriteVbrTag(gf, 0);
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        error = "lame_init_params failed";
        return false;
    }
    std::vector<short> pcm(s.size());
    for (size_t i = 0; i < s.size(); ++i) pcm[i] = pcm16(s[i]);
    // LAME's worst case is 1.25 bytes per sample plus 7200; the further 8192 leaves room for the
    // flush. 1000 samples reserve 16642 bytes.
    out.assign(size_t(1.25 * s.size() + 7200 + 8192), 0);
    int n = lame_encode_buffer(gf, pcm.data(), pcm.data(), int(pcm.size()), out.data(), int(out.size()));
    if (n < 0) {
        lame_close(gf);
        error = "lame_encode_buffer failed (" + std::to_string(n) + ")";
        return false;
    }
    // The flush writes behind the n bytes already produced, so it gets only the space that
    // remains.
    int m = lame_encode_flush(gf, out.data() + n, int(out.size()) - n);
    lame_close(gf);
    if (m < 0) {
        error = "lame_encode_flush failed";
        return false;
    }
    out.resize(size_t(n + m));
    return true;
}

bool encodeOgg(const Samples& s, uint32_t serial, Bytes& out, std::string& error) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, kSampleRate, 0.4f) != 0) {
        vorbis_info_clear(&vi);
        error = "vorbis_encode_init_vbr failed";
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, int(serial));
    ogg_packet header, comm, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
    // Vorbis requires these three headers first and in this order. Flushing them afterwards ends
    // their page, so audio data starts on a fresh one.
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comm);
    ogg_stream_packetin(&os, &code);
    ogg_page og;
    // Pages are appended, so bytes already in out stay in front, unlike in encodeMp3, which
    // replaces them.
    auto writePage = [&] {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    while (ogg_stream_flush(&os, &og)) writePage();
    size_t pos = 0;
    bool eos = false;
    while (!eos) {
        size_t chunk = std::min<size_t>(1024, s.size() - pos);
        // Writing zero samples tells libvorbis the input has ended. 2500 samples go in as 1024,
        // 1024, 452 and then 0; the last page then carries the end flag that stops the outer loop.
        if (chunk == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, int(chunk));
            std::memcpy(buf[0], s.data() + pos, chunk * sizeof(float));
            vorbis_analysis_wrote(&vd, int(chunk));
            pos += chunk;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (!eos && ogg_stream_pageout(&os, &og)) {
                    writePage();
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return true;
}

} // namespace resgen
