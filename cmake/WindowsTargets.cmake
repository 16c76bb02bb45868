# What a Windows build needs around its targets: the programs it builds run under wine64 in a
# Wine prefix of the build tree (tests through ctest, test discovery at build time), so nothing
# outside the tree is touched. Included before any target exists.
if(NOT WIN32)
  return()
endif()
if(CMAKE_CROSSCOMPILING AND NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(QUILLMARK_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix CACHE PATH
      "The Wine prefix the build's programs run in")
  set(CMAKE_CROSSCOMPILING_EMULATOR
      bash ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${QUILLMARK_WINE_PREFIX})
endif()
