// Initialization and shutdown of the SDK.
#pragma once

// Initializes on first use: links the modules, creates the locks and builds
// the installed engine list. 0 when already initialized, else the
// missing-module mask.
int NXAPI_CheckInitialize();

// Stores `dir` as the working directory, ending with a separator. Null or
// empty input is ignored; a directory too long for the field is refused.
// Returns false when `dir` was refused.
bool setWorkingDirectory(const char* dir);
