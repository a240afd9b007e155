# cmake -DSOURCE=<source tree> -DWORK=<scratch build folder> -DCXX=<compiler> -P build_without_tests.cmake
# The program's own build (scripts/run.sh) leaves the tests and the benchmarks out; its layer check
# must pass all the same.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -G Ninja -DCMAKE_CXX_COMPILER=${CXX}
                        -DPINEMOTH_BUILD_TESTS=OFF -DPINEMOTH_BUILD_BENCHMARKS=OFF
                RESULT_VARIABLE configured OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "the build without tests does not configure:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --target layer_check
                RESULT_VARIABLE checked OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the layer check of the build without tests fails:\n${out}")
endif()
