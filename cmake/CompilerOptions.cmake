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
