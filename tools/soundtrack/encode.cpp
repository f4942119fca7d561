// SPDX-License-Identifier: MIT
// MP3 and WAV encoding of the finished piece. LAME reserves the stream's first frame
// for its info tag and fills it in only after the flush, so the tag is copied over the
// start of the collected stream at the end.
#include "tools/soundtrack/encode.h"

#include "platform/readrest.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

// Configures LAME to encode at the piece's own sample rate, so nothing is resampled. It feeds the
// float samples in chunks, flushes, and then writes the info tag over the start of the stream. Any
// negative byte count or unusable tag clears the result, so callers get either a complete stream
// or an empty one.
std::vector<unsigned char> encodeMp3(const Stereo& audio) {
    std::vector<unsigned char> stream;
    lame_global_flags* lame = lame_init();
    if (!lame) return stream;
    lame_set_in_samplerate(lame, sampleRate);
    lame_set_out_samplerate(lame, sampleRate);
    lame_set_num_channels(lame, 2);
    lame_set_mode(lame, JOINT_STEREO);
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, mp3Kbps);
    lame_set_quality(lame, 3);
    // With this flag set, LAME writes the info frame even at a constant bit rate. Automatic ID3
    // tagging is turned off, so the stream holds audio frames only.
    lame_set_bWriteVbrTag(lame, 1);
    lame_set_write_id3tag_automatic(lame, 0);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return stream;
    }
    const long chunk = 8192;
    // The size is 1.25 times the chunk's frames plus 7200 bytes, the worst case LAME allows for
    // one call. The same buffer is reused for the flush and for the tag.
    std::vector<unsigned char> buffer(size_t(chunk + chunk / 4 + 7200));
    long frames = stereoFrames(audio);
    bool ok = true;
    for (long at = 0; at < frames && ok; at += chunk) {
        // The last chunk is shorter: 20000 frames go in as 8192, 8192 and 3616.
        int count = int(std::min(chunk, frames - at));
        int bytes =
            lame_encode_buffer_ieee_float(lame, audio.left.data() + at, audio.right.data() + at,
                                          count, buffer.data(), int(buffer.size()));
        ok = bytes >= 0;
        if (ok) stream.insert(stream.end(), buffer.begin(), buffer.begin() + bytes);
    }
    if (ok) {
        int bytes = lame_encode_flush(lame, buffer.data(), int(buffer.size()));
        ok = bytes >= 0;
        if (ok) stream.insert(stream.end(), buffer.begin(), buffer.begin() + bytes);
    }
    if (ok) {
        // The tag frame only exists after the flush. A tag longer than the stream would be copied
        // past its end, so that case counts as a failure.
        size_t tagSize = lame_get_lametag_frame(lame, buffer.data(), buffer.size());
        ok = tagSize > 0 && tagSize <= stream.size();
        if (ok) std::copy(buffer.begin(), buffer.begin() + long(tagSize), stream.begin());
    }
    lame_close(lame);
    if (!ok) stream.clear();
    return stream;
}

// Writes the value low byte first and keeps only `size` bytes: 0x1234 with size 2 gives 0x34 then
// 0x12.
static void putLittle(std::vector<unsigned char>& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; i++)
        bytes.push_back((unsigned char)(value >> (8 * i)));
}

std::vector<unsigned char> encodeWav(const Stereo& audio) {
    uint32_t frames = uint32_t(stereoFrames(audio));
    // Each frame takes 4 bytes: two channels of 2 bytes each.
    uint32_t dataSize = frames * 4;
    std::vector<unsigned char> bytes;
    bytes.reserve(44 + dataSize);
    for (char c : {'R', 'I', 'F', 'F'})
        bytes.push_back((unsigned char)c);
    // The RIFF size counts everything after this field: 36 header bytes plus the data.
    putLittle(bytes, 36 + dataSize, 4);
    for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '})
        bytes.push_back((unsigned char)c);
    putLittle(bytes, 16, 4);
    putLittle(bytes, 1, 2); // PCM
    // Then come 2 channels, a byte rate of sampleRate x 4, a block align of 4 and 16 bits per
    // sample.
    putLittle(bytes, 2, 2);
    putLittle(bytes, sampleRate, 4);
    putLittle(bytes, sampleRate * 4, 4);
    putLittle(bytes, 4, 2);
    putLittle(bytes, 16, 2);
    for (char c : {'d', 'a', 't', 'a'})
        bytes.push_back((unsigned char)c);
    putLittle(bytes, dataSize, 4);
    for (uint32_t i = 0; i < frames; i++) {
        for (float v : {audio.left[i], audio.right[i]}) {
            // The clamp keeps the scaled value within 16 bits. Scaling by 32767 makes the range
            // symmetric (-1 gives -32767), and 0.5 rounds from 16383.5 up to 16384.
            long sample = std::lround(std::clamp(double(v), -1.0, 1.0) * 32767.0);
            // The cast through int32_t keeps the two's-complement pattern, so -1 is written as
            // 0xFF 0xFF.
            putLittle(bytes, uint32_t(int32_t(sample)), 2);
        }
    }
    return bytes;
}

bool writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write, and an error on close also counts as a failure.
    return std::fclose(file) == 0 && ok;
}

bool readFileBytes(const std::string& path, std::vector<unsigned char>& bytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    bytes.clear();
    // The vector is emptied first, and the file is closed whatever readRest returns.
    bool ok = readRest(file, &bytes);
    std::fclose(file);
    return ok;
}
