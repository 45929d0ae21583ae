# Third-party libraries, all from Debian packages (scripts/install-deps).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

# The Windows build finds its third-party libraries in a cache inside the build tree, built from
# Debian's sources by scripts/windows-deps (quick when nothing changed).
if(CMAKE_CROSSCOMPILING AND WIN32)
  if(NOT PELLORAN_WINDOWS_DEPS)
    message(FATAL_ERROR "configure the Windows build with the windows preset")
  endif()
  get_filename_component(_deps_cache ${PELLORAN_WINDOWS_DEPS} DIRECTORY)
  # GoogleTest only where the test programs are built: the release build needs none.
  set(_deps_options)
  if(PELLORAN_TESTS)
    set(_deps_options --tests)
  endif()
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/windows-deps ${_deps_options} ${_deps_cache}
                  RESULT_VARIABLE _deps_result)
  if(NOT _deps_result EQUAL 0)
    message(FATAL_ERROR "scripts/windows-deps failed")
  endif()
  set(ENV{PKG_CONFIG_LIBDIR} ${PELLORAN_WINDOWS_DEPS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  include(${CMAKE_CURRENT_LIST_DIR}/DelayImport.cmake)
endif()

pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
if(NOT WIN32)
  pkg_check_modules(LIBNL REQUIRED IMPORTED_TARGET libnl-genl-3.0)  # nl80211
endif()

if(PELLORAN_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
include(${CMAKE_SOURCE_DIR}/cmake/Embed.cmake)
