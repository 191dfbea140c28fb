// The list of installed engines, built once per initialization and
// released at exit.
#pragma once

// Builds the installed engine list from the settings store or the engine
// list files; returns the number of engines listed.
int BuildEngineList();

// Frees every record of the list.
void ReleaseEngineList();

// Unloads the engines that were loaded on demand rather than by the host.
void UnloadAutoLoadEngine();

// New engine slots start from 0 again.
void NXEngine_ResetSlotCounter();
