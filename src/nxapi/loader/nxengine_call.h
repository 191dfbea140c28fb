// Engine entry points reached by name.
#pragma once

// Calls any engine entry point by name ("NX_" + stem) on a slot.
int NXEngine_CallEngine(int slot, const char* name, int* result, char* textOut, void** ptrOut, int argCount, ...);
