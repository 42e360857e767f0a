# The downloads' builds: what each one is built with, written here alone.
# A build names itself with -DBMLEVEL_RELEASE=NAME (the Makefile's static,
# windows and web targets; debian/rules):
#
#   linux-static  the Linux program (make static): the C library linked
#                 in, stripped. With a cross toolchain file it is the same
#                 build for another processor.
#   windows       bmlevel.exe (make windows), with cmake/mingw-w64-x86_64.cmake
#   web           the web page (make web), with Emscripten
#   deb           the Debian package: Debian's flags (dpkg-buildflags, as
#                 debian/rules asks for them) and nothing else
#
# The first three take none of the builder's CXXFLAGS or LDFLAGS, which
# CMake would otherwise read from the environment on the first configure:
# the flags below are set in the cache before the compilers are looked at,
# and again on every configure. scripts/release and scripts/deb also run
# every build in an environment cleared of such settings (scripts/clean-env).
#
# Each build maps the source folder out of what it builds, so the same
# sources give the same bytes in any folder. The flag is given to CMake as
# one list element, never inside a flags string, so a folder whose name
# holds spaces or quotes reaches the compiler whole.
#
# Included before project(): only the cache is set here.

set(bmlevel_release_builds linux-static windows web deb)
if(NOT BMLEVEL_RELEASE IN_LIST bmlevel_release_builds)
  message(FATAL_ERROR "BMLEVEL_RELEASE is '${BMLEVEL_RELEASE}': give one of ${bmlevel_release_builds}")
endif()

# Per build: the build type, its optimisation flags, the flags beyond
# them, the linker's flags, and whether the program is fully static.
# Built for size: with -Os the x86-64 program's peak memory on the first
# screen is about 0.2 MB below -O3's and its start no slower
# (docs/performance.md); the ARM programs are built the same.
set(release_type_linux-static Release)
set(release_optimise_linux-static "-Os -DNDEBUG")
set(release_cxx_flags_linux-static "")
set(release_link_flags_linux-static "-s")
set(release_fully_static_linux-static ON)

set(release_type_windows Release)
set(release_optimise_windows "-O3 -DNDEBUG")
set(release_cxx_flags_windows "")
set(release_link_flags_windows "")  # CMakeLists.txt strips a Release .exe
set(release_fully_static_windows OFF)

# The site's program is downloaded by every visitor: built for size, with
# the waits' instrumentation (cmake/web.cmake) the larger part of it. The
# optimisation flags reach the link too, where Emscripten optimises again.
set(release_type_web Release)
set(release_optimise_web "-Oz -DNDEBUG")
set(release_cxx_flags_web "")
set(release_link_flags_web "")
set(release_fully_static_web OFF)

set(release_build ${BMLEVEL_RELEASE})
if(NOT release_build STREQUAL "deb")
  set(CMAKE_BUILD_TYPE ${release_type_${release_build}} CACHE STRING "The release's build type" FORCE)
  string(TOUPPER ${release_type_${release_build}} release_type_upper)
  set(CMAKE_CXX_FLAGS_${release_type_upper} "${release_optimise_${release_build}}" CACHE STRING
      "The release's optimisation flags" FORCE)
  set(CMAKE_CXX_FLAGS "${release_cxx_flags_${release_build}}" CACHE STRING "The release's compiler flags" FORCE)
  set(CMAKE_EXE_LINKER_FLAGS "${release_link_flags_${release_build}}" CACHE STRING "The release's linker flags" FORCE)
  set(BMLEVEL_FULLY_STATIC ${release_fully_static_${release_build}} CACHE BOOL
      "Link bmlevel fully static, the C library included (Linux)" FORCE)
endif()

# No path of the folder it was built in: given to each compile, and to the
# compiler driver that links, which passes it on to whatever it compiles
# at that step.
set(bmlevel_release_path_map "-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=")
