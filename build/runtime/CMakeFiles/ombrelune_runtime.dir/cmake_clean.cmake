file(REMOVE_RECURSE
  "CMakeFiles/ombrelune_runtime.dir/Convert.cpp.o"
  "CMakeFiles/ombrelune_runtime.dir/Convert.cpp.o.d"
  "CMakeFiles/ombrelune_runtime.dir/FaultInjection.cpp.o"
  "CMakeFiles/ombrelune_runtime.dir/FaultInjection.cpp.o.d"
  "CMakeFiles/ombrelune_runtime.dir/FileSystem.cpp.o"
  "CMakeFiles/ombrelune_runtime.dir/FileSystem.cpp.o.d"
  "CMakeFiles/ombrelune_runtime.dir/OsFilePosix.cpp.o"
  "CMakeFiles/ombrelune_runtime.dir/OsFilePosix.cpp.o.d"
  "CMakeFiles/ombrelune_runtime.dir/TextFile.cpp.o"
  "CMakeFiles/ombrelune_runtime.dir/TextFile.cpp.o.d"
  "libombrelune_runtime.a"
  "libombrelune_runtime.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/ombrelune_runtime.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
