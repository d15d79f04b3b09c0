# SPDX-License-Identifier: MIT
# The Debian packages, made by cpack (DEB) from the install's components:
#
#   libqox1-1    runtime      the shared libraries libqox1.so.1, libqox1-script.so.1, libqox1-terminal.so.1
#   libqox1-dev  development  headers, static libraries, the shared libraries' .so links, CMake and
#                             pkg-config files, the documentation
#   qox1-tools   tools        qox1demo, qox1-replay and qox1-screenshots with their manual pages
#
# A build packages what it builds (`cmake --build BUILD --target package`):
# a static one libqox1-dev and qox1-tools, a shared one libqox1-1 and a
# libqox1-dev of its own. tools/debs.sh makes the three from a static and a
# shared build together (docs/packaging.md).
set(QOX1_DEB_REVISION 1)
set(QOX1_DEB_VERSION ${PROJECT_VERSION}-${QOX1_DEB_REVISION})
set(QOX1_DEB_RUNTIME libqox1-${PROJECT_VERSION_MAJOR})
set(QOX1_DEB_MAINTAINER "QOX1 developers <qox1@example.org>")

# Each package's copyright (machine-readable, the licence text from LICENSE)
# and Debian changelog, under /usr/share/doc/PACKAGE. They are installed
# only by a component's own install, as cpack does it, not by a whole
# `cmake --install`.
set(qox1_debian ${PROJECT_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${qox1_debian})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in
  ${PROJECT_SOURCE_DIR}/cmake/debian/changelog)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(FIND "${license}" "Permission is hereby granted" start)
string(SUBSTRING "${license}" ${start} -1 license)
string(STRIP "${license}" license)
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " QOX1_LICENSE_TEXT " ${license}")
# The templates' first line is their licence tag, no part of the file made.
file(READ ${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in text)
string(REGEX REPLACE "^#[^\n]*\n" "" text "${text}")
string(CONFIGURE "${text}" text @ONLY)
file(WRITE ${qox1_debian}/copyright "${text}")
file(READ ${PROJECT_SOURCE_DIR}/cmake/debian/changelog text)
string(REGEX REPLACE "^#[^\n]*\n" "" text "${text}")
file(WRITE ${qox1_debian}/changelog.Debian "${text}")
find_program(QOX1_GZIP gzip)
if(QOX1_GZIP)
  execute_process(COMMAND ${QOX1_GZIP} -9n -c ${qox1_debian}/changelog.Debian
    OUTPUT_FILE ${qox1_debian}/changelog.Debian.gz RESULT_VARIABLE gzip_status)
  if(NOT gzip_status EQUAL 0)
    message(FATAL_ERROR "gzip ${qox1_debian}/changelog.Debian: ${gzip_status}")
  endif()
  foreach(component runtime development tools)
    string(TOUPPER ${component} upper)
    if(component STREQUAL "runtime")
      set(package ${QOX1_DEB_RUNTIME})
    elseif(component STREQUAL "development")
      set(package libqox1-dev)
    else()
      set(package qox1-tools)
    endif()
    set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
    install(FILES ${qox1_debian}/copyright ${qox1_debian}/changelog.Debian.gz
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
      RENAME ${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
  endforeach()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qox1)
set(CPACK_PACKAGE_VENDOR "The QOX1 developers")
set(CPACK_PACKAGE_CONTACT "${QOX1_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QOX1_DEB_MAINTAINER}")
# Each package's description starts with its own synopsis: none shared.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QOX1_DEB_REVISION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Dependencies on other packages' shared libraries from dpkg-shlibdeps: by
# cpack for qox1-tools, and for libqox1-1 by cmake/qox1CPackDeb.cmake, which
# cpack reads as it packs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS OFF)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/qox1CPackDeb.cmake)
set(CPACK_QOX1_BINARY_DIR ${PROJECT_BINARY_DIR})
if(QOX1_SHARED)
  file(GENERATE OUTPUT ${qox1_debian}/shared-objects-$<CONFIG>.txt
    CONTENT "$<TARGET_FILE:qox1>\n$<TARGET_FILE:qox1_script>\n$<TARGET_FILE:qox1_terminal_archive>\n")
  set(CPACK_QOX1_SHARED_OBJECTS_LISTS ${qox1_debian}/shared-objects-*.txt)
endif()
# libqox1-1's control files: the shlibs file, which tells dpkg-shlibdeps
# which package a program linked with these libraries depends on, and the
# ldconfig trigger.
set(qox1_runtime_control ${qox1_debian}/runtime-control)
file(MAKE_DIRECTORY ${qox1_runtime_control})
set(shlibs "")
foreach(name qox1 qox1-script qox1-terminal)
  string(APPEND shlibs "lib${name} ${PROJECT_VERSION_MAJOR} ${QOX1_DEB_RUNTIME} (>= ${PROJECT_VERSION})\n")
endforeach()
file(WRITE ${qox1_runtime_control}/shlibs "${shlibs}")
file(WRITE ${qox1_runtime_control}/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${qox1_runtime_control}/shlibs ${qox1_runtime_control}/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The packages of the components this build has (tools/debs.sh names all
# three).
set(CPACK_COMPONENTS_ALL development)
if(QOX1_SHARED)
  list(APPEND CPACK_COMPONENTS_ALL runtime)
endif()
if(QOX1_BUILD_DEMO)
  list(APPEND CPACK_COMPONENTS_ALL tools)
endif()

set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "data entry, menus and screen control for text screens: shared libraries
QOX1 is a C++ library of data entry, menuing and screen control for 80 x 25
text screens: forms of fields edited in place under picture masks or printf
formats, light-bar menus with hot keys, colours, windows and boxes, a screen
blanker and an on-screen clock, date utilities. A program written against it
runs in a real terminal through the terminal host, or from a test,
deterministically, through the script host.

This package holds the shared libraries: libqox1 and the two hosts,
libqox1-terminal and libqox1-script.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libncurses-dev")
if(QOX1_SHARED)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${QOX1_DEB_RUNTIME} (= ${QOX1_DEB_VERSION}), libncurses-dev")
endif()
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "data entry, menus and screen control for text screens: development files
QOX1 is a C++ library of data entry, menuing and screen control for 80 x 25
text screens: forms of fields edited in place under picture masks or printf
formats, light-bar menus with hot keys, colours, windows and boxes, a screen
blanker and an on-screen clock, date utilities.

This package holds what a program needs to be built with QOX1: the headers,
the static libraries, the links to the shared ones, the CMake package
(find_package(qox1)) and the pkg-config files (qox1, qox1-terminal,
qox1-script), and the reference documentation.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION devel)
if(QOX1_SHARED)
  # Tools linked with this build's shared libraries, which dpkg-shlibdeps
  # finds where they were built; no package has them yet.
  set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${QOX1_DEB_RUNTIME} (= ${QOX1_DEB_VERSION})")
  if(CMAKE_LIBRARY_OUTPUT_DIRECTORY)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
  else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
  endif()
endif()
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "demonstration and test tools of the QOX1 text-screen library
qox1demo shows what the QOX1 library does in a terminal: menus, data entry
screens of character and numeric fields with help and checks, record files,
the screen blanker and the clock. A session of it recorded with QOX1_RECORD
replays with qox1-replay, which says whether the program did exactly the same
again; qox1-screenshots draws its screens as SVG pictures.")

include(CPack)
