# SPDX-License-Identifier: MIT
# Read by cpack as it makes the packages (CPACK_PROJECT_CONFIG_FILE, set in
# cmake/debian.cmake). libqox1-1's Depends, from dpkg-shlibdeps on the
# shared libraries as built: cpack's own run of it would come with a
# postinst and postrm that call ldconfig, where Debian wants the ldconfig
# trigger the package has instead.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_QOX1_SHARED_OBJECTS_LISTS)
  file(GLOB lists ${CPACK_QOX1_SHARED_OBJECTS_LISTS})
  find_program(CPACK_QOX1_SHLIBDEPS dpkg-shlibdeps)
  if(lists AND CPACK_QOX1_SHLIBDEPS)
    list(GET lists 0 list)
    file(STRINGS ${list} objects)
    set(search "")
    foreach(object IN LISTS objects)
      get_filename_component(dir ${object} DIRECTORY)
      list(APPEND search "-l${dir}")
    endforeach()
    list(REMOVE_DUPLICATES search)
    # dpkg-shlibdeps wants a debian/control where it runs; the libraries'
    # links to one another are QOX1's own, known to no package yet.
    set(work ${CPACK_QOX1_BINARY_DIR}/debian/shlibdeps)
    file(MAKE_DIRECTORY ${work}/debian)
    file(WRITE ${work}/debian/control "")
    execute_process(COMMAND ${CPACK_QOX1_SHLIBDEPS} -O --ignore-missing-info ${search} ${objects}
      WORKING_DIRECTORY ${work} OUTPUT_VARIABLE depends ERROR_VARIABLE errors RESULT_VARIABLE status
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0 OR NOT depends MATCHES "^shlibs:Depends=")
      message(FATAL_ERROR "dpkg-shlibdeps on ${objects}: ${errors}")
    endif()
    string(REGEX REPLACE "^shlibs:Depends=" "" CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${depends}")
  endif()
endif()
