# Install rules: the two programs, the support library (shared and static)
# with its C headers, a pkg-config file, a CMake package configuration for
# find_package(folimar_support), the manual pages, and the format guide with
# its examples.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(FOLIMAR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/folimar_support)

# The programs carry their installed search path already in the build tree.
# Left to rewrite it at install time, CMake would give the built programs a
# search path of empty elements ("::::", room for the installed one), and an
# empty element is the current folder to the dynamic loader: a library
# planted where a user runs build/driver/folimar would be loaded. The
# installed one, $ORIGIN/../lib, names no folder of the caller's.
set_target_properties(folimar folimar-dbg folimar-pdf PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
install(TARGETS folimar folimar-dbg folimar-pdf RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The headers include only system headers, so they work as they are under
# include/folimar/: a consumer writes #include <folimar/cla.h>.
get_directory_property(FOLIMAR_SUPPORT_HEADERS
  DIRECTORY ${PROJECT_SOURCE_DIR}/support DEFINITION FOLIMAR_SUPPORT_HEADERS)
list(TRANSFORM FOLIMAR_SUPPORT_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/include/folimar/)
install(FILES ${FOLIMAR_SUPPORT_HEADERS}
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/folimar)

# Consumers see folimar::support (shared) and folimar::support_static.
set_target_properties(folimar_support PROPERTIES EXPORT_NAME support)
set_target_properties(folimar_support_static PROPERTIES EXPORT_NAME support_static)
# The library needs no search path of its own: that is for the programs.
set_target_properties(folimar_support PROPERTIES INSTALL_RPATH "")
install(TARGETS folimar_support folimar_support_static
  EXPORT folimar_supportTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT folimar_supportTargets
  NAMESPACE folimar::
  DESTINATION ${FOLIMAR_CMAKE_DIR})

configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/folimar_supportConfig.cmake.in
  ${PROJECT_BINARY_DIR}/folimar_supportConfig.cmake
  INSTALL_DESTINATION ${FOLIMAR_CMAKE_DIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/folimar_supportConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/folimar_supportConfig.cmake
  ${PROJECT_BINARY_DIR}/folimar_supportConfigVersion.cmake
  DESTINATION ${FOLIMAR_CMAKE_DIR})

# The .pc file finds its prefix from its own place, so the installed tree can
# be moved (or installed with --prefix) without editing it.
set(FOLIMAR_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE ${FOLIMAR_PC_DIR})
  set(FOLIMAR_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
else()
  file(RELATIVE_PATH FOLIMAR_PC_UP /x/${FOLIMAR_PC_DIR} /x)
  string(REGEX REPLACE "/$" "" FOLIMAR_PC_UP "${FOLIMAR_PC_UP}")
  set(FOLIMAR_PC_PREFIX "\${pcfiledir}/${FOLIMAR_PC_UP}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/folimar-support.pc.in
  ${PROJECT_BINARY_DIR}/folimar-support.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/folimar-support.pc DESTINATION ${FOLIMAR_PC_DIR})

install(FILES ${PROJECT_SOURCE_DIR}/man/folimar.1 ${PROJECT_SOURCE_DIR}/man/folimar-dbg.1
  ${PROJECT_SOURCE_DIR}/man/folimar-pdf.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/man/folimar-format.5
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)

# The format guide, as the plain text it is written in, with its picture, and
# the examples it goes through, each a folder to copy and run: the guide's
# under examples/<name>, the bundled bills under examples/conta-luz.
install(FILES ${PROJECT_SOURCE_DIR}/docs/format-guide.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/images DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What the commands write when run by hand in a folder of the source tree is
# left out (.gitignore ignores the same).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/examples/ ${PROJECT_SOURCE_DIR}/examples/
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  PATTERN "*.xml" EXCLUDE PATTERN "*.pdf" EXCLUDE PATTERN "*.png" EXCLUDE
  PATTERN "tovenix.dbg" EXCLUDE)

if(FOLIMAR_BUILD_TESTS)
  # Installs into a folder of the build tree and builds a C program against
  # the installed library, once through pkg-config and once through
  # find_package.
  # A sanitized library needs the sanitizer runtime in the consumer too.
  set(FOLIMAR_CONSUMER_FLAGS "")
  if(FOLIMAR_SANITIZE)
    set(FOLIMAR_CONSUMER_FLAGS "-fsanitize=address,undefined")
  endif()
  add_test(NAME install_consumer
    COMMAND ${PROJECT_SOURCE_DIR}/tests/install/check-install
            ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/install-check
            ${CMAKE_C_COMPILER} ${CMAKE_COMMAND} "${CMAKE_GENERATOR}"
            ${CMAKE_INSTALL_LIBDIR} ${PROJECT_VERSION} "${FOLIMAR_CONSUMER_FLAGS}")
endif()
