# The portable code, built for every system, is the files at the top of each area under src/
# (what one system alone builds sits in the areas' qt/, posix/ and win32/ folders, and in the
# sound backends' alsa/, pulse/ and winmm/). It includes no Qt header and no Windows header,
# itself or through the headers it includes (ours, followed to the end). Run with
#   cmake -DSOURCE_DIR=<repository> -P NoQtAboveTheWindowServices.cmake
cmake_minimum_required(VERSION 3.25)
set(_shared)
foreach(area app conversion library recording settings sound system ui)
  file(GLOB _files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/src/${area}/*.h"
    "${SOURCE_DIR}/src/${area}/*.cpp")
  list(APPEND _shared ${_files})
endforeach()
# The bridge from ui::Dialog to the window system's side that the build chooses.
list(REMOVE_ITEM _shared src/ui/Dialog.cpp src/ui/DialogWindow.h)
if(NOT _shared)
  message(FATAL_ERROR "No portable files found under ${SOURCE_DIR}/src")
endif()

# The Windows headers that the Win32 parts use. The resources' ids include windows.h on Windows
# alone, to keep their names from its macros; only our sources are held to this.
set(_windows_headers
  "windows|winbase|winuser|windef|commctrl|uxtheme|mmsystem|mmreg|shellapi|shlobj|shobjidl|objbase|ole2")

set(_seen)
set(_failures)
set(_queue)
foreach(file IN LISTS _shared)
  list(APPEND _queue "${file}|${file}")
endforeach()
while(_queue)
  list(POP_FRONT _queue entry)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 file)
  list(GET entry 1 chain)
  if(file IN_LIST _seen)
    continue()
  endif()
  list(APPEND _seen "${file}")
  if(NOT EXISTS "${SOURCE_DIR}/${file}")
    list(APPEND _failures "${chain}: no such file")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    if(line MATCHES "[<\"](Q[A-Za-z0-9_]*|qt[a-z0-9_]*\\.h|Qt[A-Za-z]+/[^>\"]*)[>\"]")
      list(APPEND _failures "${chain} includes ${CMAKE_MATCH_1}")
    elseif(file MATCHES "^src/" AND line MATCHES "[<\"](${_windows_headers})\\.h[>\"]")
      list(APPEND _failures "${chain} includes ${CMAKE_MATCH_1}.h")
    elseif(line MATCHES "\"([^\"]+)\"")
      set(included "${CMAKE_MATCH_1}")
      foreach(root src .)
        if(EXISTS "${SOURCE_DIR}/${root}/${included}")
          file(RELATIVE_PATH rel "${SOURCE_DIR}" "${SOURCE_DIR}/${root}/${included}")
          list(APPEND _queue "${rel}|${chain} -> ${rel}")
          break()
        endif()
      endforeach()
    endif()
  endforeach()
endwhile()

list(LENGTH _seen checked)
if(_failures)
  list(JOIN _failures "\n  " text)
  message(FATAL_ERROR "Qt or Windows reaches the portable code:\n  ${text}")
endif()
message(STATUS "No Qt or Windows header in the ${checked} files of the portable code")
