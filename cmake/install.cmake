# SPDX-License-Identifier: MIT
# What `cmake --install` and `cpack` put under the prefix: the libraries, the
# public headers, the CMake package and the pkg-config files.
include(CMakePackageConfigHelpers)

set(QOX1_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qox1)

install(TARGETS qox1 qox1_host qox1_script qox1_terminal_archive qox1_terminal EXPORT qox1Targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY include/qox1 DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT qox1Targets NAMESPACE qox1:: DESTINATION ${QOX1_CMAKE_DIR})

configure_package_config_file(cmake/qox1Config.cmake.in ${PROJECT_BINARY_DIR}/qox1Config.cmake
  INSTALL_DESTINATION ${QOX1_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/qox1ConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/qox1Config.cmake ${PROJECT_BINARY_DIR}/qox1ConfigVersion.cmake
  DESTINATION ${QOX1_CMAKE_DIR})

# pkg-config: the terminal host is a static library, so its file names the
# curses libraries a program must link with it.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(QOX1_NCURSESW QUIET ncursesw)
endif()
if(QOX1_NCURSESW_FOUND)
  set(qox1_curses ${QOX1_NCURSESW_LIBRARIES})
else()
  set(qox1_curses "")
  foreach(lib ${CURSES_LIBRARIES})
    get_filename_component(name ${lib} NAME_WE)
    string(REGEX REPLACE "^lib" "" name ${name})
    list(APPEND qox1_curses ${name})
  endforeach()
endif()
set(QOX1_CURSES_LIBS "")
foreach(name ${qox1_curses})
  string(APPEND QOX1_CURSES_LIBS " -l${name}")
endforeach()
file(RELATIVE_PATH QOX1_PC_UP /p/${CMAKE_INSTALL_LIBDIR}/pkgconfig /p)
foreach(pc qox1 qox1-terminal qox1-script)
  configure_file(cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

# Laid out as in the tree, so that the README's links hold.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(EXISTS ${PROJECT_SOURCE_DIR}/docs)
  install(DIRECTORY docs DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# A Debian package of the same install (cpack -G DEB).
set(CPACK_PACKAGE_NAME qox1-dev)
set(CPACK_PACKAGE_VENDOR "QOX1")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "QOX1 developers")
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libncurses-dev")
set(CPACK_GENERATOR DEB)
include(CPack)
