
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/runtime/Convert.cpp" "runtime/CMakeFiles/ombrelune_runtime.dir/Convert.cpp.o" "gcc" "runtime/CMakeFiles/ombrelune_runtime.dir/Convert.cpp.o.d"
  "/work/main/runtime/FaultInjection.cpp" "runtime/CMakeFiles/ombrelune_runtime.dir/FaultInjection.cpp.o" "gcc" "runtime/CMakeFiles/ombrelune_runtime.dir/FaultInjection.cpp.o.d"
  "/work/main/runtime/FileSystem.cpp" "runtime/CMakeFiles/ombrelune_runtime.dir/FileSystem.cpp.o" "gcc" "runtime/CMakeFiles/ombrelune_runtime.dir/FileSystem.cpp.o.d"
  "/work/main/runtime/OsFilePosix.cpp" "runtime/CMakeFiles/ombrelune_runtime.dir/OsFilePosix.cpp.o" "gcc" "runtime/CMakeFiles/ombrelune_runtime.dir/OsFilePosix.cpp.o.d"
  "/work/main/runtime/TextFile.cpp" "runtime/CMakeFiles/ombrelune_runtime.dir/TextFile.cpp.o" "gcc" "runtime/CMakeFiles/ombrelune_runtime.dir/TextFile.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
