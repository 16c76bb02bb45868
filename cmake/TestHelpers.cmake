# quillmark_gtest_folder(LIBS... [POSIX_ONLY name...] [SYSTEM_STATE name...] [NEEDS_SERVER name...]
#                        [NEEDS_PACKAGE_FORMATS name...] [ENVIRONMENT var=value...]): one test program
# per *Test.cpp of the calling folder, linked with GoogleTest's main and the given libraries, its
# tests registered with ctest. The programs named after POSIX_ONLY test what exists on POSIX
# systems only (the prefix's files, dlopen, fork) and are not built for Windows. Those named after
# SYSTEM_STATE write the class registry or drive C:, which on Windows all tests share (on POSIX
# each test has a prefix of its own): there their tests run one at a time. Those named after
# NEEDS_SERVER run against the substitute server and are left out of a build without it, those
# named after NEEDS_PACKAGE_FORMATS out of one without the .xlsx and .ods formats. Every
# test of the folder runs with the ENVIRONMENT given.
function(quillmark_gtest_folder)
  cmake_parse_arguments(PARSE_ARGV 0 folder "" "" "POSIX_ONLY;SYSTEM_STATE;NEEDS_SERVER;NEEDS_PACKAGE_FORMATS;ENVIRONMENT")
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    if((WIN32 AND name IN_LIST folder_POSIX_ONLY) OR (NOT TARGET WorkbookServer AND name IN_LIST folder_NEEDS_SERVER)
       OR (NOT TARGET ServerXlsx AND name IN_LIST folder_NEEDS_PACKAGE_FORMATS))
      continue()
    endif()
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE TestSupport GTest::gtest_main GTest::gmock ${folder_UNPARSED_ARGUMENTS})
    if(WIN32)
      # The cross build compiles the suites unoptimised, which halves their compile time in CI;
      # the POSIX builds check their warnings with optimisation.
      target_compile_options(${name} PRIVATE -O0)
    endif()
    set(properties)
    if(folder_ENVIRONMENT)
      list(APPEND properties ENVIRONMENT "${folder_ENVIRONMENT}")
    endif()
    if(NOT WIN32)
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
    else()
      if(name IN_LIST folder_SYSTEM_STATE)
        list(APPEND properties RESOURCE_LOCK windows_system_state)
      endif()
      # Windows programs list their tests when ctest runs (under Wine), one program after the
      # other, so building needs no Wine. A listing takes a fraction of a second in a running
      # session; the timeout leaves room for a loaded machine that also creates the prefix.
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 180 DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
    endif()
  endforeach()
endfunction()

# quillmark_file_of(VAR target): the generator expression of the target's file as the programs of
# this build see it. Under Wine, host paths are reached through drive Z:.
function(quillmark_file_of var target)
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    set(${var} "Z:$<TARGET_FILE:${target}>" PARENT_SCOPE)
  else()
    set(${var} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
  endif()
endfunction()
