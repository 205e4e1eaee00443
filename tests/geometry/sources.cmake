# Tests of src/geometry.
set(GEOMETRY_TEST_SOURCES
  geometry/GeometrySourceTest.cpp
  geometry/GeometryTest.cpp
  geometry/RCGeometryTest.cpp
)
list(APPEND TEST_SOURCES ${GEOMETRY_TEST_SOURCES})

# The geometry kernel and its tests once more under AddressSanitizer and UndefinedBehaviorSanitizer
# (CTest label "asan"): every block the C interface hands out must be released by its dispose function.
# The kernel's own sources are compiled into this program, so the uninstrumented copies in the core
# library are never linked.
set(GEOMETRY_KERNEL_SOURCES Geometry.cpp GeometrySource.cpp KernelPrep.cpp RCGeometry.cpp)
list(TRANSFORM GEOMETRY_KERNEL_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/src/geometry/)
add_executable(quorvane_geometry_asan test_main.cpp ${GEOMETRY_TEST_SOURCES} ${GEOMETRY_KERNEL_SOURCES})
target_include_directories(quorvane_geometry_asan PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(quorvane_geometry_asan PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
  -fno-sanitize-recover=all)
target_link_options(quorvane_geometry_asan PRIVATE -fsanitize=address,undefined)
target_link_libraries(quorvane_geometry_asan PRIVATE quorvane_core GTest::gtest)
quorvane_warnings(quorvane_geometry_asan)
add_test(NAME geometry.asan COMMAND quorvane_geometry_asan)
set_tests_properties(geometry.asan PROPERTIES LABELS asan TIMEOUT 1800
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1")
