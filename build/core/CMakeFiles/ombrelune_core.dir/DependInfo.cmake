
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/core/Conversion.cpp" "core/CMakeFiles/ombrelune_core.dir/Conversion.cpp.o" "gcc" "core/CMakeFiles/ombrelune_core.dir/Conversion.cpp.o.d"
  "/work/main/core/HexFile.cpp" "core/CMakeFiles/ombrelune_core.dir/HexFile.cpp.o" "gcc" "core/CMakeFiles/ombrelune_core.dir/HexFile.cpp.o.d"
  "/work/main/core/MemPage.cpp" "core/CMakeFiles/ombrelune_core.dir/MemPage.cpp.o" "gcc" "core/CMakeFiles/ombrelune_core.dir/MemPage.cpp.o.d"
  "/work/main/core/S3File.cpp" "core/CMakeFiles/ombrelune_core.dir/S3File.cpp.o" "gcc" "core/CMakeFiles/ombrelune_core.dir/S3File.cpp.o.d"
  "/work/main/core/SingleRecord.cpp" "core/CMakeFiles/ombrelune_core.dir/SingleRecord.cpp.o" "gcc" "core/CMakeFiles/ombrelune_core.dir/SingleRecord.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build/runtime/CMakeFiles/ombrelune_runtime.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
