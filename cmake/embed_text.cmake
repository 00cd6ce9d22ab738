# Wraps a text file (a GLSL stage) into C++ raw string literals so the shader
# sources stay readable .glsl files and still live inside the module.
# The text is cut into adjacent literals of at most 8000 bytes: the compiler
# joins them, and no compiler's limit on one literal (MSVC: about 16 KB) is hit.
# Usage: cmake -DIN=<file> -DOUT=<file.inc> -P embed_text.cmake
file(READ "${IN}" content)
string(LENGTH "${content}" length)
set(chunk 8000)
set(out "")
set(offset 0)
while(offset LESS length)
  string(SUBSTRING "${content}" ${offset} ${chunk} piece)
  string(APPEND out "R\"glsl(${piece})glsl\"\n")
  math(EXPR offset "${offset} + ${chunk}")
endwhile()
if(length EQUAL 0)
  set(out "\"\"\n")
endif()
file(WRITE "${OUT}.tmp" "${out}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
