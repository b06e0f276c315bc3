file(REMOVE_RECURSE
  "CMakeFiles/core_tests.dir/ConversionTest.cpp.o"
  "CMakeFiles/core_tests.dir/ConversionTest.cpp.o.d"
  "CMakeFiles/core_tests.dir/HexFileTest.cpp.o"
  "CMakeFiles/core_tests.dir/HexFileTest.cpp.o.d"
  "CMakeFiles/core_tests.dir/InteropTest.cpp.o"
  "CMakeFiles/core_tests.dir/InteropTest.cpp.o.d"
  "CMakeFiles/core_tests.dir/MemPageTest.cpp.o"
  "CMakeFiles/core_tests.dir/MemPageTest.cpp.o.d"
  "CMakeFiles/core_tests.dir/PageHelpers.cpp.o"
  "CMakeFiles/core_tests.dir/PageHelpers.cpp.o.d"
  "CMakeFiles/core_tests.dir/S3FileTest.cpp.o"
  "CMakeFiles/core_tests.dir/S3FileTest.cpp.o.d"
  "CMakeFiles/core_tests.dir/SingleRecordTest.cpp.o"
  "CMakeFiles/core_tests.dir/SingleRecordTest.cpp.o.d"
  "core_tests"
  "core_tests.pdb"
  "core_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/core_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
