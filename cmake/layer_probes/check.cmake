# Builds the two layer probes in the build folder BUILD: the include from below must
# compile, the include from above must fail for want of the header.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target routecut_layer_probe_sees_errors
                RESULT_VARIABLE allowed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT allowed EQUAL 0)
  message(FATAL_ERROR "an include from a layer below was refused:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target routecut_layer_probe_sees_console
                RESULT_VARIABLE refused OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(refused EQUAL 0)
  message(FATAL_ERROR "an include from a layer above compiled")
endif()
if(NOT output MATCHES "console/console\\.h: No such file or directory")
  message(FATAL_ERROR "the include from above failed, but not for want of the header:\n${output}")
endif()
