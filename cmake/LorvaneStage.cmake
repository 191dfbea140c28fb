# The run-time layout. `build/stage` is what a host loads; `build/test-stage`
# has the same shape and holds the deterministic test voices and test-only
# modules. Libraries are built straight into the stage so that a fresh build
# is always what runs.

set(LORVANE_STAGE_DIR ${PROJECT_BINARY_DIR}/stage)
set(LORVANE_TEST_STAGE_DIR ${PROJECT_BINARY_DIR}/test-stage)
set(LORVANE_PLUGIN_DIR ${LORVANE_STAGE_DIR}/KSN_Lorvane/bin)
set(LORVANE_TEST_PLUGIN_DIR ${LORVANE_TEST_STAGE_DIR}/KSN_Lorvane/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

file(MAKE_DIRECTORY
  ${LORVANE_PLUGIN_DIR}/lex
  ${LORVANE_TEST_PLUGIN_DIR}/lex)

# A shared library that belongs in the plug-in directory: built into the
# stage and copied into the test stage after every build. It finds its
# neighbours (liblorvane_process.so) through the run path $ORIGIN, in either
# stage and wherever a host copies the folder. A Windows DLL of a SHARED
# target is a run-time file, not a library file, hence both directories; its
# import library stays in the build tree, out of the stage.
function(lorvane_stage_plugin_library target)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${LORVANE_PLUGIN_DIR}
    RUNTIME_OUTPUT_DIRECTORY ${LORVANE_PLUGIN_DIR}
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            $<TARGET_FILE:${target}> ${LORVANE_TEST_PLUGIN_DIR}/
    VERBATIM)
endfunction()
