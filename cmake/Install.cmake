# Installing Vellum like any Linux program: `cmake --install` puts the manager and the stream tool
# into the prefix's bin/ (the desktop entry and the icon come from packaging/), and `cpack -G DEB`
# makes a Debian package of the same files. The agent and the updater need no files of their own
# at run time: the programs that hand them out carry them embedded.
include(GNUInstallDirs)

install(TARGETS vlstream RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(VELLUM_BUILD_GUI)
  install(TARGETS vellum-manager RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
add_subdirectory(packaging)
# Every Debian package states its copyright and licence in doc/<package>/copyright.
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vellum)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellum)
set(CPACK_PACKAGE_CONTACT "Vellum developers <vellum@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Auto-update authoring tool")
# The long description, in lines of Debian's width.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Vellum describes one product and how the copies installed on users' computers"
  "find, download and install newer versions: it writes the client configuration,"
  "the client agent, the server information files and the deployment instructions."
  "The package holds the manager, vellum-manager, and the command-line tool vlstream.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The libraries the programs link (Qt 6, libcurl, OpenSSL) become dependencies through
# dpkg-shlibdeps. Not seen by it: the certificates HTTPS transfers check servers against, the
# icon theme the icons go into, and the opener of web addresses.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "ca-certificates, hicolor-icon-theme, xdg-utils, qt6-gtk-platformtheme | qt6-xdgdesktopportal-platformtheme")
include(CPack)
