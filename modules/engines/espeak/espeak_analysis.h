// Text analysis through espeak-ng's phonemizer, with the two-call protocol
// of the nx interface (state -1: the length into *length; state 1: fill a
// buffer of *length bytes; both return 1).
#pragma once

#include "espeak_prosody.h"

enum class AnalysisForm {
  kPhonemeNames,  // espeak-ng's ASCII phoneme names
  kIpa,           // IPA in UTF-8
  kIpaHex,        // each IPA code point as "&#xHHHH;"
  kIpaDecimal,    // each IPA code point as "N;"
};

int espeak_analysis_query(const char* text, AnalysisForm form, char* buffer, int* length, int state);

// The form TextToPhoneme's format asks for.
AnalysisForm espeak_analysis_phoneme_form(int format);

// The transcription: the IPA text after the prosody it is spoken with
// (requested values, -1 taking the stored ones), in espeak-ng's units:
// "[rate=R pitch=P volume=V pause=MS] " (words a minute, 0..100, percent,
// ms after a sentence). ESPEAK_ERR_ARGUMENT for a value out of range.
int espeak_transcription_query(const char* text, const EspeakProsody& requested, char* buffer, int* length, int state);
