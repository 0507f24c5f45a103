# ovra_add_gtest(<name> SOURCES ... LIBS ...)
# One GoogleTest executable per unit; every case becomes its own CTest test
# so the test command can count passes and failures case by case.
function(ovra_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    OVRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    OVRA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "OVRA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
