# Sanitizer and fuzzing builds.
#
# OMBRELUNE_SANITIZE builds everything with AddressSanitizer and UndefinedBehaviorSanitizer; the
# first report stops the process, so any report fails the test that caused it. Standard-library
# assertions are on as well, so an index past the end of a string is caught even where it stays
# inside the string's storage.
#
# OMBRELUNE_TSAN builds everything with ThreadSanitizer instead, for the helper threads of a
# conversion: any data race they could run into stops the test that met it.
#
# OMBRELUNE_FUZZ (clang only) adds libFuzzer's coverage instrumentation on top and builds the
# fuzz targets of fuzz/ as libFuzzer programs.
option(OMBRELUNE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(OMBRELUNE_TSAN "Build with ThreadSanitizer" OFF)
option(OMBRELUNE_FUZZ "Build the libFuzzer targets in fuzz/ (clang only; implies OMBRELUNE_SANITIZE)" OFF)

if(OMBRELUNE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "OMBRELUNE_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(OMBRELUNE_SANITIZE ON CACHE BOOL "" FORCE)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(OMBRELUNE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=address,undefined)
endif()

if(OMBRELUNE_TSAN)
  if(OMBRELUNE_SANITIZE)
    message(FATAL_ERROR "OMBRELUNE_TSAN and OMBRELUNE_SANITIZE cannot be combined: use two builds")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
