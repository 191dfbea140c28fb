/* The "tone" engine: a small, deterministic engine module that stands in for
 * the real ones, so that every SDK path can run and tests can compute to the
 * sample what an engine produces. One source builds nx_eng.so, nx_ger.so and
 * the test-only nx_kor.so; the qw wrapper (libqwttswrapper.so) runs the same
 * generator. This header is the contract: the rules below, and the codes and
 * limits tests compare against.
 *
 * Voice database ("data root", the dbPath of LOADTTS)
 * - A directory. A missing one fails the load with TONE_LOAD_ERR_DATA_ROOT
 *   (-1; the SDK reports -131).
 * - It may hold "tone.ini": lines "key=value" (blanks around both ignored;
 *   empty lines and lines starting with '#' or ';' skipped). Keys:
 *     rate=R            sampling rate, one of 8000 11025 16000 22050 44100
 *                       48000 (default 22050)
 *     load_result=n     LOADTTS returns n (-32768..32767) and loads nothing
 *                       unless n is 0
 *     frame_result=n    the frame_at-th frame call of every text delivers
 *     frame_at=k        nothing and returns n (k >= 1, default 1); the text
 *                       stays where it was, the next call goes on
 *     info_result=n     GetTTSInfo returns n (non-zero) for every id but 10
 *     db_info=n         GetDBInfo's answer to id 1 (default 0)
 *     emphasis=0|1      DoesSupportEmphasis's answer (default 0)
 *   An unknown key, a malformed line or a value out of range fails the load
 *   with TONE_LOAD_ERR_INI (-2; the SDK reports -132).
 * - LOADTTS returns 0 on success. A second LOADTTS replaces the voice;
 *   UNLOADTTS drops it and every text in progress (0, or TONE_ERR_NOT_LOADED
 *   when there was none). LOADTTS_EXT and LOADTTS_EMB load like LOADTTS, or,
 *   given an in-memory database (dbImage with dbImageSize > 0), take it as
 *   the tone.ini of a voice named dbImageName (else dbPath). VerifyTTS
 *   answers what LOADTTS would, without loading.
 *
 * Text
 * - Bytes from "<" to the next ">" form a tag and are not spoken (an
 *   unclosed "<" runs to the end of the text). <nxml_pause time="N"/> is N ms
 *   of silence (N decimal, leading zeros allowed, above 600000 counts as
 *   600000; a pause tag of 0 samples adds nothing). Other tags add nothing.
 * - A word is a maximal run of bytes outside tags that are not blanks
 *   (space, tab, CR, LF, FF, VT). Bytes of any value count, so UTF-8 words
 *   are measured in bytes.
 * - A word ending in ".", "!" or "?" ends a sentence. A sentence runs from
 *   its first word's start to its last word's end; the last word of a text
 *   closes the sentence it is in.
 * - Texts longer than TONE_MAX_TEXT_BYTES are refused (TONE_ERR_TOO_LONG).
 *
 * Audio (R = sampling rate; speed, pitch, volume, pause as resolved below)
 * - A word of L bytes is an entry of
 *     L * (R/100) * 100 / speed   samples of tone, then
 *     (R/200) * 100 / speed       samples of silence, then, if it ends a
 *                                 sentence, (R/20) * 100 / speed
 *                                 + pause * R / 1000 samples of silence,
 *                                 then, if it ends in ",",
 *                                 commaPause * R / 1000 samples of silence
 *   (each term computed on its own with integer division).
 * - A pause tag of N ms is an entry of N * R / 1000 samples of silence.
 * - The first/last pauses (SetFirstLastPause, ms) become entries of
 *   first * R / 1000 samples before the first word and last * R / 1000
 *   after the last word, when the text has a word and the value is not 0.
 * - The tone is a square wave: sample n of a word's tone (n from 0) is +A
 *   when (n * 2 * F / R) is even and -A otherwise, with F = 440 * pitch / 100
 *   Hz and A = min(8000 * volume / 100, 32767). Silence is 0. 16-bit mono,
 *   native byte order.
 *
 * Prosody
 * - Ranges (GetTTSInfo 11 to 22): pitch 50..200 (default 100), speed 50..400
 *   (default 100), volume 0..500 (default 100), pause 0..65535 (default 0);
 *   comma pause and first/last pauses 0..65535 ms (default 0).
 * - The setters store per-module values; -1 leaves a value alone, a value
 *   out of range refuses the whole call (TONE_ERR_ARGUMENT) and changes
 *   nothing. In a frame call -1 takes the stored value, another value out of
 *   range refuses the text (TONE_ERR_ARGUMENT).
 * - The frame calls' dictIdx and configIdx name user slots (below);
 *   textType, speaker and reserved do not change audio;
 *   nor do SetTextTypeForHighlight (0 or 1), SetParenthesisCharNumber and
 *   SetEmphasisFactor (0 or more), which check their value and return 0.
 *
 * Frames (TextToBufferEX, its _UserConfig variant, TextToBuffer,
 * TextToPcmBuffer_ProgressBar, GPCToBufferEX_UserConfig)
 * - Frame size: R/10 samples, 2 * (R/10) bytes (4410 at 22050; 2204 at
 *   11025). A null text and null buffer write it to *size and return 0, also
 *   before any load (then R is 22050).
 * - state 0 starts a text (replacing one in progress on that thread), 1
 *   continues it, 2 abandons it: 2 drops the rest and returns 1 with *size 0
 *   (also with nothing in progress, and with a null buffer).
 * - Result 0: a full frame was delivered and more follows. Result 1: the
 *   last frame (possibly short, possibly empty for a text with nothing to
 *   say). A frame also ends early right after the last sample of the
 *   TONE_FRAME_MAX_ENTRIES-th entry it completes, so that the old sync form
 *   can always hold a frame's words.
 * - thread: 0..1023, each with its own text; -1 is one more slot for callers
 *   without a channel. Errors (negative r; the SDK reports r - 180):
 *   TONE_ERR_ARGUMENT bad pointer/state/thread/prosody, TONE_ERR_NOT_LOADED
 *   no voice, TONE_ERR_NO_TEXT state 1 with no text in progress,
 *   TONE_ERR_MEMORY, TONE_ERR_TOO_LONG.
 *
 * Word timing
 * - Every sample belongs to exactly one entry: a word with all the silence
 *   after it, a pause tag, a first/last pause. Offsets are byte offsets into
 *   the text the engine was given, ends exclusive: a word [start, end), a
 *   pause tag from its "<" to just past its ">", a first pause at the first
 *   word's start and a last pause at the last word's end (both empty).
 *   Sentence ranges: a word's sentence; a pause takes the sentence of the
 *   next word (of the last word when none follows).
 * - An entry is reported by the frame that delivers its last sample.
 * - The form a build fills follows its version: 3.12.5.0 and later (ENG, GER
 *   and the qw wrapper) fill syncNew, earlier (the test-only KOR build,
 *   3.12.4.9) fill syncOld; the other pointer is never touched. Either may be
 *   null (no timing wanted).
 * - New form: the frame's entries go into the ring pWords at (running entry
 *   number mod nMaxWordNum); nFirstWord/nLastWord are their ring indices, -1
 *   and -1 when the frame reports none; nWordNum is the running count of
 *   entries of the text. A structure must hold at least
 *   TONE_FRAME_MAX_ENTRIES words. Phonemes: one item per byte of a word (at
 *   most 100, from the first 100 bytes), nPhoneme = the byte, nSampa = the
 *   byte upper-cased (ASCII), nViseme = the byte mod 16; the entry's samples
 *   split evenly, the remainder on the last item. A pause has one item with
 *   codes 0. nSegment and nReserved are 0.
 * - Old form: nWordNum = the frame's entry count and words[] those entries.
 *
 * Information ids (GetTTSInfo): 0 build date TONE_BUILD_DATE, written as 16
 * bytes zero-padded (size must be at least 16); 10 the rate; 11..22 the
 * ranges above (size at least 4). Other ids: TONE_ERR_UNSUPPORTED; a null or
 * short output: TONE_ERR_BUFFER. A non-zero result e is reported by the SDK
 * as -190 - e.
 *
 * Versions: NX_gVersionFirst..Fourth and GetDefVersion give 4.0.0.0 (KOR:
 * 3.12.4.9). GetDBInfo answers id 1 (size 4) with db_info; other ids
 * TONE_ERR_UNSUPPORTED.
 *
 * User dictionaries and configurations: two tables of TONE_USER_SLOTS slots,
 * loaded from a file or from the buffer of an _EXT call with size > 0
 * (trailing NUL bytes of a buffer are ignored).
 * - A dictionary is lines of "word<TAB>respelling"; empty lines and lines
 *   starting with "#" are skipped, a CR before the LF is dropped. The word
 *   is 1 to TONE_USERDICT_MAX_SOURCE bytes, the respelling 1 to
 *   TONE_USERDICT_MAX_TARGET bytes, neither with blanks, "<" or ">"; a
 *   later entry for the same word replaces an earlier one. In a text spoken
 *   with the slot (TextToBufferEX and TextToBufferEX_UserConfig dictIdx), a
 *   word that equals an entry's word (ASCII case folded, trailing ".", ",",
 *   "!" and "?" left out of the match) sounds as long as its respelling
 *   with those trailing bytes: L in the audio rule below is that byte count.
 *   Its offsets, sentence and silence stay those of the word as written.
 * - A configuration is lines of "key = value" (blanks around both ignored,
 *   "#" lines and empty lines skipped). The one key is word_gap_ms=N
 *   (0..10000): in a text spoken with the slot (configIdx of
 *   TextToBufferEX_UserConfig) the silence right after every word is
 *   N * R / 1000 samples in place of (R/200) * 100 / speed.
 * - A text keeps the dictionary and configuration it started with, even if
 *   they are unloaded before it ends. An empty slot, or -1, changes nothing.
 *   A GPC object is analysed with the slots its fill call names and keeps
 *   their effect; the other text calls (files, analysis) do not apply them.
 * Load: TONE_DICT_OK (1) on success, recording the file path;
 * TONE_DICT_ERR_SLOT for a slot outside 0..1023, TONE_DICT_ERR_BUSY for a
 * loaded slot, TONE_DICT_ERR_FILE for a missing or unreadable file or
 * content that breaks its format (then nothing is loaded),
 * TONE_DICT_ERR_OTHER for no path and no buffer or a path of 1024 bytes or
 * more. Unload: TONE_DICT_OK, or TONE_DICT_ERR_SLOT when the slot holds
 * nothing. GetUserDictLimit: id 0 the slots (1024), 1 the longest source
 * (64 bytes), 2 the longest target (256 bytes), others
 * TONE_ERR_UNSUPPORTED.
 *
 * Settings results: the setters return 0 (TONE_ERR_ARGUMENT when refused),
 * the getters 1 (TONE_ERR_ARGUMENT without an output).
 *
 * Text analysis (two-call protocol: state -1 writes the length to *length,
 * state 1 fills a buffer of *length bytes; both return 1; a too small
 * *length gives TONE_ERR_BUFFER):
 *   TextToPhoneme, TextToTranscription(Stream), TextToPhonemeFile:
 *     the words upper-cased (ASCII), joined by "|"; TextToPhoneme format 1
 *     writes each byte of that as "&#xHHHH;", format 2 as "N;" (decimal),
 *     which the SDK turns back into the same text. "Hello big world."
 *     gives "HELLO|BIG|WORLD.". Prosody, dictionary and text type
 *     arguments change none of these texts.
 *   TextToPron, TextToPronFile: the words lower-cased, joined by " "
 *     ("hello big world.").
 *   TextToRuby: each word followed by its upper-cased form in parentheses,
 *     joined by " ".
 *   TextToMultiPronList: the phoneme form with one word per line.
 *   TextToPreprocessInfoFile: the words as written, joined by " ".
 * GPC objects (tone_gpc.h): TextToGPC_UserConfig returns 1; the other GPC
 * calls 0 or an error. GPCToBufferEX_UserConfig follows the frame rules,
 * its frame size query being a null object and buffer with state -1.
 * The CSV parser is described in tone_csv.h, the file outputs in
 * tone_files.h, the remaining text calls in tone_exports_text.cpp.
 * PLAYTTS, STOPTTS, RESTARTTTS, PAUSETTS (no audio device) and
 * NX_GetPinyinActiveInfo (no pinyin) return TONE_ERR_UNSUPPORTED.
 *
 * The qw wrapper keeps these rules per handle; its own choices (rate,
 * handles, error texts) are described in qw_tone/qw_instance.h.
 *
 * Memory: after SetMemoryFuncPtr, what the module hands out (sync
 * structures, GPC objects, CSV parsers, ruby words) is allocated through the
 * hooks; each object remembers the release function it was made with. */
#ifndef TONE_ENGINE_H
#define TONE_ENGINE_H

/* Load results (LOADTTS, LOADTTS_EXT, LOADTTS_EMB, VerifyTTS). */
#define TONE_LOAD_OK 0
#define TONE_LOAD_ERR_DATA_ROOT (-1)
#define TONE_LOAD_ERR_INI (-2)

/* Errors of every other entry point that returns a number. */
#define TONE_ERR_ARGUMENT (-1)
#define TONE_ERR_NOT_LOADED (-2)
#define TONE_ERR_NO_TEXT (-3)
#define TONE_ERR_MEMORY (-4)
#define TONE_ERR_BUFFER (-5)
#define TONE_ERR_FILE (-6)
#define TONE_ERR_UNSUPPORTED (-7)
#define TONE_ERR_TOO_LONG (-8)

/* User dictionary and configuration results, as the SDK reads them. */
#define TONE_DICT_OK 1
#define TONE_DICT_ERR_SLOT (-1)
#define TONE_DICT_ERR_BUSY (-2)
#define TONE_DICT_ERR_FILE (-3)
#define TONE_DICT_ERR_OTHER (-4)

/* Limits. */
#define TONE_DEFAULT_RATE 22050
#define TONE_THREAD_SLOTS 1024
#define TONE_SYNC_MAX_WORDS 1000
#define TONE_FRAME_MAX_ENTRIES 64
#define TONE_MAX_TEXT_BYTES 1000000
#define TONE_MAX_PAUSE_TAG_MS 600000
#define TONE_USER_SLOTS 1024
#define TONE_USERDICT_MAX_SOURCE 64
#define TONE_USERDICT_MAX_TARGET 256

/* Prosody ranges and defaults. */
#define TONE_PITCH_MIN 50
#define TONE_PITCH_DEFAULT 100
#define TONE_PITCH_MAX 200
#define TONE_SPEED_MIN 50
#define TONE_SPEED_DEFAULT 100
#define TONE_SPEED_MAX 400
#define TONE_VOLUME_MIN 0
#define TONE_VOLUME_DEFAULT 100
#define TONE_VOLUME_MAX 500
#define TONE_PAUSE_MIN 0
#define TONE_PAUSE_DEFAULT 0
#define TONE_PAUSE_MAX 65535

/* Tone shape. */
#define TONE_BASE_FREQUENCY 440
#define TONE_BASE_AMPLITUDE 8000

#define TONE_BUILD_DATE "2026.12.12"

#endif /* TONE_ENGINE_H */
