# Wraps a text file (a GLSL stage) into a C++ raw string literal so the
# shader sources stay readable .glsl files and still live inside the module.
# Usage: cmake -DIN=<file> -DOUT=<file.inc> -P embed_text.cmake
file(READ "${IN}" content)
file(WRITE "${OUT}.tmp" "R\"glsl(${content})glsl\"\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
