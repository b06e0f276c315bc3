
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/tests/core/ConversionTest.cpp" "tests/core/CMakeFiles/core_tests.dir/ConversionTest.cpp.o" "gcc" "tests/core/CMakeFiles/core_tests.dir/ConversionTest.cpp.o.d"
  "/work/main/tests/core/HexFileTest.cpp" "tests/core/CMakeFiles/core_tests.dir/HexFileTest.cpp.o" "gcc" "tests/core/CMakeFiles/core_tests.dir/HexFileTest.cpp.o.d"
  "/work/main/tests/core/InteropTest.cpp" "tests/core/CMakeFiles/core_tests.dir/InteropTest.cpp.o" "gcc" "tests/core/CMakeFiles/core_tests.dir/InteropTest.cpp.o.d"
  "/work/main/tests/core/MemPageTest.cpp" "tests/core/CMakeFiles/core_tests.dir/MemPageTest.cpp.o" "gcc" "tests/core/CMakeFiles/core_tests.dir/MemPageTest.cpp.o.d"
  "/work/main/tests/core/PageHelpers.cpp" "tests/core/CMakeFiles/core_tests.dir/PageHelpers.cpp.o" "gcc" "tests/core/CMakeFiles/core_tests.dir/PageHelpers.cpp.o.d"
  "/work/main/tests/core/S3FileTest.cpp" "tests/core/CMakeFiles/core_tests.dir/S3FileTest.cpp.o" "gcc" "tests/core/CMakeFiles/core_tests.dir/S3FileTest.cpp.o.d"
  "/work/main/tests/core/SingleRecordTest.cpp" "tests/core/CMakeFiles/core_tests.dir/SingleRecordTest.cpp.o" "gcc" "tests/core/CMakeFiles/core_tests.dir/SingleRecordTest.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build/core/CMakeFiles/ombrelune_core.dir/DependInfo.cmake"
  "/work/main/build/tests/CMakeFiles/test_support.dir/DependInfo.cmake"
  "/work/main/build/runtime/CMakeFiles/ombrelune_runtime.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
