# The Windows build: src/platform/windows/ is its host, in place of the POSIX
# host in src/platform/host/, and src/startup/windows_main.cpp its main.
# Included after the sources are gathered; the POSIX build only leaves the
# Windows host and main out.
if(NOT WIN32)
  foreach(list ROUTECUT_SOURCES ROUTECUT_TEST_SUPPORT ROUTECUT_TESTS)
    list(FILTER ${list} EXCLUDE REGEX "/src/platform/windows/|/src/startup/windows_main\\.cpp$")
  endforeach()
  return()
endif()

foreach(list ROUTECUT_SOURCES ROUTECUT_TEST_SUPPORT ROUTECUT_TESTS)
  list(FILTER ${list} EXCLUDE REGEX "/src/platform/host/|/src/startup/main\\.cpp$")
endforeach()
list(FILTER ROUTECUT_SOURCES EXCLUDE REGEX "/src/startup/windows_main\\.cpp$")
# The Windows host's own tests, and the seam's contract that they run.
set(ROUTECUT_WINDOWS_TESTS ${ROUTECUT_TESTS})
list(FILTER ROUTECUT_WINDOWS_TESTS INCLUDE REGEX "/src/platform/(windows/|dos_contract_test\\.cpp$)")

# One statically linked routecut.exe, with nothing from MinGW's own DLLs.
add_link_options(-static -static-libgcc -static-libstdc++)
find_package(Threads REQUIRED)
add_library(routecut_core STATIC ${ROUTECUT_SOURCES})
target_include_directories(routecut_core PUBLIC src)
target_link_libraries(routecut_core PUBLIC Threads::Threads)
target_compile_options(routecut_core PRIVATE ${ROUTECUT_WARNINGS})
# The Unicode forms of the Win32 calls, and no min and max macros.
target_compile_definitions(routecut_core PUBLIC UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)

add_executable(routecut src/startup/windows_main.cpp)
target_link_libraries(routecut PRIVATE routecut_core)
target_compile_options(routecut PRIVATE ${ROUTECUT_WARNINGS})

# GoogleTest from Debian's source package, built with the cross compiler.
set(ROUTECUT_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ROUTECUT_GOOGLETEST_SOURCE} googletest EXCLUDE_FROM_ALL SYSTEM)

add_executable(routecut_windows_tests ${ROUTECUT_WINDOWS_TESTS})
target_link_libraries(routecut_windows_tests PRIVATE routecut_core GTest::gtest GTest::gtest_main)
target_compile_options(routecut_windows_tests PRIVATE ${ROUTECUT_WARNINGS})

# Under Wine (see the toolchain file): the Windows host's own tests, then the
# end-to-end runs of routecut.exe beside the Linux build's routecut.
enable_testing()
set(ROUTECUT_WINE_ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix" "WINEDEBUG=-all")
add_test(NAME wine_prefix COMMAND ${CMAKE_SOURCE_DIR}/src/platform/windows/wine_prefix.sh)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine ENVIRONMENT
                     "${ROUTECUT_WINE_ENVIRONMENT}")
add_test(NAME windows_host COMMAND routecut_windows_tests)
set_tests_properties(windows_host PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT
                     "${ROUTECUT_WINE_ENVIRONMENT}" TIMEOUT 300)
set(ROUTECUT_LINUX_BINARY "" CACHE FILEPATH "The Linux build's routecut, which routecut.exe is compared with")
if(ROUTECUT_LINUX_BINARY)
  foreach(script wine_end_to_end_test wine_console_test)
    add_test(NAME ${script}
             COMMAND ${CMAKE_SOURCE_DIR}/src/platform/windows/${script}.sh
                     $<TARGET_FILE:routecut> ${ROUTECUT_LINUX_BINARY} ${CMAKE_SOURCE_DIR})
    set_tests_properties(${script} PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT
                         "${ROUTECUT_WINE_ENVIRONMENT}" TIMEOUT 600)
  endforeach()
endif()
