// Audio files named by SSML are copied to a temporary file that is handed
// over with the segment for this one use: the SDK deletes the copy once it
// is done, and the caller's file is never touched.
#pragma once

#include <string>

namespace nxssml {

// Copies `source` into a new file of the temporary folder (TMPDIR, else
// the system's), keeping its extension. The copy's path, or empty when the
// file cannot be read or the copy written.
std::string CopyToTemporary(const std::string& source);

}  // namespace nxssml
