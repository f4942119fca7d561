// SPDX-License-Identifier: MIT
// The texture binder: an argument-less routine that binds one 2D texture, creating
// it on its first call and only binding it afterwards.
#pragma once

typedef void (*TextureBinder)();
