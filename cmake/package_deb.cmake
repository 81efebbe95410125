# The Debian package (cpack -G DEB), built by `scripts/package --deb` from the release flavour.
# Only the component "quorvane" goes in: no test or benchmark library installs anything.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR Quorvane)
set(CPACK_PACKAGE_CONTACT "Quorvane developers <dev@quorvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quorvane desktop app")
set(CPACK_PACKAGE_DESCRIPTION
    "The Quorvane service in one window, shown by the Chromium browser engine.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quorvane)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};quorvane;quorvane;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${QV_HOME_HOST}/")
# The Qt and C++ libraries come from dpkg-shlibdeps; the engine is started as a program and
# the text font is found through fontconfig, so neither shows in the binary's imports.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "chromium, fonts-roboto")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme")
# The package's build builds its own targets; installing never builds everything else.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
