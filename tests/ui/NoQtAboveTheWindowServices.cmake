# The code above the window services builds for every window system, so none of it may include a
# Qt header, itself or through the headers it includes (ours, followed to the end). Run with
#   cmake -DSOURCE_DIR=<repository> -P NoQtAboveTheWindowServices.cmake
cmake_minimum_required(VERSION 3.25)
set(_shared
  src/app/CAboutDlg.cpp src/app/CAboutDlg.h
  src/app/CCorvaneDlg.cpp src/app/CCorvaneDlg.h
  src/app/CorvaneProgram.cpp src/app/CorvaneProgram.h
  src/app/RecordingIndicators.h
  src/library/FolderWatch.h
  src/library/ListBoxSink.cpp src/library/ListBoxSink.h
  src/library/Player.h
  src/library/RecordingsLibrary.cpp src/library/RecordingsLibrary.h
  src/recording/RecordingController.cpp src/recording/RecordingController.h
  src/settings/Options.cpp src/settings/Options.h
  src/ui/BusyCursor.h src/ui/Dialog.h src/ui/MessageBoxes.h
)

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
  message(FATAL_ERROR "Qt reaches the code above the window services:\n  ${text}")
endif()
message(STATUS "No Qt header in the ${checked} files above the window services")
