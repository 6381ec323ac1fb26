# Compiling for WebAssembly with Debian's emscripten (3.1.6): C++ exceptions
# are off there unless asked for, and its C++ library lacks std::bit_cast
# (toolchain_compat.hpp supplies it).
add_compile_options(-fexceptions "SHELL:-include ${PROJECT_SOURCE_DIR}/web/toolchain_compat.hpp")
add_link_options(-fexceptions)
