/* The plug-in's ten host functions. A host loads libKSN_Lorvane, resolves
 * these names and drives speech through them alone.
 *
 * Results: 0 on success; InitializeDLL -9996 when initialization fails; the
 * speech functions -1 when called before a successful InitializeDLL (or after
 * TerminateDLL), else the negative SDK code of the failed call. */
#ifndef LORVANE_EXPORTS_H
#define LORVANE_EXPORTS_H

#include "nxapi/nxapi_platform.h"

/* Called with a mark's number when speech reaches it, -1 when a request has
 * ended (or a mark's name is not a number), and 0 once from SetCallback. */
typedef void (*IndexCallback)(int index);

#define LORVANE_INIT_FAILED (-9996)
#define LORVANE_NOT_READY (-1)

NXAPI_EXPORT int InitializeDLL(const char* voices_directory);
NXAPI_EXPORT void TerminateDLL(void);
NXAPI_EXPORT int Speak(const char* text);
NXAPI_EXPORT int Stop(void);
NXAPI_EXPORT int Pause(void);
NXAPI_EXPORT int Resume(void);
NXAPI_EXPORT void ChangeVoice(const char* voice_name);
NXAPI_EXPORT int GetAttribute(int flag);
NXAPI_EXPORT int SetAttribute(int flag, int percentage);
NXAPI_EXPORT void SetCallback(IndexCallback callback);

#endif /* LORVANE_EXPORTS_H */
