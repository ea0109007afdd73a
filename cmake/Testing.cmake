# marbleglen_add_tests(<name> SOURCES <files...> LIBS <targets...>)
# Builds one GoogleTest binary and registers its cases with CTest. The shared
# main (tests/support/TestMain.cpp) selects SDL's dummy video and audio drivers,
# so no display or sound card is needed.
function(marbleglen_add_tests name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE MARBLEGLEN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # tests/shared: small header-only helpers every test layer may use.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/shared)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# One test binary for each sub-folder of the calling directory that holds sources,
# named <prefix>_<folder>_tests. The folder "support" holds shared fixtures that
# every binary of the directory links. A folder with a CMakeLists.txt of its own
# builds itself (the model tests, which link no engine).
function(marbleglen_add_test_folders prefix)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  file(GLOB entries LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(entry ${entries})
    get_filename_component(folder ${entry} NAME)
    if(IS_DIRECTORY ${entry} AND NOT folder STREQUAL "support" AND NOT EXISTS ${entry}/CMakeLists.txt)
      file(GLOB sources CONFIGURE_DEPENDS ${entry}/*.cpp)
      if(sources)
        marbleglen_add_tests(${prefix}_${folder}_tests SOURCES ${sources} ${support} LIBS ${T_LIBS})
        target_include_directories(${prefix}_${folder}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
      endif()
    endif()
  endforeach()
endfunction()

# marbleglen_game_screen_tests(<target> [FIXTURES <folder/support/file.cpp...>])
# A test binary of the game on the headless engine fixture (tests/engine/support),
# with fixtures of other test folders (named below tests/, their folder then on
# the include path), and the generated resource pack when the build has one.
function(marbleglen_game_screen_tests target)
  cmake_parse_arguments(T "" "" "FIXTURES" ${ARGN})
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/engine/support/EngineFixture.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/engine)
  foreach(fixture ${T_FIXTURES})
    string(REGEX MATCH "^[^/]+" folder ${fixture})
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/${fixture})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/${folder})
  endforeach()
  if(MARBLEGLEN_RESOURCE_DIR)
    target_compile_definitions(${target} PRIVATE MARBLEGLEN_RESOURCE_DIR="${MARBLEGLEN_RESOURCE_DIR}")
    if(TARGET resources)
      add_dependencies(${target} resources)
    endif()
  endif()
endfunction()

# marbleglen_add_model_tests(<name> SOURCES <test files...> MODEL <files below Classes/...>)
# A GoogleTest binary of game rules that need no engine: it compiles the named
# sources of Classes/ itself and links neither the game library nor the engine,
# so a rule that reaches for either fails to build here.
function(marbleglen_add_model_tests name)
  cmake_parse_arguments(T "" "" "SOURCES;MODEL" ${ARGN})
  list(TRANSFORM T_MODEL PREPEND ${PROJECT_SOURCE_DIR}/Classes/)
  add_executable(${name} ${T_SOURCES} ${T_MODEL})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/Classes)
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
