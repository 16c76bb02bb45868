# Warnings, and optional sanitizers, applied to every target of the project.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wformat=2)
if(QUILLMARK_WERROR)
  add_compile_options(-Werror)
endif()
if(QUILLMARK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
# Fail the link when a shared object leaves a symbol unresolved, so a missing dependency shows at build time.
if(NOT WIN32)
  add_link_options(-Wl,--no-undefined)
endif()
# Windows programs and modules carry the GCC run-time inside them (libstdc++, libgcc,
# winpthread), so they run where no MinGW DLLs are installed, as under a fresh Wine prefix.
if(WIN32)
  add_link_options(-static)
endif()
# The Windows headers declare COM interfaces without any destructor (an object is deleted through
# Release, never through an interface pointer), so every class implementing one would warn here.
# The POSIX build, whose interfaces have protected destructors, keeps the check on the same classes.
if(WIN32)
  add_compile_options(-Wno-non-virtual-dtor)
endif()
