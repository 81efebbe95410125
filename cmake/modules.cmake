# Adds every folder below ROOT that holds a CMakeLists.txt, in a stable order. The programs
# under ROOT/app come last: they use functions the modules define.
function(qv_add_module_dirs root)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/${root}/*/CMakeLists.txt")
  list(SORT lists)
  set(modules "")
  set(programs "")
  foreach(list_file IN LISTS lists)
    string(FIND "${list_file}" "${CMAKE_CURRENT_SOURCE_DIR}/${root}/app/" at)
    if(at EQUAL 0)
      list(APPEND programs "${list_file}")
    else()
      list(APPEND modules "${list_file}")
    endif()
  endforeach()
  foreach(list_file IN LISTS modules programs)
    get_filename_component(dir "${list_file}" DIRECTORY)
    add_subdirectory("${dir}")
  endforeach()
endfunction()

# A module's CMakeLists.txt starts with one of these when it builds for one system only.
macro(qv_only_on_linux)
  if(WIN32)
    return()
  endif()
endmacro()
macro(qv_only_on_windows)
  if(NOT WIN32)
    return()
  endif()
endmacro()

# qv_test(NAME name SOURCES ... LIBS ... [LABELS ...])
# On Windows the whole test program is one CTest test run under Wine (one Wine process per
# program rather than per case), labelled "windows" and sharing the run's wineserver.
function(qv_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} qv_test_loop GTest::gmock GTest::gtest_main
                        nlohmann_json::nlohmann_json)
  # The window systems' libraries compile their users with flags of their own (Qt's -fPIC,
  # the Win32 host's NOMINMAX and UNICODE), with which the shared header would not be used.
  if(NOT T_LIBS MATCHES "(^|;)qv_desktop(;|$)|qv_desktop_win32|qv_direct2d|qv_file_dialog|qv_hooks_linux|Qt6::")
    target_precompile_headers(${T_NAME} REUSE_FROM qv_test_pch)
  endif()
  target_include_directories(${T_NAME} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(WIN32)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_brief=1)
    qv_windows_test_properties(${T_NAME} LABELS ${T_LABELS})
  else()
    gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST
                         PROPERTIES LABELS "${T_LABELS}" TIMEOUT 120)
  endif()
endfunction()

# Every Windows test of a build folder shares that folder's Wine prefix (and the one
# wineserver of its run); two runs in different folders never stop each other's server.
set(QV_WINE_TEST_ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wine")

# qv_windows_test_properties(test [LABELS ...]): a test that runs under Wine.
function(qv_windows_test_properties test)
  cmake_parse_arguments(W "" "" "LABELS" ${ARGN})
  set_tests_properties(${test} PROPERTIES LABELS "windows;${W_LABELS}" TIMEOUT 300
                       FIXTURES_REQUIRED wine ENVIRONMENT "${QV_WINE_TEST_ENVIRONMENT}")
endfunction()

# qv_bench(NAME name SOURCES ... LIBS ...)
function(qv_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} qv_test_loop benchmark::benchmark
                        benchmark::benchmark_main)
endfunction()

# qv_fuzz(NAME name SOURCES ... LIBS ...)
function(qv_fuzz)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS} qv_test_loop)
endfunction()
