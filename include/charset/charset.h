/* The ISCII code-page libraries: charset57003 (Bengali), charset57004
 * (Tamil), charset57005 (Telugu) and charset57008 (Kannada). Each exports
 * the nine functions below, named "cp" + its code page + "_" + the stem
 * (cp57003_utf8tomcs, cp57004_utf8tomcs, ...); the typedefs give their
 * shapes, CHARSET_EXPORT_NAME builds the names.
 *
 * Lengths are counts of input units: bytes for ISCII and UTF-8, 16-bit units
 * for UTF-16. The first argument of every converter is ignored. A null
 * input or a length of 0 or less returns 0 and writes nothing; so does a
 * length whose room (below) would not fit in an int.
 *
 * The writers take no output size. The caller gives at least the room of
 * the CHARSET_*_ROOM macro for the call, in output units, terminator
 * included; an offset array needs as many ints as the output room. With a
 * null output a call writes nothing and returns exactly the room it needs
 * for that input (the length it would return + 1).
 *
 * Malformed input never fails a conversion, never makes a writer read past
 * the given length and never stops its progress:
 * - UTF-8: a byte that cannot start a character, a lead byte whose
 *   continuation bytes are missing or wrong, an overlong form, an encoded
 *   surrogate (U+D800-U+DFFF) or a value past U+10FFFF yields nothing; one
 *   byte is consumed and reading goes on with the next. A well-formed
 *   sequence cut short by the end of the input ends the conversion there.
 * - UTF-16: a lone surrogate (a low one, or a high one not followed by a
 *   low one, also at the end) yields nothing; one unit is consumed. A pair
 *   is one character above U+FFFF, looked up by its low 16 bits.
 * - ISCII: a byte the code page does not map yields nothing.
 * - Characters without an entry yield nothing; those whose entry is the
 *   space yield one 0x20; U+FEFF, U+200C, U+200D and U+0301 yield nothing.
 *
 * The libraries keep no state between calls: any number of threads may
 * convert at once. */
#ifndef CHARSET_CHARSET_H
#define CHARSET_CHARSET_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The room a writer needs, in output units, terminator included. One table
 * entry is at most 4 bytes and a Hangul syllable is three entries, so one
 * UTF-16 unit becomes at most 12 bytes and one UTF-8 byte at most 4 (a
 * three-byte syllable). One ISCII byte becomes one entry, at most 3 bytes of
 * UTF-8, or one UTF-16 unit. */
#define CHARSET_MCS_ROOM_FROM_UTF8(bytes) (4 * (bytes) + 1)
#define CHARSET_MCS_ROOM_FROM_UCS(units) (12 * (units) + 1)
#define CHARSET_MCS_ROOM_FROM_MCS(bytes) (4 * (bytes) + 1) /* ISCII or UTF-8 target */
#define CHARSET_UCS_ROOM_FROM_MCS(bytes) ((bytes) + 1)

/* The target of the mcstomcs exports that asks for UTF-8. */
#define CHARSET_TARGET_UTF8 (-1)

/* The key and version outputs hold this many bytes. */
#define CHARSET_TEXT_SIZE 100

/* Negative results besides the conversions' 0. */
#define CHARSET_ERR_ARGUMENT (-1) /* a null key or output where one is needed */

/* ignored, three-letter key, output (CHARSET_TEXT_SIZE bytes). The output
 * is cleared; on a match the locale string ("bn;IN;bn;bn-IN", ...) is
 * written and its length returned, otherwise the result is the 1-based
 * position of the first character that differs from the library's key. */
typedef int (*CHARSET_GETISOSTR_FUNC)(int ignored, const char* key, char* out);
/* output (CHARSET_TEXT_SIZE bytes): "<version>, <build date>"; its length. */
typedef int (*CHARSET_GETVERSION_FUNC)(char* out);

/* ISCII -> UTF-16 units written, zero-terminated. In charset57003 a byte
 * followed by the nukta byte 0xE9 may form one letter (U+09DC for
 * 0xBF 0xE9, ...). */
typedef int (*CHARSET_MCSTOUCS_FUNC)(int ignored, const char* mcs, int length, uint16_t* out);
/* ISCII -> CHARSET_TARGET_UTF8 or the library's own code page; any other
 * target returns 0. Bytes written, zero-terminated. */
typedef int (*CHARSET_MCSTOMCS_FUNC)(int ignored, int target, const char* mcs, int length, char* out);
typedef int (*CHARSET_MCSTOMCS4SYNC_FUNC)(int ignored, int target, const char* mcs, int length, char* out,
                                          int* offsets);
/* UTF-16 -> ISCII bytes written, zero-terminated. */
typedef int (*CHARSET_UCSTOMCS_FUNC)(int ignored, const uint16_t* ucs, int length, char* out);
typedef int (*CHARSET_UCSTOMCS4SYNC_FUNC)(int ignored, const uint16_t* ucs, int length, char* out,
                                          int* offsets);
/* UTF-8 -> ISCII bytes written, zero-terminated. */
typedef int (*CHARSET_UTF8TOMCS_FUNC)(int ignored, const char* utf8, int length, char* out);
typedef int (*CHARSET_UTF8TOMCS4SYNC_FUNC)(int ignored, const char* utf8, int length, char* out, int* offsets);

/* Offset arrays (the 4sync exports, optional): offsets[k] is the input
 * position output byte k came from, and offsets[n] (n the result) is the
 * input length. Positions are unit indices for UTF-16 input and byte
 * offsets otherwise. Each output byte of a character gets the position
 * where the character starts, except for UTF-8 input, where a character's
 * second and further output bytes get the offset of its last input byte.
 * Two characters that combine into one output ("kya" from U+304D U+3083)
 * count as one character starting at the first. */

/* The export names of one library: CHARSET_EXPORT_NAME(57003, utf8tomcs)
 * is cp57003_utf8tomcs. */
#define CHARSET_EXPORT_NAME(page, stem) CHARSET_EXPORT_NAME_(page, stem)
#define CHARSET_EXPORT_NAME_(page, stem) cp##page##_##stem

#ifdef __cplusplus
}
#endif

#endif /* CHARSET_CHARSET_H */
