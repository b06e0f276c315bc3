file(REMOVE_RECURSE
  "CMakeFiles/runtime_tests.dir/ConvertTest.cpp.o"
  "CMakeFiles/runtime_tests.dir/ConvertTest.cpp.o.d"
  "CMakeFiles/runtime_tests.dir/TextFileTest.cpp.o"
  "CMakeFiles/runtime_tests.dir/TextFileTest.cpp.o.d"
  "runtime_tests"
  "runtime_tests.pdb"
  "runtime_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/runtime_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
