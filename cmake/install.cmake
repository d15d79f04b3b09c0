# SPDX-License-Identifier: MIT
# What `cmake --install` and `cpack` put under the prefix: the libraries, the
# public headers, the CMake package, the pkg-config files and the
# documentation (component development), the shared libraries themselves
# (runtime), the demonstration and its tools with their manual pages
# (tools); and the Debian packages of these three (cmake/debian.cmake).
include(CMakePackageConfigHelpers)

set(QOX1_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qox1)

# A static and a shared build may be installed under one prefix (the Debian
# packages hold both): each has its own export file, and qox1Config.cmake
# takes one of them.
if(QOX1_SHARED)
  set(qox1_kind Shared)
  set(qox1_installed qox1 qox1_script qox1_terminal_archive)
else()
  set(qox1_kind Static)
  set(qox1_installed qox1 qox1_host qox1_script qox1_terminal_archive)
endif()
# A shared library is read, not run: no execute bits (Debian's rule too).
install(TARGETS ${qox1_installed} EXPORT qox1${qox1_kind}Targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(DIRECTORY include/qox1 DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development
  PATTERN "*.in" EXCLUDE)
install(FILES ${PROJECT_BINARY_DIR}/include/qox1/version.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qox1
  COMPONENT development)
install(EXPORT qox1${qox1_kind}Targets NAMESPACE qox1:: DESTINATION ${QOX1_CMAKE_DIR} COMPONENT development)

configure_package_config_file(cmake/qox1Config.cmake.in ${PROJECT_BINARY_DIR}/qox1Config.cmake
  INSTALL_DESTINATION ${QOX1_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/qox1ConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/qox1Config.cmake ${PROJECT_BINARY_DIR}/qox1ConfigVersion.cmake
  cmake/qox1TerminalLink.cmake cmake/qox1ReplayTest.cmake cmake/qox1ReplayTestRun.cmake
  DESTINATION ${QOX1_CMAKE_DIR} COMPONENT development)

# pkg-config: a static terminal host names the curses libraries a program
# must link with it, and the static script host the host library beside it;
# for shared ones their own libraries bring these along, and the names are
# there only for `pkg-config --static`.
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
set(qox1_terminal_needs " -lqox1-host")
foreach(name ${qox1_curses})
  string(APPEND qox1_terminal_needs " -l${name}")
endforeach()
if(QOX1_SHARED)
  set(QOX1_TERMINAL_LIBS "")
  set(QOX1_TERMINAL_PRIVATE_LIBS "${qox1_terminal_needs}")
  set(QOX1_SCRIPT_LIBS "")
  set(QOX1_SCRIPT_PRIVATE_LIBS " -lqox1-host")
else()
  set(QOX1_TERMINAL_LIBS "${qox1_terminal_needs}")
  set(QOX1_TERMINAL_PRIVATE_LIBS "")
  set(QOX1_SCRIPT_LIBS " -lqox1-host")
  set(QOX1_SCRIPT_PRIVATE_LIBS "")
endif()
file(RELATIVE_PATH QOX1_PC_UP /p/${CMAKE_INSTALL_LIBDIR}/pkgconfig /p)
foreach(pc qox1 qox1-terminal qox1-script)
  configure_file(cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    COMPONENT development)
endforeach()

# Laid out as in the tree, so that the README's links hold.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT development)
if(EXISTS ${PROJECT_SOURCE_DIR}/docs)
  install(DIRECTORY docs DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT development)
endif()

# The demonstration and its tools, each with a manual page (compressed, as
# Debian has them).
if(QOX1_BUILD_DEMO)
  install(TARGETS qox1demo qox1-replay qox1-screenshots RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  find_program(QOX1_GZIP gzip)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man)
  foreach(page qox1demo qox1-replay qox1-screenshots)
    set(source ${PROJECT_SOURCE_DIR}/man/${page}.1)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    if(QOX1_GZIP)
      execute_process(COMMAND ${QOX1_GZIP} -9n -c ${source} OUTPUT_FILE ${PROJECT_BINARY_DIR}/man/${page}.1.gz
        RESULT_VARIABLE gzip_status)
      if(NOT gzip_status EQUAL 0)
        message(FATAL_ERROR "gzip ${source}: ${gzip_status}")
      endif()
      install(FILES ${PROJECT_BINARY_DIR}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
    else()
      install(FILES ${source} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
    endif()
  endforeach()
endif()

# Whatever the rules above install, so that a build of this target is enough
# for `cmake --install` (tools/demo.sh builds it).
add_custom_target(qox1_installed)
add_dependencies(qox1_installed ${qox1_installed})
if(QOX1_BUILD_DEMO)
  add_dependencies(qox1_installed qox1demo qox1-replay qox1-screenshots)
endif()

include(${PROJECT_SOURCE_DIR}/cmake/debian.cmake)
