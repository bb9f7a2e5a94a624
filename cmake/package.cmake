# The Debian package. In a build folder, `cpack -G DEB` makes
# folimar_<version>_<arch>.deb from everything the install rules install, so
# a program or a manual page that comes with its own install() rule is in the
# package without a change here. The package's own files are in
# cmake/debian/: the changelog, the copyright file, the ldconfig trigger and
# the lintian overrides; finish-package.cmake puts them in and compresses the
# manual pages as Debian wants them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME folimar)
set(CPACK_PACKAGE_VENDOR "the folimar developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "converter from report spools to XML page descriptions")
set(CPACK_PACKAGE_DESCRIPTION
  "folimar reads the text spool of a report or form run and a format file
in a small layout language, and writes one XML page description per job
for a PDF renderer: texts, lines, rectangles, images and barcodes, with
rounded frames and MD5 signature texts as PCL 5 and HP-GL/2 sequences.
folimar-dbg writes a log file instead of trace lines, and folimar-pdf
draws the page descriptions into PDF and PNG files.
.
The package also holds the support library (string list, barcode
patterns, BMP loader, character-set conversions), shared and static, with
its C headers, a pkg-config file and a CMake package.")
set(FOLIMAR_PACKAGE_MAINTAINER "folimar developers <folimar@example.org>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${FOLIMAR_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FOLIMAR_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The run-time dependencies are what dpkg-shlibdeps finds in the programs and
# the library, never a list kept by hand; the shlibs file and the ldconfig
# trigger let the system find the library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# What no library names: the renderer finds the Liberation faces through
# fontconfig at run time, and stops without them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2 | fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)

set(CPACK_FOLIMAR_DEBIAN_DIR ${CMAKE_CURRENT_LIST_DIR}/debian)
set(CPACK_FOLIMAR_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_FOLIMAR_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/finish-package.cmake)
include(CPack)

if(FOLIMAR_BUILD_TESTS AND NOT FOLIMAR_SANITIZE)
  # Builds the package from the sources in a folder of the build tree, as the
  # README says, and runs the programs unpacked from it. The package is made
  # from a plain build, so the sanitizer build does not run it again.
  add_test(NAME package_deb
    COMMAND ${PROJECT_SOURCE_DIR}/tests/package/check-package
            ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/package-check
            ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER} ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND})
  set_tests_properties(package_deb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
