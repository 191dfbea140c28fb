/* The "espeak" engine: an nx engine module that speaks with libespeak-ng.
 * One source builds one module per language (nx_eng.so, nx_ger.so, ...);
 * all of them reach espeak-ng through libnxespeak.so (espeak_host.h), which
 * serializes every call into it. This header is the module's contract.
 *
 * Voice database ("data root", the dbPath of LOADTTS)
 * - A directory holding "espeak.ini", written by the build's staging:
 *   lines "key=value" (blanks around both ignored; empty lines and lines
 *   starting with '#' or ';' skipped). Keys:
 *     voice=NAME    the espeak-ng voice to speak with (for example en-us);
 *                   required
 *     speaker=TEXT  the name GetSpeakerName answers (default: NAME)
 *   A missing directory fails the load with ESPEAK_LOAD_ERR_DATA_ROOT (-1,
 *   the SDK reports -131); a missing or malformed file, an unknown key or
 *   no voice with ESPEAK_LOAD_ERR_DESCRIPTION (-2, -132); a voice espeak-ng
 *   cannot select, or espeak-ng without its data, with
 *   ESPEAK_LOAD_ERR_VOICE (-3, -133). espeak-ng's data folder is the one
 *   the library was built for (or ESPEAK_DATA_PATH).
 * - LOADTTS replaces a loaded voice; UNLOADTTS drops it and abandons every
 *   text in progress.
 *
 * Text
 * - UTF-8. Bytes from "<" to the next ">" form a tag and are not spoken (an
 *   unclosed "<" runs to the end). <nxml_pause time="N"/> is N ms of
 *   silence (at most ESPEAK_MAX_PAUSE_TAG_MS); other tags, such as
 *   <nxml_mark name="..."/>, are skipped.
 * - The text is spoken a piece at a time, so that the first frame of a long
 *   text costs what the first frame of a short one does and the audio held
 *   stays bounded: a piece ends after a word ending in ".", "!" or "?"
 *   (closing quotes and brackets may follow), before a pause tag, after a
 *   word ending in "," when a comma pause is set, and before a word that
 *   would take it past ESPEAK_MAX_PIECE_BYTES (a single longer word is cut).
 * - A word is a maximal run of bytes outside tags that are not blanks.
 *   Texts longer than ESPEAK_MAX_TEXT_BYTES are refused.
 * - Audio leaves as espeak-ng produces it (one worker thread of
 *   libnxespeak.so synthesizes for every slot of every module, a piece per
 *   turn): a frame waits only for its own samples. A piece whose sentence
 *   ranges espeak-ng reveals only at its end (a sentence mark or paragraph
 *   break before its last word, punctuation of a script other than Latin,
 *   Greek or Cyrillic, or a word without a letter or digit) is handed out
 *   once synthesized whole.
 *
 * Audio: 16-bit mono at espeak-ng's rate (22050 Hz). The pause value adds
 * that many ms of silence after each piece that ends a sentence; the comma
 * pause after each piece that ends in a comma; the first and last pauses
 * before the first word and after the last one of a text.
 *
 * Prosody (GetTTSInfo 11 to 22): pitch 50..200, speed 50..400, volume
 * 0..500 (default 100 each), pause 0..65535 ms (default 0); comma pause and
 * first/last pauses 0..65535 ms. In espeak-ng's terms: rate = 175 words per
 * minute × speed / 100, pitch = pitch / 2 (50 is espeak-ng's normal),
 * volume = volume (espeak-ng's percent). Setters and frame calls treat -1
 * as "the stored value" and refuse anything else out of range
 * (ESPEAK_ERR_ARGUMENT) without changing anything.
 *
 * Frames (TextToBufferEX, its _UserConfig variant, TextToBuffer)
 * - Frame size ESPEAK_FRAME_SAMPLES samples (4410 bytes). A null text and
 *   null buffer write it to *size, also before a load.
 * - state 0 starts a text on the thread slot (replacing one in progress),
 *   1 continues it, 2 abandons it at once: a synthesis running for that
 *   slot on another thread stops within one espeak-ng block, and the call
 *   returns 1 with *size 0. Result 0: a full frame, more follows; 1: the
 *   last frame (possibly short or empty). A frame also ends early right
 *   after the ESPEAK_FRAME_MAX_ENTRIES-th entry it completes.
 * - thread 0..ESPEAK_THREAD_SLOTS-1, each with its own text; -1 is one more
 *   slot. Errors: ESPEAK_ERR_ARGUMENT, ESPEAK_ERR_NOT_LOADED,
 *   ESPEAK_ERR_NO_TEXT (state 1 without a text), ESPEAK_ERR_TOO_LONG,
 *   ESPEAK_ERR_SYNTHESIS (espeak-ng refused a piece).
 *
 * Word timing (syncNew when given, else syncOld)
 * - Every sample belongs to exactly one entry: a word with the silence
 *   after it, a pause tag, a first or last pause. Offsets are byte offsets
 *   into the text the module was given, ends exclusive. A word's range is
 *   the run of bytes espeak-ng's word event points into (so "123" read as
 *   three words is one entry); the audio before a piece's first word goes
 *   to that word. Sentence ranges come from espeak-ng's sentence events
 *   within a piece. A pause tag's entry spans the tag; first and last
 *   pauses are empty ranges at the first word's start and the last word's
 *   end.
 * - An entry is reported by the frame that delivers its last sample; new
 *   form: into the ring at (running entry number mod nMaxWordNum), with
 *   nFirstWord/nLastWord its ring indices (-1 when none). Phoneme items
 *   come from espeak-ng's phoneme events (see espeak_phoneme_codes.h for
 *   the codes), at most 100 per word; their samples add up to the entry's.
 *
 * Information ids (GetTTSInfo): 0 build date (16 bytes, zero-padded), 10
 * the rate, 11..22 the ranges above; other ids ESPEAK_ERR_UNSUPPORTED; a
 * null or short output ESPEAK_ERR_BUFFER.
 *
 * Text analysis, two-call protocol (state -1 writes the length to *length,
 * state 1 fills a buffer of *length bytes; both return 1):
 *   TextToPhoneme: format 1 each code point of the IPA text as "&#xHHHH;",
 *     format 2 as "N;"; other formats espeak-ng's ASCII phoneme names.
 *   TextToPron: the IPA text.
 *   TextToTranscription: the IPA text after the prosody it is spoken with,
 *     in espeak-ng's units: "[rate=R pitch=P volume=V pause=MS] " (rate in
 *     words a minute, pitch 0..100, volume in percent, the pause after a
 *     sentence in ms); pitch, speed, volume and pause as in the frame calls
 *     (-1 the stored value, out of range ESPEAK_ERR_ARGUMENT).
 *
 * User dictionaries: ESPEAK_USER_SLOTS slots (GetUserDictLimit id 0),
 * loaded from a UTF-8 file or the buffer of LOAD_UserDict_EXT (trailing NUL
 * bytes ignored). One entry a line: a word, a tab, and either a respelling
 * (text espeak-ng reads in the word's place) or a pronunciation in
 * espeak-ng's phoneme mnemonics between "[[" and "]]". Empty lines and
 * lines starting with "#" are skipped; a CR before the LF is dropped. The
 * word holds no blank, "<", ">", "[" or "]"; a respelling no "<", ">",
 * "[" or "]". A line that breaks these rules refuses the whole content
 * (ESPEAK_DICT_ERR_FILE, the line's number on stderr) and nothing is
 * loaded. In a text whose frame calls name the slot (dictIdx), every word
 * that equals an entry's word (case folded for Latin, Greek and Cyrillic
 * letters; a final ".", ",", "!", "?", ";" or ":" is left out of the match
 * and stays after the entry) is spoken as its entry; its word timing still
 * covers the word as written. A piece holding an entry goes out once
 * synthesized whole. Text of the caller never opens phoneme input: a "[["
 * of its own is read with a blank between the brackets whenever the
 * dictionary holds phoneme entries.
 * User configurations: "key = value" lines ("#" lines skipped), each
 * setting an espeak-ng parameter for the texts whose frame calls name the
 * slot (configIdx of TextToBufferEX_UserConfig): word_gap 0..100 (pause
 * between words, 10 ms units), intonation 0..100, capitals none | sound |
 * spell | pitch (announced by a sound, spelt, or raised in pitch),
 * punctuation none | all | some (announced). Any other key or value
 * refuses the content as for dictionaries. A text keeps the dictionary and
 * configuration it started with, even if they are unloaded meanwhile.
 * Load results: ESPEAK_DICT_OK; ESPEAK_DICT_ERR_SLOT (slot outside
 * 0..1023), ESPEAK_DICT_ERR_BUSY (slot loaded), ESPEAK_DICT_ERR_FILE
 * (missing or unreadable file, content refused), ESPEAK_DICT_ERR_OTHER (no
 * path and no buffer, a path of 1024 bytes or more). Unload:
 * ESPEAK_DICT_OK, or ESPEAK_DICT_ERR_SLOT for an empty slot.
 *
 * GPC objects are described in espeak_gpc.h; they take neither user
 * dictionaries nor configurations.
 *
 * What espeak-ng cannot take: the checks and the CSV parser of other
 * engines' dictionary lines (Init gives null), in-memory databases, engine
 * playback, emphasis: those entry points return ESPEAK_ERR_UNSUPPORTED (or
 * null, or 0 for the dictionary checks). */
#ifndef ESPEAK_ENGINE_H
#define ESPEAK_ENGINE_H

/* Load results. */
#define ESPEAK_LOAD_OK 0
#define ESPEAK_LOAD_ERR_DATA_ROOT (-1)
#define ESPEAK_LOAD_ERR_DESCRIPTION (-2)
#define ESPEAK_LOAD_ERR_VOICE (-3)

/* Errors of the other entry points. */
#define ESPEAK_ERR_ARGUMENT (-1)
#define ESPEAK_ERR_NOT_LOADED (-2)
#define ESPEAK_ERR_NO_TEXT (-3)
#define ESPEAK_ERR_MEMORY (-4)
#define ESPEAK_ERR_BUFFER (-5)
#define ESPEAK_ERR_FILE (-6)
#define ESPEAK_ERR_UNSUPPORTED (-7)
#define ESPEAK_ERR_TOO_LONG (-8)
#define ESPEAK_ERR_SYNTHESIS (-9)

/* User dictionary and configuration results, as the SDK reads them. */
#define ESPEAK_DICT_OK 1
#define ESPEAK_DICT_ERR_SLOT (-1)
#define ESPEAK_DICT_ERR_BUSY (-2)
#define ESPEAK_DICT_ERR_FILE (-3)
#define ESPEAK_DICT_ERR_OTHER (-4)

/* Limits. */
#define ESPEAK_RATE 22050
#define ESPEAK_FRAME_SAMPLES 2205
#define ESPEAK_THREAD_SLOTS 1024
#define ESPEAK_SYNC_MAX_WORDS 1000
#define ESPEAK_FRAME_MAX_ENTRIES 64
#define ESPEAK_MAX_TEXT_BYTES 8000000
#define ESPEAK_MAX_PIECE_BYTES 300
#define ESPEAK_MAX_PAUSE_TAG_MS 600000
#define ESPEAK_USER_SLOTS 1024

/* Prosody ranges and defaults. */
#define ESPEAK_PITCH_MIN 50
#define ESPEAK_PITCH_DEFAULT 100
#define ESPEAK_PITCH_MAX 200
#define ESPEAK_SPEED_MIN 50
#define ESPEAK_SPEED_DEFAULT 100
#define ESPEAK_SPEED_MAX 400
#define ESPEAK_VOLUME_MIN 0
#define ESPEAK_VOLUME_DEFAULT 100
#define ESPEAK_VOLUME_MAX 500
#define ESPEAK_PAUSE_MIN 0
#define ESPEAK_PAUSE_DEFAULT 0
#define ESPEAK_PAUSE_MAX 65535

/* espeak-ng's words per minute at speed 100. */
#define ESPEAK_NORMAL_RATE_WPM 175

#define ESPEAK_BUILD_DATE "2026.12.12"

#endif /* ESPEAK_ENGINE_H */
