# The Windows build: src/platform/windows/ is its host (its CMakeLists.txt makes the
# host's library, its tests and the runs under Wine), and src/startup/windows_main.cpp
# its main.
if(NOT WIN32)
  return()
endif()

# One statically linked routecut.exe, with nothing from MinGW's own DLLs.
add_link_options(-static -static-libgcc -static-libstdc++)
# The Unicode forms of the Win32 calls, and no min and max macros.
add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)

# GoogleTest from Debian's source package, built with the cross compiler.
set(ROUTECUT_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ROUTECUT_GOOGLETEST_SOURCE} googletest EXCLUDE_FROM_ALL SYSTEM)
