# What the Linux package installs, all in the component "quorvane": the program in its own
# folder with the assets and the icon font beside it (it finds them from its own path), a
# command in the PATH, a desktop entry and the logo's mark as icons in the hicolor theme.
set(QV_PROGRAM_DIR "lib/quorvane")

install(TARGETS quorvane quorvane-file-dialog RUNTIME DESTINATION "${QV_PROGRAM_DIR}"
        COMPONENT quorvane)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/assets/" DESTINATION "${QV_PROGRAM_DIR}/assets"
        COMPONENT quorvane)
install(FILES "${PROJECT_SOURCE_DIR}/.cache/fonts/material-icons-round.woff2"
        DESTINATION "${QV_PROGRAM_DIR}/fonts" COMPONENT quorvane)

# Relative, so that the link also works inside an unpacked or relocated root.
file(CREATE_LINK "../${QV_PROGRAM_DIR}/quorvane" "${CMAKE_CURRENT_BINARY_DIR}/quorvane-command"
     SYMBOLIC)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/quorvane-command" DESTINATION bin RENAME quorvane
        COMPONENT quorvane)

configure_file(quorvane.desktop.in "${CMAKE_CURRENT_BINARY_DIR}/quorvane.desktop" @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/quorvane.desktop" DESTINATION share/applications
        COMPONENT quorvane)

# Made from the logo at build time; only a package build asks for them.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QV_ICON_STAMP "${CMAKE_CURRENT_BINARY_DIR}/hicolor/.made")
add_custom_command(OUTPUT "${QV_ICON_STAMP}"
  COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/cmake/make_icon.py"
          "${PROJECT_SOURCE_DIR}/assets/branding/logo_dark.png" --hicolor
          "${CMAKE_CURRENT_BINARY_DIR}/hicolor" quorvane
  COMMAND ${CMAKE_COMMAND} -E touch "${QV_ICON_STAMP}"
  DEPENDS "${PROJECT_SOURCE_DIR}/cmake/make_icon.py"
          "${PROJECT_SOURCE_DIR}/assets/branding/logo_dark.png"
  VERBATIM)
add_custom_target(quorvane_icons DEPENDS "${QV_ICON_STAMP}")
install(DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/hicolor" DESTINATION share/icons
        COMPONENT quorvane PATTERN ".made" EXCLUDE)
