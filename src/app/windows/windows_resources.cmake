# The Windows exe's resources: the icon, made from the logo at build time (never committed),
# and the version from the project's.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QV_ICON_FILE "${CMAKE_CURRENT_BINARY_DIR}/quorvane.ico")
add_custom_command(OUTPUT "${QV_ICON_FILE}"
  COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/cmake/make_icon.py"
          "${PROJECT_SOURCE_DIR}/assets/branding/logo_dark.png" "${QV_ICON_FILE}"
  DEPENDS "${PROJECT_SOURCE_DIR}/cmake/make_icon.py"
          "${PROJECT_SOURCE_DIR}/assets/branding/logo_dark.png"
  VERBATIM)
configure_file(quorvane.rc.in "${CMAKE_CURRENT_BINARY_DIR}/quorvane.rc" @ONLY)
target_sources(quorvane PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/quorvane.rc")
# windres reads the icon itself: the dependency is not visible to the build otherwise.
set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/quorvane.rc" PROPERTIES
  OBJECT_DEPENDS "${QV_ICON_FILE}")
