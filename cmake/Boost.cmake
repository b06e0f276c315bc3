# Boost's header-only libraries (Debian's libboost-dev), as the target ombrelune_boost. A cross
# build takes the same headers from the build host: they are the same for every target. It sees
# them through a folder of its own that holds nothing but them, since /usr/include itself would put
# the host's C library before the target's.
add_library(ombrelune_boost INTERFACE)
if(CMAKE_CROSSCOMPILING)
  find_path(OMBRELUNE_HOST_BOOST_INCLUDE boost/crc.hpp PATHS /usr/include
            NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
  set(boostHeaders ${CMAKE_BINARY_DIR}/host-boost)
  file(MAKE_DIRECTORY ${boostHeaders})
  file(CREATE_LINK ${OMBRELUNE_HOST_BOOST_INCLUDE}/boost ${boostHeaders}/boost SYMBOLIC)
  target_include_directories(ombrelune_boost SYSTEM INTERFACE ${boostHeaders})
else()
  find_package(Boost 1.74 REQUIRED)
  target_link_libraries(ombrelune_boost INTERFACE Boost::headers)
endif()
