# quillmark_gtest_folder(LIBS...): one test program per *Test.cpp of the calling folder,
# linked with GoogleTest's main and the given libraries, its tests registered with ctest.
function(quillmark_gtest_folder)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE TestSupport GTest::gtest_main GTest::gmock ${ARGN})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()
