# Run by cpack after the install into the staging folder, before the package
# is made: the changelog (whose top entry must be the project's version) and
# the copyright file go to the documentation folder, the lintian overrides to
# theirs, and every manual page and the format guide are compressed. gzip -n leaves the time out, so the same tree gives the same
# package.
set(raiz ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(fonte ${CPACK_FOLIMAR_DEBIAN_DIR})

file(STRINGS ${fonte}/changelog primeira LIMIT_COUNT 1)
string(REGEX MATCH "^${CPACK_PACKAGE_NAME} \\(([^)]+)\\)" _ "${primeira}")
if(NOT CMAKE_MATCH_1 STREQUAL CPACK_PACKAGE_VERSION)
  message(FATAL_ERROR "cmake/debian/changelog: the top entry is version "
    "[${CMAKE_MATCH_1}], the project's is ${CPACK_PACKAGE_VERSION}: add an entry for it")
endif()

set(doc ${raiz}/${CPACK_FOLIMAR_DOCDIR})
file(MAKE_DIRECTORY ${doc})
file(COPY ${fonte}/copyright ${fonte}/changelog DESTINATION ${doc}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The lintian warnings the package keeps, each with its reason.
file(MAKE_DIRECTORY ${raiz}/share/lintian/overrides)
file(COPY_FILE ${fonte}/lintian-overrides ${raiz}/share/lintian/overrides/${CPACK_PACKAGE_NAME})
file(CHMOD ${raiz}/share/lintian/overrides/${CPACK_PACKAGE_NAME}
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

file(GLOB_RECURSE paginas ${raiz}/${CPACK_FOLIMAR_MANDIR}/*)
# The guide is read with zless, as Debian keeps the larger documents; the
# examples stay as they are, to be copied and run.
foreach(arquivo ${doc}/changelog ${doc}/format-guide.md ${paginas})
  if(NOT arquivo MATCHES "\\.gz$")
    execute_process(COMMAND gzip -9nf ${arquivo} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "gzip ${arquivo} failed")
    endif()
  endif()
endforeach()
