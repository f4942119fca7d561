// SPDX-License-Identifier: MIT
/* Preloaded into the program by the end-to-end tests: an SDL_mixer that reports a
   version the program was not built against. */
#include <SDL_mixer.h>

const SDL_version* Mix_Linked_Version(void) {
    static SDL_version other = {SDL_MIXER_MAJOR_VERSION, SDL_MIXER_MINOR_VERSION + 1, 0};
    return &other;
}
