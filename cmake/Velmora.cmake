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

# velmora_module(NAME FILE_NAME SOURCES... [DEPS deps...])
# A library the engine loads the first time a feature needs it (FILE/CModule.h), so that the
# executable does not load it, and everything it depends on, at start. Built as FILE_NAME.so beside
# the executable, installed in VELMORA_MODULE_INSTALL_DIR. Only its `extern "C"` factory is
# exported. It uses nothing of the engine's libraries but virtual calls on the objects it is
# handed: a second copy of them would have global state of its own (the file-name encoding, the
# archives), so the link refuses any symbol the module leaves undefined.
function(velmora_module name file_name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/Classes)
  if(ARG_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  endif()
  set_target_properties(${name} PROPERTIES
    PREFIX "" OUTPUT_NAME ${file_name}
    LIBRARY_OUTPUT_DIRECTORY ${VELMORA_MODULE_BUILD_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(VELMORA_SANITIZE)
    # The sanitizers' run-time belongs to the executable, so it is left undefined here; and the
    # vptr check would need the type information of the engine classes the module calls (CFile),
    # which stays in the executable, unexported.
    target_compile_options(${name} PRIVATE -fno-sanitize=vptr)
  else()
    target_link_options(${name} PRIVATE LINKER:-z,defs)
  endif()
  install(TARGETS ${name} LIBRARY DESTINATION ${VELMORA_MODULE_INSTALL_SUBDIR})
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
# A libFuzzer target, kept beside the tests it belongs to, with its inputs in tests/fuzz/NAME.
# A VELMORA_FUZZ build makes it a fuzzer, which `make fuzz` runs briefly from those inputs. A test
# build links the same entry point to a replay program instead (support/FuzzReplay.cpp), and
# ctest feeds it every input of the folder: an input the fuzzer once found stays a test.
function(velmora_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(VELMORA_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
    set_property(GLOBAL APPEND PROPERTY VELMORA_FUZZERS ${name})
  elseif(VELMORA_TESTS)
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/FuzzReplay.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz-replay)
    add_test(NAME FuzzInputs.${name} COMMAND ${name} ${PROJECT_SOURCE_DIR}/tests/fuzz/${name})
    # An input that hangs fails instead of holding up the run.
    set_tests_properties(FuzzInputs.${name} PROPERTIES TIMEOUT 120)
  endif()
endfunction()

# velmora_add_benchmark(NAME SOURCES... [DEPS deps...])
function(velmora_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  set_property(GLOBAL APPEND PROPERTY VELMORA_BENCHMARKS ${name})
endfunction()
