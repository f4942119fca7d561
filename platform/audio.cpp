// The show's audio library over SDL2_mixer. Loaded music lives in a small table
// of slots whose index + 1 is the handle.
#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

static const int slotCount = 4;
static Mix_Music* slots[slotCount];
static int lastError = audioOk;
static bool sdlStarted = false;
static bool deviceOpen = false;

static bool fail(int code) {
    lastError = code;
    return false;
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

bool audioInit(int frequency) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(audioErrorDriver);
    sdlStarted = true;
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_MOD);
    if (Mix_OpenAudio(frequency, AUDIO_S16SYS, 2, audioBufferFrames) != 0)
        return fail(audioErrorDriver);
    deviceOpen = true;
    lastError = audioOk;
    return true;
}

static AudioHandle load(const char* fileName, Mix_MusicType type) {
    if (!deviceOpen) return fail(audioErrorNotInit);
    int slot = 0;
    while (slot < slotCount && slots[slot])
        slot++;
    if (slot == slotCount) return fail(audioErrorMemory);
    SDL_RWops* file = SDL_RWFromFile(fileName, "rb");
    if (!file) return fail(audioErrorFileOpen);
    Mix_Music* music = Mix_LoadMUSType_RW(file, type, 1);
    if (!music) return fail(audioErrorFormat);
    slots[slot] = music;
    lastError = audioOk;
    return AudioHandle(slot + 1);
}

AudioHandle audioStreamCreateFile(const char* fileName) {
    return load(fileName, MUS_MP3);
}

AudioHandle audioMusicLoad(const char* fileName) {
    return load(fileName, MUS_MOD);
}

bool audioStart() {
    if (!deviceOpen) return fail(audioErrorNotInit);
    Mix_ResumeMusic();
    return true;
}

bool audioPlay(AudioHandle music) {
    if (music == 0 || music > AudioHandle(slotCount) || !slots[music - 1])
        return fail(audioErrorUnknown);
    if (Mix_PlayMusic(slots[music - 1], 1) != 0) return fail(audioErrorUnknown);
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
