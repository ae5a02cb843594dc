# The Windows build (cross-built with cmake/windows/mingw-w64-x86_64.cmake): libshine,
# libmpg123 and TagLib from Debian's source packages as DLLs, and every program with its DLLs in one folder,
# ${CMAKE_BINARY_DIR}/program. There is no Qt for Windows here: the windows are Win32's (the
# window parts build whenever WIN32 is set), and the Qt parts stay out.
set(CORVANE_BUILD_GUI OFF CACHE BOOL "" FORCE)
set(CORVANE_BUILD_BENCH OFF CACHE BOOL "" FORCE)
set(CORVANE_BUILD_FUZZ OFF CACHE BOOL "" FORCE)

if(DEFINED ENV{CORVANE_CACHE})
  set(_corvane_cache "$ENV{CORVANE_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(_corvane_cache "$ENV{XDG_CACHE_HOME}/corvane")
else()
  set(_corvane_cache "$ENV{HOME}/.cache/corvane")
endif()
# Where the Windows builds of the libraries are kept (built when out of date): one folder per lock
# file, so that worktrees on different locks do not rebuild each other's.
file(SHA256 ${CMAKE_SOURCE_DIR}/cmake/windows/sources.lock _corvane_lock_sum)
string(SUBSTRING "${_corvane_lock_sum}" 0 12 _corvane_lock_sum)
set(CORVANE_WINDOWS_DEPS "${_corvane_cache}/windows-deps-${_corvane_lock_sum}")

# Built once into the cache; later runs find them current and return at once.
execute_process(
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/windows-deps.sh build ${CORVANE_WINDOWS_DEPS}
  RESULT_VARIABLE _corvane_deps_failed)
if(_corvane_deps_failed)
  message(FATAL_ERROR "The Windows libraries could not be built (see above); "
                      "scripts/setup.sh --windows fetches what they need.")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/cmake/windows/sources.lock ${CMAKE_SOURCE_DIR}/cmake/windows/shine/CMakeLists.txt)

# The same target names as the Linux build's pkg-config targets, so the libraries link alike.
function(corvane_windows_library target dll implib)
  add_library(${target} SHARED IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${CORVANE_WINDOWS_DEPS}/bin/${dll}
    IMPORTED_IMPLIB ${CORVANE_WINDOWS_DEPS}/lib/${implib}
    INTERFACE_INCLUDE_DIRECTORIES ${CORVANE_WINDOWS_DEPS}/include)
endfunction()
corvane_windows_library(PkgConfig::SHINE libshine-3.dll libshine.dll.a)
corvane_windows_library(PkgConfig::MPG123 libmpg123.dll libmpg123.dll.a)
corvane_windows_library(PkgConfig::TAGLIB libtag.dll libtag.dll.a)
# This libmpg123 offers only its 64-bit file offset functions (mpg123_seek_64 and so on); its
# header picks those names when off_t is 64 bits wide.
set_property(TARGET PkgConfig::MPG123 PROPERTY INTERFACE_COMPILE_DEFINITIONS _FILE_OFFSET_BITS=64)
find_package(Threads REQUIRED)

# LGPL: the libraries are shipped as DLLs beside the program, with their licences.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/program)
file(COPY ${CORVANE_WINDOWS_DEPS}/bin/libshine-3.dll ${CORVANE_WINDOWS_DEPS}/bin/libmpg123.dll
     ${CORVANE_WINDOWS_DEPS}/bin/libtag.dll DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
file(COPY ${CORVANE_WINDOWS_DEPS}/licences DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
# Corvane's own licence goes with them, in the zip and in the setup program alike.
configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/licences/corvane.LICENSE
               COPYONLY)
# Where their source comes from: the Debian source packages named (and pinned) by the lock file.
file(READ ${CMAKE_SOURCE_DIR}/cmake/windows/sources.lock _corvane_lock)
file(WRITE ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/licences/SOURCES.txt
  "libshine-3.dll, libmpg123.dll and libtag.dll are free software under the GNU LGPL (see the\n"
  "files beside this one). They were built from these Debian source packages, with Debian's\n"
  "patches and no others (https://deb.debian.org/debian/pool/main/); libshine's build file\n"
  "is Corvane's cmake/windows/shine/CMakeLists.txt, as the package builds with autotools:\n\n"
  "${_corvane_lock}")

add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
# The C++ runtime and the thread library are linked in; only the LGPL libraries are DLLs.
target_link_options(corvane_options INTERFACE -static)

# The icon (resource 128) and version information of the programs, from the program's icon.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(CORVANE_ICO ${CMAKE_BINARY_DIR}/resources/corvane.ico)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/resources)
execute_process(
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/resources/windows/png_to_ico.py
    ${CORVANE_ICO} ${CMAKE_SOURCE_DIR}/resources/corvane.png
  COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/resources/corvane.png ${CMAKE_SOURCE_DIR}/resources/windows/png_to_ico.py)
set(CORVANE_WINDOWS_RC ${CMAKE_BINARY_DIR}/resources/corvane.rc)
configure_file(${CMAKE_SOURCE_DIR}/resources/windows/corvane.rc.in ${CORVANE_WINDOWS_RC} @ONLY)
# corvane.exe's: the same, and its manifest.
set(CORVANE_MANIFEST ${CMAKE_BINARY_DIR}/resources/corvane.exe.manifest)
configure_file(${CMAKE_SOURCE_DIR}/resources/windows/corvane.exe.manifest.in ${CORVANE_MANIFEST}
  @ONLY)
set(CORVANE_WINDOW_RC ${CMAKE_BINARY_DIR}/resources/corvane-window.rc)
configure_file(${CMAKE_SOURCE_DIR}/resources/windows/corvane-window.rc.in ${CORVANE_WINDOW_RC}
  @ONLY)
enable_language(RC)
