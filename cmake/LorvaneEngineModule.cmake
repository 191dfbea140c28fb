# nx engine modules built from one compile of their engine's entry points.
#
# An nx module exports every entry point under its own language suffix
# (NX_LOADTTS_ENG, NX_LOADTTS_GER, ...), and espeak alone ships thirteen
# languages. Pasting the suffix in at compile time would compile every
# entry point again for every language, so the entry points are compiled
# once, into an object library, under one neutral name per stem
# (<prefix><stem>, e.g. espeak_nx_LOADTTS). Each module links those objects
# and gets its exported names from a file written at build time, with one
# name NX_<stem>_<suffix> for <prefix><stem> for every neutral name the
# objects define:
#   ELF: a linker script of aliases NX_<stem>_<suffix> = <prefix><stem>, and
#        a version node that keeps the neutral names local;
#   PE:  a module-definition file exporting NX_<stem>_<suffix> = <prefix><stem>;
#        the neutral names are not dllexport there (LRT_RENAMED_EXPORT), so
#        the DLL exports only the suffixed ones.
# The only source compiled per module is a small one generated from the
# engine's template: the module's version numbers (the exported gVersion*
# variables and whatever the engine derives from them).
#
# The entry points' object library carries two properties:
#   LORVANE_ENTRY_PREFIX      the neutral prefix (espeak_nx_)
#   LORVANE_VERSION_TEMPLATE  the per-module source, configured with
#                             @VERSION@, @VERSION_FIRST@..@VERSION_FOURTH@
#                             and @SUFFIX@ (the language suffix, "ENG")
#
# The names file is written by this same file in script mode (see the end).

set(LORVANE_ENGINE_MODULE_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

# lorvane_add_engine_module(<target> ENGINE <entry points object library>
#                           SUFFIX <ENG|GER|...|QW> VERSION <a.b.c.d>
#                           OUTPUT_NAME <file name without .so or .dll>
#                           OUTPUT_DIRECTORY <dir>)
# A MODULE library <OUTPUT_DIRECTORY>/<OUTPUT_NAME>.so (.dll) exporting the
# engine's entry points with the suffix "_" SUFFIX and the version VERSION.
# Symbols the objects define under their plain names (NX_GetPinyinActiveInfo,
# the qw wrapper's qwwrapper_*) are exported as they are.
function(lorvane_add_engine_module target)
  cmake_parse_arguments(ARG "" "ENGINE;SUFFIX;VERSION;OUTPUT_NAME;OUTPUT_DIRECTORY" "" ${ARGN})
  foreach(required IN ITEMS ENGINE SUFFIX VERSION OUTPUT_NAME OUTPUT_DIRECTORY)
    if(NOT ARG_${required})
      message(FATAL_ERROR "lorvane_add_engine_module(${target}): ${required} is missing")
    endif()
  endforeach()
  get_target_property(prefix ${ARG_ENGINE} LORVANE_ENTRY_PREFIX)
  get_target_property(version_template ${ARG_ENGINE} LORVANE_VERSION_TEMPLATE)
  if(NOT prefix OR NOT version_template)
    message(FATAL_ERROR "lorvane_add_engine_module(${target}): ${ARG_ENGINE} lacks LORVANE_ENTRY_PREFIX "
                        "or LORVANE_VERSION_TEMPLATE")
  endif()

  set(version_source ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.cpp)
  lorvane_configure_engine_version(${ARG_VERSION} ${ARG_SUFFIX} ${version_template} ${version_source})
  add_library(${target}_version OBJECT ${version_source})
  target_link_libraries(${target}_version PRIVATE ${ARG_ENGINE})

  if(WIN32)
    set(names_format def)
  else()
    set(names_format ld)
  endif()
  set(names_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_names.${names_format})
  lorvane_library_file_name(file_name ${ARG_OUTPUT_NAME})
  add_custom_command(
    OUTPUT ${names_script}
    COMMAND ${CMAKE_COMMAND}
            -DNM=${CMAKE_NM}
            -DPREFIX=${prefix}
            -DSUFFIX=${ARG_SUFFIX}
            -DFORMAT=${names_format}
            "-DOBJECTS=$<TARGET_OBJECTS:${ARG_ENGINE}>;$<TARGET_OBJECTS:${target}_version>"
            -DOUTPUT=${names_script}
            -P ${LORVANE_ENGINE_MODULE_SCRIPT}
    DEPENDS ${LORVANE_ENGINE_MODULE_SCRIPT}
            ${ARG_ENGINE} ${target}_version
            $<TARGET_OBJECTS:${ARG_ENGINE}> $<TARGET_OBJECTS:${target}_version>
    COMMENT "Writing the exported names of ${file_name}"
    VERBATIM)

  add_library(${target} MODULE ${names_script})
  target_link_libraries(${target} PRIVATE ${ARG_ENGINE} ${target}_version lorvane_options)
  # Every entry point the engine's check file takes the address of must be
  # defined. CMake hands a .def source to the linker itself; the ELF script
  # is read as an implicit linker script, which adds to the default one.
  lorvane_link_complete(${target})
  if(NOT names_format STREQUAL "def")
    target_link_options(${target} PRIVATE ${names_script})
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${ARG_OUTPUT_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY}
    LINK_DEPENDS ${names_script})
endfunction()

# Writes the per-module source of a version a.b.c.d and a language suffix
# from its template.
function(lorvane_configure_engine_version version suffix template output)
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "engine module version '${version}' is not of the form a.b.c.d")
  endif()
  set(VERSION ${version})
  set(SUFFIX ${suffix})
  set(VERSION_FIRST ${CMAKE_MATCH_1})
  set(VERSION_SECOND ${CMAKE_MATCH_2})
  set(VERSION_THIRD ${CMAKE_MATCH_3})
  set(VERSION_FOURTH ${CMAKE_MATCH_4})
  configure_file(${template} ${output} @ONLY)
endfunction()

# Script mode: the names file of one module, a linker script (FORMAT ld) or
# a module-definition file (FORMAT def). Every global symbol the objects
# define under PREFIX gets its exported name, so the exported set is exactly
# what the engine's sources define, as when the names were pasted at compile
# time.
#   cmake -DNM=<nm> -DPREFIX=<prefix> -DSUFFIX=<suffix> -DFORMAT=<ld|def>
#         -DOBJECTS=<o;o;...> -DOUTPUT=<file> -P LorvaneEngineModule.cmake
function(lorvane_write_engine_names_script)
  execute_process(
    COMMAND ${NM} --defined-only --extern-only --format=posix ${OBJECTS}
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} could not list the symbols of ${OBJECTS}")
  endif()
  # nm -P: "<name> <type> <value> <size>" per symbol, "<object>:" per file.
  # Type T is code; any other defined type (D, R, B) is a variable.
  string(REGEX MATCHALL "(^|\n)${PREFIX}[A-Za-z0-9_]+ [A-Za-z]" defined "${listing}")
  string(LENGTH "${PREFIX}" prefix_length)
  set(stems "")
  set(data_stems "")
  foreach(entry IN LISTS defined)
    string(STRIP "${entry}" entry)
    string(REGEX REPLACE " .*" "" name "${entry}")
    string(REGEX REPLACE ".* " "" type "${entry}")
    string(SUBSTRING "${name}" ${prefix_length} -1 stem)
    list(APPEND stems ${stem})
    if(NOT type STREQUAL "T")
      list(APPEND data_stems ${stem})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES stems)
  list(SORT stems)
  if(NOT stems)
    message(FATAL_ERROR "no symbol named ${PREFIX}* in ${OBJECTS}")
  endif()
  if(FORMAT STREQUAL "def")
    set(script "; Written by the build: the exported names of one _${SUFFIX} module.\nEXPORTS\n")
    foreach(stem IN LISTS stems)
      # (list(FIND): script mode runs without the project's policy settings.)
      list(FIND data_stems ${stem} data_index)
      set(kind "")
      if(data_index GREATER -1)
        set(kind " DATA")
      endif()
      string(APPEND script "  NX_${stem}_${SUFFIX} = ${PREFIX}${stem}${kind}\n")
    endforeach()
  elseif(FORMAT STREQUAL "ld")
    set(script "/* Written by the build: the exported names of one _${SUFFIX} module. */\n")
    foreach(stem IN LISTS stems)
      string(APPEND script "NX_${stem}_${SUFFIX} = ${PREFIX}${stem};\n")
    endforeach()
    # The sanitized build gives each global variable an ODR indicator named
    # after it (__odr_asan.<name> from GCC, __odr_asan_gen_<name> from clang);
    # those of the neutral names would be alike in every module.
    string(APPEND script "VERSION { { local: ${PREFIX}*; __odr_asan*${PREFIX}*; }; }\n")
  else()
    message(FATAL_ERROR "names file format '${FORMAT}' is neither ld nor def")
  endif()
  file(WRITE ${OUTPUT} "${script}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  lorvane_write_engine_names_script()
endif()
