# Compiler settings applied to every target of our own (third-party code is
# found as packages and never sees these flags).

add_library(lorvane_options INTERFACE)
target_compile_options(lorvane_options INTERFACE -Wall -Wextra -Werror)

if(LORVANE_SANITIZE)
  set(_lorvane_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(lorvane_options INTERFACE ${_lorvane_san})
  target_link_options(lorvane_options INTERFACE ${_lorvane_san})
endif()
