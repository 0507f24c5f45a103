# ovra_add_gtest(<name> SOURCES ... LIBS ...)
# One GoogleTest executable per unit; every case becomes its own CTest test
# so the test command can count passes, failures and skips case by case.
# A case that calls GTEST_SKIP prints "[  SKIPPED ]", which CTest reports as
# skipped (gtest_discover_tests sets SKIP_REGULAR_EXPRESSION to it).

# The shared PowerPoint corpus sits beside the checkout; checks find it
# through OVRA_PPTX_CORPUS and OVRA_NEED_CORPUS (ovra/test/corpus.h).
get_filename_component(OVRA_PPTX_CORPUS_DIR "${PROJECT_SOURCE_DIR}/../shared/corpus/pptx" ABSOLUTE)
add_library(ovra-test-support INTERFACE)
target_include_directories(ovra-test-support INTERFACE "${PROJECT_SOURCE_DIR}/host/test_support/include")
target_compile_definitions(ovra-test-support INTERFACE OVRA_PPTX_CORPUS="${OVRA_PPTX_CORPUS_DIR}")

function(ovra_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ovra-test-support GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    OVRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    OVRA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "OVRA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
