# Libraries every flavour shares, found once here so that modules only link targets.
#
# The Windows build takes header-only libraries from the same Debian packages as the Linux
# build: their folders are linked into a build-local include folder, so the cross compiler
# sees them without seeing the rest of the Linux headers.

find_package(Threads REQUIRED)

if(WIN32)
  set(QV_HOST_INCLUDE "${CMAKE_BINARY_DIR}/host-include")
  file(MAKE_DIRECTORY "${QV_HOST_INCLUDE}")
  foreach(dir nlohmann boost)
    if(NOT EXISTS "/usr/include/${dir}")
      message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/setup")
    endif()
    file(CREATE_LINK "/usr/include/${dir}" "${QV_HOST_INCLUDE}/${dir}" SYMBOLIC)
  endforeach()
  add_library(qv_host_headers INTERFACE)
  target_include_directories(qv_host_headers SYSTEM INTERFACE "${QV_HOST_INCLUDE}")
  add_library(nlohmann_json::nlohmann_json ALIAS qv_host_headers)
  add_library(qv_boost_headers ALIAS qv_host_headers)
else()
  find_package(nlohmann_json 3 REQUIRED)
  find_package(Boost 1.81 REQUIRED)
  add_library(qv_boost_headers ALIAS Boost::headers)
endif()

if(QV_BUILD_TESTS)
  if(WIN32)
    # Debian ships GoogleTest as source too; the Windows build compiles it.
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
    foreach(lib gtest gtest_main gmock gmock_main)
      if(NOT TARGET GTest::${lib})
        add_library(GTest::${lib} ALIAS ${lib})
      endif()
    endforeach()
  else()
    find_package(GTest REQUIRED)
  endif()
  include(GoogleTest)
endif()
