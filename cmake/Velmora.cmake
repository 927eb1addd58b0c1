# Helper functions every subsystem's CMakeLists uses, so that targets look alike.

# velmora_library(NAME SOURCES... [DEPS deps...] [PUBLIC_DEPS deps...])
# One static library per subsystem or back end; its folder's parent is the include root,
# so code includes "FILE/CFile.h", "BASE/Encoding.h", ...
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/Classes)
  if(ARG_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  endif()
  if(ARG_PUBLIC_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS})
  endif()
endfunction()

# velmora_add_test(NAME SOURCES... [DEPS deps...] [OPENS_WINDOWS])
# A GoogleTest executable registered with CTest. Tests run with the tests folder's fixtures at
# VELMORA_TEST_DATA and the built engine at VELMORA_EXECUTABLE. OPENS_WINDOWS: the tests open
# real windows, which loads and unloads the system's OpenGL driver; what the driver leaves
# behind cannot be told from the engine's own leaks, so the sanitizer's leak check is off.
# The other headless settings (audio, OpenAL) come from `make test`'s environment.
function(velmora_add_test name)
  cmake_parse_arguments(ARG "OPENS_WINDOWS" "" "SOURCES;DEPS" ${ARGN})
  if(NOT VELMORA_TESTS)
    return()
  endif()
  if(ARG_OPENS_WINDOWS)
    list(APPEND ARG_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/NoLeakCheck.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main velmora_testsupport)
  target_compile_definitions(${name} PRIVATE
    VELMORA_TEST_DATA="${PROJECT_SOURCE_DIR}/tests"
    VELMORA_EXECUTABLE="$<TARGET_FILE:velmora>")
  add_dependencies(${name} velmora)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen")
endfunction()

# velmora_add_fuzzer(NAME SOURCES... [DEPS deps...])
# A libFuzzer target, kept beside the tests it belongs to (only in a VELMORA_FUZZ build). `make fuzz` runs each one briefly.
function(velmora_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT VELMORA_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
  set_property(GLOBAL APPEND PROPERTY VELMORA_FUZZERS ${name})
endfunction()

# velmora_add_benchmark(NAME SOURCES... [DEPS deps...])
function(velmora_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  set_property(GLOBAL APPEND PROPERTY VELMORA_BENCHMARKS ${name})
endfunction()
