file(REMOVE_RECURSE
  "CMakeFiles/ombrelune_core.dir/Conversion.cpp.o"
  "CMakeFiles/ombrelune_core.dir/Conversion.cpp.o.d"
  "CMakeFiles/ombrelune_core.dir/HexFile.cpp.o"
  "CMakeFiles/ombrelune_core.dir/HexFile.cpp.o.d"
  "CMakeFiles/ombrelune_core.dir/MemPage.cpp.o"
  "CMakeFiles/ombrelune_core.dir/MemPage.cpp.o.d"
  "CMakeFiles/ombrelune_core.dir/S3File.cpp.o"
  "CMakeFiles/ombrelune_core.dir/S3File.cpp.o.d"
  "CMakeFiles/ombrelune_core.dir/SingleRecord.cpp.o"
  "CMakeFiles/ombrelune_core.dir/SingleRecord.cpp.o.d"
  "libombrelune_core.a"
  "libombrelune_core.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/ombrelune_core.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
