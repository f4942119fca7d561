// Writes the nine textures as the GL holds them after their binders' first calls,
// as RGBA PNG files, so they can be looked at: signalred-dump-textures [folder].
#include "platform/headless.h"
#include "textures/images.h"
#include "textures/procedural.h"

#include <GL/gl.h>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

static uint32_t crcTable[256];

static void buildCrcTable() {
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crcTable[n] = c;
    }
}

static void putWord(std::vector<unsigned char>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((unsigned char)(value >> shift));
}

// Appends one chunk: length, type, data, CRC of type and data.
static void putChunk(std::vector<unsigned char>& out, const char* type,
                     const std::vector<unsigned char>& data) {
    putWord(out, uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = start; i < out.size(); i++)
        crc = crcTable[(crc ^ out[i]) & 0xFF] ^ (crc >> 8);
    putWord(out, crc ^ 0xFFFFFFFFu);
}

// An 8-bit RGBA PNG with uncompressed (stored) deflate blocks: large, but needs no
// library. `rgba` holds width x height x 4 bytes, top row first.
static bool writePng(const std::string& path, int width, int height,
                     const std::vector<unsigned char>& rgba) {
    std::vector<unsigned char> raw;
    for (int y = 0; y < height; y++) {
        raw.push_back(0); // filter: none
        raw.insert(raw.end(), rgba.begin() + size_t(y) * width * 4,
                   rgba.begin() + size_t(y + 1) * width * 4);
    }
    std::vector<unsigned char> zlib = {0x78, 0x01};
    for (size_t at = 0; at < raw.size() || at == 0;) {
        size_t count = raw.size() - at < 65535 ? raw.size() - at : 65535;
        zlib.push_back(at + count == raw.size() ? 1 : 0);
        zlib.push_back((unsigned char)(count & 0xFF));
        zlib.push_back((unsigned char)(count >> 8));
        zlib.push_back((unsigned char)(~count & 0xFF));
        zlib.push_back((unsigned char)((~count >> 8) & 0xFF));
        zlib.insert(zlib.end(), raw.begin() + at, raw.begin() + at + count);
        at += count;
        if (count == 0) break;
    }
    uint32_t a = 1, b = 0;
    for (unsigned char byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putWord(zlib, b << 16 | a);

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    putWord(header, uint32_t(width));
    putWord(header, uint32_t(height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, no interlace
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", zlib);
    putChunk(png, "IEND", {});

    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return false;
    bool written = fwrite(png.data(), 1, png.size(), file) == png.size();
    return fclose(file) == 0 && written;
}

// Level 0 of the bound texture as a PNG; false when it cannot be written.
static bool dumpBoundTexture(const std::string& folder, const char* name) {
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<unsigned char> rgba(size_t(width) * height * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::string path = folder + "/" + name + ".png";
    if (!writePng(path, width, height, rgba)) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    printf("%s: %d x %d\n", path.c_str(), width, height);
    return true;
}

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : ".";
    if (!headlessCreate(640, 480)) return 1;
    buildCrcTable();
    // In the show's start-up order, so the generator gives the show's numbers.
    struct Texture {
        const char* name;
        void (*bind)();
    } textures[] = {
        {"sphere-map", bindSphereMap},      {"noise", bindNoiseTexture},
        {"silhouette", bindSilhouetteMask}, {"panel", bindPanelOverlay},
        {"emblem", bindEmblemTexture},      {"logo", bindLogoTexture},
        {"title", bindTitleTexture},        {"photo", bindPhotoTexture},
        {"poster", bindPosterTexture},
    };
    bool ok = true;
    for (const Texture& t : textures) {
        t.bind();
        ok = dumpBoundTexture(folder, t.name) && ok;
    }
    return ok ? 0 : 1;
}
