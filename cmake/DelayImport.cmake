# pelloran_delay_import(<target> <dll>...)      Windows builds only
#
# Links <target> to system DLLs that are not KnownDLLs (winhttp.dll, opengl32.dll, ...) through
# delay-import libraries instead of ordinary import libraries: the DLL is then absent from the
# exe's import table and is loaded on the first call of one of its functions, by the hook in
# src/core/dll_search_windows.cpp, from the system directory only. A DLL of the same name beside
# the exe or in the working directory is never considered. One that cannot be found there ends the
# program with a message box, unless the feature asked core::loadSystemLibrary first.
#
# Each delay-import library is made at build time with dlltool from a .def that lists every
# function of mingw's import library for that DLL (read with nm), so no list is kept by hand.
# Run as a script (cmake -P) this file does that one step.
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${NM} -g --defined-only ${IMPORT_LIB}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${IMPORT_LIB}")
  endif()
  # A function has a code thunk ("T name") beside its "__imp_" pointer; data exports have no
  # thunk and cannot be delay-loaded, so they are left out.
  string(REGEX MATCHALL "[0-9a-f]+ T [A-Za-z_][A-Za-z0-9_@?$]*" thunks "${symbols}")
  set(def "LIBRARY \"${DLL}\"\nEXPORTS\n")
  foreach(line IN LISTS thunks)
    string(REGEX REPLACE "^[0-9a-f]+ T " "" name "${line}")
    string(APPEND def "  ${name}\n")
  endforeach()
  file(WRITE ${DEF} "${def}")
  execute_process(COMMAND ${DLLTOOL} --input-def ${DEF} --dllname ${DLL} --output-delaylib ${OUT}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${DLLTOOL} failed for ${DLL}")
  endif()
  return()
endif()

set(PELLORAN_DELAY_IMPORT_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(pelloran_delay_import target)
  set(dir ${CMAKE_BINARY_DIR}/delay-import)
  file(MAKE_DIRECTORY ${dir})
  foreach(dll IN LISTS ARGN)
    string(REGEX REPLACE "\\.dll$" "" base "${dll}")
    set(lib_target pelloran_delay_${base})
    if(NOT TARGET ${lib_target})
      find_library(import_lib_${base} NAMES ${base} REQUIRED NO_CACHE)
      set(out ${dir}/lib${base}_delay.a)
      add_custom_command(
        OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DNM=${PELLORAN_MINGW}-nm -DDLLTOOL=${PELLORAN_MINGW}-dlltool
                -DIMPORT_LIB=${import_lib_${base}} -DDLL=${dll} -DDEF=${dir}/${base}.def
                -DOUT=${out} -P ${PELLORAN_DELAY_IMPORT_SCRIPT}
        DEPENDS ${import_lib_${base}} ${PELLORAN_DELAY_IMPORT_SCRIPT}
        COMMENT "Making the delay-import library for ${dll}"
        VERBATIM)
      add_custom_target(${lib_target}_file DEPENDS ${out})
      add_library(${lib_target} STATIC IMPORTED GLOBAL)
      set_target_properties(${lib_target} PROPERTIES IMPORTED_LOCATION ${out})
      add_dependencies(${lib_target} ${lib_target}_file)
    endif()
    target_link_libraries(${target} PRIVATE ${lib_target})
  endforeach()
  # The hooks live in pelloran_dll_search; naming them undefined up front makes the linker take
  # them from there rather than mingw's empty defaults.
  target_link_libraries(${target} PUBLIC pelloran_dll_search)
  target_link_options(${target} PUBLIC -Wl,--undefined=__pfnDliNotifyHook2
                      -Wl,--undefined=__pfnDliFailureHook2)
endfunction()
