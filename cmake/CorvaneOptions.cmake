# Compiler settings and include folders shared by every target of the project: link
# corvane_options. Sources include "area/File.h" from src and "resources/..." from the top.
add_library(corvane_options INTERFACE)
target_compile_features(corvane_options INTERFACE cxx_std_20)
target_include_directories(corvane_options INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
target_compile_options(corvane_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Wnon-virtual-dtor)
if(CORVANE_WERROR)
  target_compile_options(corvane_options INTERFACE -Werror)
endif()

if(CORVANE_SANITIZE STREQUAL "address")
  set(_corvane_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(CORVANE_SANITIZE STREQUAL "thread")
  set(_corvane_san -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT CORVANE_SANITIZE STREQUAL "")
  message(FATAL_ERROR "CORVANE_SANITIZE must be empty, 'address' or 'thread'")
endif()
if(_corvane_san)
  target_compile_options(corvane_options INTERFACE ${_corvane_san})
  target_link_options(corvane_options INTERFACE ${_corvane_san})
endif()

# libFuzzer builds: every library gets coverage instrumentation with ASan and UBSan; the fuzz
# targets themselves link the fuzzer's main.
if(CORVANE_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "CORVANE_BUILD_FUZZ needs clang (CXX=clang++-14)")
  endif()
  target_compile_options(corvane_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(corvane_options INTERFACE -fsanitize=address,undefined)
endif()

# The default build keeps line tables only: enough for the file and line of every frame of a
# crash or a failed test, at four fifths of the build time of full debug information.
target_compile_options(corvane_options INTERFACE $<$<CONFIG:RelWithDebInfo>:-g1>)
