// Every exported entry point, declared with its type from nxplay/nxplay.h: a
// definition with another argument list then fails to compile, and a missing
// one fails the link (-z defs).
#pragma once

#include <type_traits>

#include "lrt_attributes.h"
#include "nxplay/nxplay.h"

#define NXPLAY_EXPORT LRT_EXPORT
#define NXPLAY_DECLARE(type, name) NXPLAY_EXPORT std::remove_pointer_t<type> name

NXPLAY_DECLARE(NXPLAY_OPEN_FUNC, NXPlay_Open);
NXPLAY_DECLARE(NXPLAY_PLAY_FUNC, NXPlay_Play);
NXPLAY_DECLARE(NXPLAY_STOP_FUNC, NXPlay_Stop);
NXPLAY_DECLARE(NXPLAY_PAUSE_FUNC, NXPlay_Pause);
NXPLAY_DECLARE(NXPLAY_RESTART_FUNC, NXPlay_Restart);
NXPLAY_DECLARE(NXPLAY_CLOSE_FUNC, NXPlay_Close);
NXPLAY_DECLARE(NXPLAY_GETVERSION_FUNC, NXPlay_GetVersion);
NXPLAY_DECLARE(NXPLAY_INITLOGGER_FUNC, NXPlay_InitLogger);
NXPLAY_DECLARE(NXPLAY_SETEXTERNALMEMORYFUNC_FUNC, NXPlay_SetExternalMemoryFunc);
