# The installed voices of build/stage: one folder per espeak-ng language,
# laid out as the plug-in discovers voices, and the sample lexicons of the
# plug-in directory. The engine modules themselves are built into these
# folders by modules/engines/espeak.
#
#   build/stage/KSN_Lorvane_<folder>/voice_info.json
#   build/stage/KSN_Lorvane_<folder>/<name>/g22/espeak.ini   which espeak-ng voice to speak with
#   build/stage/KSN_Lorvane_<folder>/<name>/g22/bin/nx_<lang_code>.so (+ libnxespeak.so)

# One row per voice:
#   name|espeak-ng voice|lang_code|language number|iso_code|gender|language (lexicon key)|folder
# The language number is the row of the SDK's language table for lang_code;
# the speaker id is that number times 100. The plug-in discovers voice
# folders in name order and starts with the first, so English lives in the
# folder that sorts first ("KSN_Lorvane_espeak" before "KSN_Lorvane_espeak-de").
set(LORVANE_ESPEAK_VOICES
  "espeak-en|en-us|eng|1|en-US|M|en|espeak"
  "espeak-de|de|ger|11|de-DE|M|de|espeak-de"
  "espeak-fr|fr-fr|fre|14|fr-FR|M|fr|espeak-fr"
  "espeak-es|es|esp|12|es-ES|M|es|espeak-es"
  "espeak-it|it|ita|13|it-IT|M|it|espeak-it"
  "espeak-pt-br|pt-br|bpt|10|pt-BR|M|pt|espeak-pt-br"
  "espeak-en-gb|en-gb|bre|5|en-GB|M|en|espeak-en-gb"
  "espeak-es-mx|es-419|spa|4|es-MX|M|es|espeak-es-mx"
  "espeak-pt|pt|por|15|pt-PT|M|pt|espeak-pt"
  "espeak-nl|nl|dut|17|nl-NL|M|nl|espeak-nl"
  "espeak-sv|sv|swe|16|sv-SE|M|sv|espeak-sv"
  "espeak-pl|pl|pol|30|pl-PL|M|pl|espeak-pl"
  "espeak-ru|ru|rus|18|ru-RU|M|ru|espeak-ru")

# Splits a row into <prefix>_NAME, _VOICE, _LANG_CODE, _NUMBER, _ISO,
# _GENDER, _LANGUAGE, _FOLDER in the caller's scope.
function(lorvane_espeak_voice_fields row prefix)
  string(REPLACE "|" ";" fields "${row}")
  set(keys NAME VOICE LANG_CODE NUMBER ISO GENDER LANGUAGE FOLDER)
  foreach(key IN LISTS keys)
    list(POP_FRONT fields value)
    set(${prefix}_${key} "${value}" PARENT_SCOPE)
  endforeach()
endfunction()

# Writes a file only when its content changes, so that a reconfigure does
# not touch staged files.
function(lorvane_write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()

# The Windows build has no espeak engine: no voice folders without one.
if(NOT WIN32)
  foreach(row IN LISTS LORVANE_ESPEAK_VOICES)
    lorvane_espeak_voice_fields("${row}" voice)
    math(EXPR voice_speaker_id "${voice_NUMBER} * 100")
    set(voice_dir ${LORVANE_STAGE_DIR}/KSN_Lorvane_${voice_FOLDER})
    file(MAKE_DIRECTORY ${voice_dir}/${voice_NAME}/g22/bin)
    lorvane_write_if_changed(${voice_dir}/voice_info.json
      "{\"name\": \"${voice_NAME}\", \"language\": \"${voice_LANGUAGE}\", \"lang_code\": \"${voice_LANG_CODE}\", \"iso_code\": \"${voice_ISO}\", \"gender\": \"${voice_GENDER}\", \"speaker_id\": ${voice_speaker_id}, \"code_page\": 65001}\n")
    lorvane_write_if_changed(${voice_dir}/${voice_NAME}/g22/espeak.ini
      "# Written by the build: the espeak-ng voice of ${voice_NAME}.\nvoice=${voice_VOICE}\nspeaker=${voice_NAME}\n")
  endforeach()
endif()

# Sample lexicons of the plug-in directory.
configure_file(${PROJECT_SOURCE_DIR}/data/lex/en.lex ${LORVANE_PLUGIN_DIR}/lex/en.lex COPYONLY)
