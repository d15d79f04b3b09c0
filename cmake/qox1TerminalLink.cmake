# SPDX-License-Identifier: MIT
# How a program links the terminal host. Its start-up is an object that
# nothing in the program refers to, so a plain link would leave it out:
# - a static library is taken in whole: $<LINK_LIBRARY:WHOLE_ARCHIVE> where
#   CMake has it (3.24 and later), else the linker's own --whole-archive and
#   --no-whole-archive around it (also when legacy is true, which
#   QOX1_LEGACY_WHOLE_ARCHIVE asks for, to try that way with a newer CMake);
# - a shared library is kept among the program's needed libraries, even
#   where the linker drops those nothing refers to (--as-needed, Ubuntu's
#   default), between --push-state,--no-as-needed and --pop-state.
# The flags and the library's file are one item, -Wl,FLAG,FILE,FLAG, so
# that CMake places nothing else between them (it would put the library's
# own dependencies there, and take them whole too); the library is named
# again after it as usual, for those dependencies and the build order.
# Used by QOX1's own build and by the installed package (qox1Config.cmake),
# so that both link the same way with the CMake at hand.
#
# qox1_terminal_link(<interface target> <library target> <legacy>)
function(qox1_terminal_link wrapper library legacy)
  get_target_property(type ${library} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set(items "-Wl,--push-state,--no-as-needed,$<TARGET_FILE:${library}>,--pop-state" ${library})
  elseif(legacy OR CMAKE_VERSION VERSION_LESS 3.24)
    set(items "-Wl,--whole-archive,$<TARGET_FILE:${library}>,--no-whole-archive" ${library})
  else()
    set(items "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  endif()
  set_property(TARGET ${wrapper} APPEND PROPERTY INTERFACE_LINK_LIBRARIES ${items})
endfunction()
