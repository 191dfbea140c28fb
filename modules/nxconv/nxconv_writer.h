// Fills an output text: UTF-16 units, or bytes in UTF-8 (code page 65001) or
// a served code page, with an optional position map (one int per output
// byte: the source offset of the character the byte came from).
//
// The capacity bounds what is written: the output never passes `capacity`
// elements plus one terminator, and a character that would cross it fails
// with NXCONV_ERR_NO_ROOM instead.
#pragma once

#include <cstdint>

#include "nxconv_page.h"
#include "nxconv_reader.h"

struct NxconvWriter {
  unsigned char* bytes;  // byte outputs
  uint16_t* units;       // UTF-16 outputs
  int* map;              // byte outputs, optional
  int capacity;          // elements, terminator excluded
  int length;            // elements written so far
  int codePage;          // byte outputs: 65001 or a page the system converts
  NxconvPageCodec encoder;  // open for the system's pages only
};

// 0, or NXCONV_ERR_CODEPAGE for a page that is not served.
int nxconv_writer_open_bytes(NxconvWriter* writer, int codePage, char* out, int* map, int capacity);
void nxconv_writer_open_units(NxconvWriter* writer, uint16_t* out, int capacity);
void nxconv_writer_close(NxconvWriter* writer);

// Appends the encoded form of a character: 0, NXCONV_ERR_UNREPRESENTABLE or
// NXCONV_ERR_NO_ROOM.
int nxconv_writer_put(NxconvWriter* writer, const NxconvChar* character);

// Appends the character's source bytes unchanged (a text already in the
// output's code page): 0 or NXCONV_ERR_NO_ROOM.
int nxconv_writer_copy(NxconvWriter* writer, const unsigned char* source, const NxconvChar* character);

// Terminates the output and returns its length in elements.
int nxconv_writer_finish(NxconvWriter* writer);

// Leaves an empty, terminated output after a failure, so that no partial
// text is taken for a result.
void nxconv_writer_discard(NxconvWriter* writer);
