// Parsing and releasing its results.
#include <exception>
#include <filesystem>

#include "nxssml_exports.h"
#include "nxssml_log.h"
#include "nxssml_parser.h"
#include "nxssml_result.h"

namespace {

// The copies of a parse whose results never reach the SDK would be nobody's.
void RemoveCopies(const nxssml::ParseResult& result) {
  for (const nxssml::Segment& segment : result.segments) {
    std::error_code ignored;
    // Errors from the removal are ignored; each temporary copy is removed only as far as it can
    // be.
    if (segment.temporary) std::filesystem::remove(segment.text, ignored);
  }
}

int ParseInto(const nxssml::ParseRequest& request, NXSSML_ERROR_BLOCK* errorBlock, void** segments,
              void** syncData) {
  nxssml::ErrorList errors(errorBlock, request.text);
  nxssml::ParseResult result;
  // A failed parse, or one with nothing to speak, returns 0 and leaves both outputs null.
  if (!nxssml::Parse(request, errors, &result) || result.segments.empty()) return 0;
  NXSSML_SEGMENTS* segment_record = nxssml::NewSegmentsRecord(result);
  NXSSML_SYNC_DATA* sync_record = nxssml::NewSyncRecord(result);
  // When either record cannot be made, both are released and the temporary copies are removed,
  // since the SDK will never get them to free.
  if (segment_record == nullptr || sync_record == nullptr) {
    nxssml::FreeSegmentsRecord(segment_record);
    nxssml::FreeSyncRecord(sync_record);
    RemoveCopies(result);
    errors.Fatal(0, NXSSML_ERR_MEMORY, "out of memory for the parse results");
    return 0;
  }
  *segments = segment_record;
  *syncData = sync_record;
  // On success the result is the number of segments handed over.
  return segment_record->nCount;
}

}  // namespace

int px_ssml_ft_v3(const char* text, NXSSML_ERROR_BLOCK* errorBlock, void* engine, int /*samplingRate*/,
                  const char* type, const char* language, const char* version, void** segments, void** syncData) {
  // The outputs are cleared first, so every early return leaves them null.
  if (segments != nullptr) *segments = nullptr;
  if (syncData != nullptr) *syncData = nullptr;
  if (text == nullptr || segments == nullptr || syncData == nullptr) {
    NXSSML_LOG_E("px_ssml_ft_v3 : missing text or outputs");
    return NXSSML_ERR_ARGUMENT;
  }
  // Exceptions are caught here so that none crosses the exported C entry point.
  try {
    const nxssml::ParseRequest request{text, static_cast<const ENGINE_INFO*>(engine), type, language, version};
    return ParseInto(request, errorBlock, segments, syncData);
  } catch (const std::exception& error) {
    NXSSML_LOG_E("px_ssml_ft_v3 : %s", error.what());
    return NXSSML_ERR_INTERNAL;
  }
}

void px_ssml_ft_v3_free(void* segments) { nxssml::FreeSegmentsRecord(static_cast<NXSSML_SEGMENTS*>(segments)); }

void px_ssml_ft_v3_sync_free(void* syncData) { nxssml::FreeSyncRecord(static_cast<NXSSML_SYNC_DATA*>(syncData)); }
