# Removes what the last install from a build folder installed: the files its
# install manifest lists, under DESTDIR when that is set, as they were
# installed. Folders stay: they may have been there before the install, or
# hold files of others.
#   cmake -DMANIFEST=build-install/install_manifest.txt -P cmake/uninstall.cmake
if(NOT DEFINED MANIFEST OR NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "uninstall: ${MANIFEST} not found: nothing was installed from that build folder")
endif()
file(STRINGS "${MANIFEST}" installed)
foreach(file IN LISTS installed)
  set(path "$ENV{DESTDIR}${file}")
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    message(FATAL_ERROR "uninstall: ${path} is a folder now, not the file that was installed; left alone")
  elseif(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing: ${path}")
    file(REMOVE "${path}")
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
      message(FATAL_ERROR "uninstall: ${path} could not be removed")
    endif()
  else()
    message(STATUS "Not there: ${path}")
  endif()
endforeach()
