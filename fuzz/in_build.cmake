# The fuzz targets built inside the sanitizer build (VRNH_FUZZ): each target
# links the build's own objects of the product sources it lists, so the
# product is compiled once for the sanitizer tests and the fuzz targets
# alike (the fuzz project, fuzz/CMakeLists.txt, compiles them again with
# optimisation for long runs). The product's objects carry libFuzzer's
# coverage instrumentation (VRNH_FUZZ in the top-level list).
set(vrnh_fuzz_top ${CMAKE_CURRENT_LIST_DIR}/..)
set(vrnh_fuzz_flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

# The library of the game that compiles a product source.
function(vrnh_fuzz_subsystem out rel)
  set(lib "")
  # (Three sources the launcher shares are libraries of their own.)
  if(rel STREQUAL "src/core/name_match.cpp")
    set(lib vrnh_name_match)
  elseif(rel STREQUAL "src/core/gamever.cpp")
    set(lib vrnh_gamever)
  elseif(rel STREQUAL "src/enhanced/key_actions.cpp")
    set(lib vrnh_keys)
  elseif(rel MATCHES "^src/core/host/")
    set(lib vrnh_host)
  elseif(rel MATCHES "^src/(core|dos|gfx|sound|world|sim|flight|campaign|shell|enhanced)/[^/]+$")
    set(lib vrnh_${CMAKE_MATCH_1})
  endif()
  if(NOT lib OR NOT TARGET ${lib})
    message(FATAL_ERROR "fuzz targets: no subsystem of the game compiles ${rel}")
  endif()
  set(${out} ${lib} PARENT_SCOPE)
endfunction()

# vrnh_fuzz_object(OUT SOURCE): the object of a source. A product source's is
# picked out of its subsystem's objects (compiled on its own, not in a
# batch); a test-kit source or the fuzz
# targets' common code gets an object library of its own, compiled once
# however many targets list it.
function(vrnh_fuzz_object out rel)
  if(NOT EXISTS ${vrnh_fuzz_top}/${rel})
    message(FATAL_ERROR "fuzz targets: ${rel} does not exist")
  endif()
  if(rel MATCHES "^src/")
    vrnh_fuzz_subsystem(lib ${rel})
    # Its own object, outside the subsystem's batches (VRNH_UNITY_TESTS).
    cmake_path(SET abs NORMALIZE "${vrnh_fuzz_top}/${rel}")
    set_source_files_properties(${abs} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    string(REPLACE "." "\\." pattern "/${rel}.o$")
    set(${out} "$<FILTER:$<TARGET_OBJECTS:${lib}>,INCLUDE,${pattern}>" PARENT_SCOPE)
    return()
  endif()
  string(MAKE_C_IDENTIFIER "fzo_${rel}" lib)
  if(NOT TARGET ${lib})
    add_library(${lib} OBJECT ${vrnh_fuzz_top}/${rel})
    target_include_directories(${lib} PRIVATE ${vrnh_fuzz_top}/src ${vrnh_fuzz_top}/tests)
    target_compile_options(${lib} PRIVATE ${vrnh_fuzz_flags} -Wall -Wextra)
  endif()
  set(${out} $<TARGET_OBJECTS:${lib}> PARENT_SCOPE)
endfunction()

function(vrnh_fuzz_target name)
  vrnh_fuzz_object(objs fuzz/common.cpp)
  set(srcs ${vrnh_fuzz_top}/fuzz/fuzz_${name}.cpp ${objs})
  set(deps "")
  foreach(s IN LISTS ARGN)
    vrnh_fuzz_object(objs ${s})
    list(APPEND srcs ${objs})
    if(s MATCHES "^src/")
      vrnh_fuzz_subsystem(lib ${s})
      list(APPEND deps ${lib})
    endif()
  endforeach()
  add_executable(fuzz_${name} ${srcs})
  if(deps)
    list(REMOVE_DUPLICATES deps)
    add_dependencies(fuzz_${name} ${deps})
  endif()
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_include_directories(fuzz_${name} PRIVATE ${vrnh_fuzz_top}/src ${vrnh_fuzz_top}/tests)
  target_compile_options(fuzz_${name} PRIVATE ${vrnh_fuzz_flags} -Wall -Wextra)
  target_link_options(fuzz_${name} PRIVATE ${vrnh_fuzz_flags})
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
