# The Debian package (make package): what `cmake --install` puts under /usr,
# with its dependencies, as kestrum_<version>_<architecture>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrum)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(KESTRUM_MAINTAINER "Halvorwick <kestrum@halvorwick.example>")
set(CPACK_PACKAGE_CONTACT "${KESTRUM_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write a CSV listing of a directory tree")
set(CPACK_PACKAGE_DESCRIPTION
  "Kestrum writes a listing of one directory, or of it and every directory below
it, into a CSV file: one line per entry with its name or full path and, as
chosen, its last-write time, its size and its attribute tokens. It has a small
window with a Japanese interface, and writes a listing unattended, without a
window where there is no display, when given a directory and an output file.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.halvorwick.example/")
# The libraries, from dpkg-shlibdeps; the toolkit's X11 platform plugin and
# the Japanese font of every label, which no library link names.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-ipafont-gothic")
# Wayland without XWayland; the toolkit's file and message dialogs in Japanese;
# xdg-open, through which a double-click on the output file's box opens it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# The licence (LICENSE) in Debian's machine-readable copyright format: its
# holder, then its terms indented, an empty line as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
if(NOT licence MATCHES "\nCopyright \\(C\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE: no copyright line followed by the terms")
endif()
set(copyright_holder "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" licence_text)
string(REPLACE "\n\n" "\n.\n" licence_text "${licence_text}")
string(REPLACE "\n" "\n " licence_text " ${licence_text}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/debian/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Kestrum

Files: *
Copyright: @copyright_holder@
License: Expat
@licence_text@
" @ONLY)

# The package's changelog, which Debian wants of every package: this
# version's release (a package without a Debian revision names it changelog.gz).
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog CONTENT
"kestrum (@PROJECT_VERSION@) unstable; urgency=medium

  * Kestrum @PROJECT_VERSION@.

 -- @KESTRUM_MAINTAINER@  Sun, 13 Dec 2026 00:00:00 +0000
" @ONLY)
execute_process(COMMAND gzip -n -9 -k -f changelog WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/debian
  COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_BINARY_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
  DESTINATION share/doc/kestrum)
