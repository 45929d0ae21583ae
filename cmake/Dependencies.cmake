# Third-party libraries, all from Debian packages (scripts/install-deps).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
if(NOT WIN32)
  pkg_check_modules(LIBNL REQUIRED IMPORTED_TARGET libnl-genl-3.0)  # nl80211
endif()

if(PELLORAN_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
include(${CMAKE_SOURCE_DIR}/cmake/Embed.cmake)
