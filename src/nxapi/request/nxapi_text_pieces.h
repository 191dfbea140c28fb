// Cutting a long plain text into the pieces an engine channel is given one
// at a time. Engines hold a whole text in memory while they speak it and
// refuse texts beyond their own limit, so a request hands them bounded
// pieces, cut where speech pauses anyway.
#pragma once

// The most bytes of request text one engine channel is given.
#define NXAPI_TEXT_PIECE_BYTES 32768

// The end (exclusive) of the piece of text[0..length) that starts at
// `start`: all the rest when it fits in a piece, else just after the last
// sentence end, else the last space, else the last other break within
// NXAPI_TEXT_PIECE_BYTES. A break is a byte below 0x40 outside markup
// ("<...>"): such a byte is a character of its own in every code page the
// engines read, never part of a multibyte one. -1 when the piece holds no
// break at all.
int nxapi_text_piece_end(const char* text, int length, int start);

// The number of pieces text[0..length) is cut into, or -1 when some piece
// holds no break (a run of NXAPI_TEXT_PIECE_BYTES bytes that cannot be cut);
// then *unbroken_at is where that run starts.
int nxapi_count_text_pieces(const char* text, int length, int* unbroken_at);

// Logs, as the reason a request is refused, that the text has a run from
// byte `at` that cannot be cut.
void nxapi_log_uncut_run(int at);
