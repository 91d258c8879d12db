# One library a layer. A layer's sources see the headers of the layers it uses and
# no others: each library's include folder is a view in the build tree that holds
# links to its own folder's headers alone, so an include of a layer above fails to
# compile. The tests beside a layer's code are gathered for the test program.
#
#   routecut_layer(<library> <folder under src/> [USES <library>...])
function(routecut_layer library folder)
  cmake_parse_arguments(PARSE_ARGV 2 layer "" "" "USES")
  set(source ${PROJECT_SOURCE_DIR}/src/${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${source}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${source}/*.h)
  file(GLOB tests CONFIGURE_DEPENDS ${source}/*_test.cpp)
  list(FILTER sources EXCLUDE REGEX "(_test|main)\\.cpp$")
  set_property(GLOBAL APPEND PROPERTY ROUTECUT_TEST_SOURCES ${tests})

  set(view ${PROJECT_BINARY_DIR}/layers/${library})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view}/${folder})
  foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${view}/${folder}/${name} SYMBOLIC)
  endforeach()

  if(sources)
    add_library(${library} STATIC ${sources})
    target_include_directories(${library} PUBLIC ${view})
    target_link_libraries(${library} PUBLIC ${layer_USES})
    target_compile_options(${library} PRIVATE ${ROUTECUT_WARNINGS})
    # The program's own frames stay small (CMakeLists.txt); the tests' helpers are not checked.
    if(NOT folder MATCHES "^(testing|platform/simulated)")
      target_compile_options(${library} PRIVATE ${ROUTECUT_FRAME_CHECK})
    endif()
  else()
    add_library(${library} INTERFACE)
    target_include_directories(${library} INTERFACE ${view})
    target_link_libraries(${library} INTERFACE ${layer_USES})
  endif()
endfunction()
