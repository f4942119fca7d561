// SPDX-License-Identifier: MIT
// The show's audio library over SDL2_mixer. Loaded music lives in a small table of
// slots whose index + 1 is the handle; files reach the mixer through a bounded view.
#include "platform/audio.h"

#include "platform/inputfile.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

static const int slotCount = 4;
static Mix_Music* slots[slotCount];
static int lastError = audioOk;
static std::string lastErrorText;
static bool sdlStarted = false;
static bool deviceOpen = false;

static bool fail(int code, const char* text) {
    lastError = code;
    lastErrorText = text;
    return false;
}

static void succeed() {
    lastError = audioOk;
    lastErrorText.clear();
}

bool audioVersionCompatible(int builtMajor, int builtMinor, int linkedMajor, int linkedMinor) {
    return builtMajor == linkedMajor && builtMinor == linkedMinor;
}

bool audioVersionOk() {
    SDL_version built;
    SDL_MIXER_VERSION(&built);
    const SDL_version* linked = Mix_Linked_Version();
    return audioVersionCompatible(built.major, built.minor, linked->major, linked->minor);
}

// The ALSA library writes every error of its own to standard error unless its handler is
// replaced. It is reached through dlopen (the copy SDL2 links or loads), so the program
// needs no ALSA headers and does nothing where there is no ALSA; the library stays loaded
// so that a copy SDL2 loads later is the same one.
#ifndef __EMSCRIPTEN__
typedef void (*AlsaErrorHandler)(const char* file, int line, const char* function, int error,
                                 const char* format, ...);

static void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// `handler` for ALSA's errors from now on; nullptr restores the library's own.
static void setAlsaErrorHandler(AlsaErrorHandler handler) {
    static void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    typedef int (*SetHandler)(AlsaErrorHandler);
    SetHandler set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set) set(handler);
}
#else
typedef void* AlsaErrorHandler;
static const AlsaErrorHandler ignoreAlsaError = nullptr;
static void setAlsaErrorHandler(AlsaErrorHandler) {}
#endif

static bool openDevice(int frequency) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(audioErrorDriver, SDL_GetError());
    sdlStarted = true;
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_FLAC | MIX_INIT_OPUS | MIX_INIT_MOD);
    if (Mix_OpenAudio(frequency, AUDIO_S16SYS, 2, audioBufferFrames) != 0)
        return fail(audioErrorDriver, SDL_GetError());
    deviceOpen = true;
    succeed();
    return true;
}

bool audioInit(int frequency) {
    setAlsaErrorHandler(ignoreAlsaError);
    bool opened = openDevice(frequency);
    setAlsaErrorHandler(nullptr);
    return opened;
}

// The first free slot, or -1.
static int freeSlot() {
    for (int slot = 0; slot < slotCount; slot++)
        if (!slots[slot]) return slot;
    return -1;
}

// A read-only view of the first `limit` bytes of an open file, for the mixer.
struct FileWindow {
    FILE* file;
    int64_t limit;
};

static FileWindow* windowOf(SDL_RWops* rw) {
    return static_cast<FileWindow*>(rw->hidden.unknown.data1);
}

static Sint64 windowSize(SDL_RWops* rw) {
    return windowOf(rw)->limit;
}

static Sint64 windowSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    FileWindow* window = windowOf(rw);
    Sint64 base = whence == RW_SEEK_SET   ? 0
                  : whence == RW_SEEK_END ? window->limit
                                          : Sint64(ftello(window->file));
    Sint64 at = base + offset;
    if (at < 0) return SDL_SetError("seek before the start");
    if (at > window->limit) at = window->limit;
    if (fseeko(window->file, off_t(at), SEEK_SET) != 0) return SDL_SetError("seek failed");
    return at;
}

static size_t windowRead(SDL_RWops* rw, void* into, size_t size, size_t count) {
    FileWindow* window = windowOf(rw);
    if (size == 0) return 0;
    Sint64 left = window->limit - Sint64(ftello(window->file));
    if (left <= 0) return 0;
    if (Sint64(count) > left / Sint64(size)) count = size_t(left / Sint64(size));
    return fread(into, size, count, window->file);
}

static size_t windowWrite(SDL_RWops*, const void*, size_t, size_t) {
    return 0;
}

static int windowClose(SDL_RWops* rw) {
    FileWindow* window = windowOf(rw);
    fclose(window->file);
    delete window;
    SDL_FreeRW(rw);
    return 0;
}

// Opens `fileName` for the mixer, seen only up to `limit` bytes, when it is a regular
// file; *size is its whole size. On failure sets the code: audioErrorFileOpen for a
// missing file or one that cannot be opened, audioErrorNotFile for anything else.
static SDL_RWops* openMusicFile(const char* fileName, int64_t limit, int64_t* size) {
    InputFile input = openInputFile(fileName);
    if (input.status == inputFileNotRegular) {
        fail(audioErrorNotFile, "not a regular file");
        return nullptr;
    }
    if (input.status != inputFileOpen) {
        fail(audioErrorFileOpen, strerror(input.status == inputFileMissing ? ENOENT : input.error));
        return nullptr;
    }
    FILE* file = fdopen(input.fd, "rb");
    SDL_RWops* rw = file ? SDL_AllocRW() : nullptr;
    if (!rw) {
        if (file)
            fclose(file);
        else
            close(input.fd);
        fail(audioErrorMemory, strerror(ENOMEM));
        return nullptr;
    }
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->size = windowSize;
    rw->seek = windowSeek;
    rw->read = windowRead;
    rw->write = windowWrite;
    rw->close = windowClose;
    rw->hidden.unknown.data1 = new FileWindow{file, input.size < limit ? input.size : limit};
    *size = input.size;
    return rw;
}

// The stream formats SDL_mixer decodes from a file and recognises by their content.
static bool isStreamType(Mix_MusicType type) {
    return type == MUS_MP3 || type == MUS_OGG || type == MUS_FLAC || type == MUS_WAV ||
           type == MUS_OPUS;
}

static const char* const noMusic =
    "not music of a format the mixer decodes (MP3, OGG, Opus, FLAC, WAV, tracker modules)";
static const char* const noSlot = "too many pieces of music loaded";
static const char* const notInit = "the sound device is not open";

// Puts loaded music into a free slot; its handle, or 0 with the code set.
static AudioHandle keep(Mix_Music* music) {
    if (!music) return fail(audioErrorFormat, noMusic);
    int slot = freeSlot();
    if (slot < 0) {
        Mix_FreeMusic(music);
        return fail(audioErrorMemory, noSlot);
    }
    slots[slot] = music;
    succeed();
    return AudioHandle(slot + 1);
}

AudioHandle audioStreamCreateFile(const char* fileName) {
    if (!deviceOpen) return fail(audioErrorNotInit, notInit);
    if (freeSlot() < 0) return fail(audioErrorMemory, noSlot);
    // SDL_mixer takes content it does not recognise for a module, whose decoder reads
    // the file whole; so the type is found on at most the module size limit, and a
    // larger file is opened again, whole, once it is known to be a stream.
    int64_t size = 0;
    SDL_RWops* head = openMusicFile(fileName, audioModuleSizeLimit, &size);
    if (!head) return 0;
    Mix_Music* music = Mix_LoadMUSType_RW(head, MUS_NONE, 1);
    Mix_MusicType type = music ? Mix_GetMusicType(music) : MUS_NONE;
    if (music && (!isStreamType(type) || size > audioModuleSizeLimit)) {
        Mix_FreeMusic(music);
        music = nullptr;
        if (isStreamType(type)) {
            SDL_RWops* whole = openMusicFile(fileName, size, &size);
            if (!whole) return 0;
            music = Mix_LoadMUSType_RW(whole, type, 1);
        }
    }
    return keep(music);
}

AudioHandle audioMusicLoad(const char* fileName) {
    if (!deviceOpen) return fail(audioErrorNotInit, notInit);
    if (freeSlot() < 0) return fail(audioErrorMemory, noSlot);
    int64_t size = 0;
    SDL_RWops* file = openMusicFile(fileName, audioModuleSizeLimit, &size);
    if (!file) return 0;
    // A module decoder reads the whole file; no tracker module comes near the limit.
    if (size > audioModuleSizeLimit) {
        SDL_RWclose(file);
        return fail(audioErrorFormat, noMusic);
    }
    return keep(Mix_LoadMUSType_RW(file, MUS_MOD, 1));
}

bool audioStart() {
    if (!deviceOpen) return fail(audioErrorNotInit, notInit);
    Mix_ResumeMusic();
    return true;
}

bool audioPlay(AudioHandle music) {
    if (music == 0 || music > AudioHandle(slotCount) || !slots[music - 1])
        return fail(audioErrorUnknown, "no such music");
    if (Mix_PlayMusic(slots[music - 1], 1) != 0) return fail(audioErrorUnknown, Mix_GetError());
    return true;
}

void audioSetVolume(int volume) {
    if (volume < 0) volume = 0;
    if (volume > 100) volume = 100;
    Mix_VolumeMusic(volume * MIX_MAX_VOLUME / 100);
}

int audioErrorCode() {
    return lastError;
}

const char* audioErrorText() {
    return lastErrorText.c_str();
}

void audioFree() {
    if (deviceOpen) {
        Mix_HaltMusic();
        for (Mix_Music*& music : slots) {
            if (music) Mix_FreeMusic(music);
            music = nullptr;
        }
        Mix_CloseAudio();
        deviceOpen = false;
    }
    if (sdlStarted) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlStarted = false;
    }
}
