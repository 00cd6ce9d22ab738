# Checks a Windows plugin DLL from its PE headers (objdump -p):
#  - the export table names exactly plugMain and SetLogCallback, undecorated
#    (no "_plugMain@24", no C++ mangling), so every host finds them by name;
#  - every imported DLL is part of Windows itself. A MinGW runtime DLL
#    (libstdc++-6, libgcc_s_seh-1, libwinpthread-1) or glew32.dll would not be
#    next to the plugin in a host's plugin folder, and the host would then
#    report the plugin as failing to load.
#
# cmake -DDLL=VandoLumivex.dll [-DOBJDUMP=x86_64-w64-mingw32-objdump] -P check_dll.cmake
if(NOT DLL OR NOT EXISTS "${DLL}")
  message(FATAL_ERROR "check_dll: no DLL given or '${DLL}' does not exist")
endif()
if(NOT OBJDUMP)
  set(OBJDUMP x86_64-w64-mingw32-objdump)
endif()

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE pe RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "check_dll: ${OBJDUMP} failed on ${DLL}: ${err}")
endif()

if(NOT pe MATCHES "Magic[ \t]+020b")
  message(FATAL_ERROR "check_dll: ${DLL} is not a 64-bit (PE32+) image")
endif()

# Exports: the names listed under "[Ordinal/Name Pointer] Table".
string(FIND "${pe}" "[Ordinal/Name Pointer] Table" at)
if(at EQUAL -1)
  message(FATAL_ERROR "check_dll: ${DLL} has no export name table")
endif()
string(SUBSTRING "${pe}" ${at} -1 table)
string(REGEX MATCH "Table\n(([ \t]+\\[[ 0-9]+\\][^\n]*\n)*)" table "${table}")
# Square brackets would upset CMake's list splitting: "[   0] plugMain" becomes "(   0) plugMain".
string(REPLACE "[" "(" rows "${CMAKE_MATCH_1}")
string(REPLACE "]" ")" rows "${rows}")
string(REGEX MATCHALL "\\)[ \t]+[^\n]+" entries "${rows}")
set(exports)
foreach(e ${entries})
  string(REGEX REPLACE "^\\)[ \t]+" "" name "${e}")
  list(APPEND exports "${name}")
endforeach()
list(SORT exports)
if(NOT exports STREQUAL "SetLogCallback;plugMain")
  message(FATAL_ERROR "check_dll: exports are '${exports}', expected exactly plugMain and SetLogCallback")
endif()

# Imports: every "DLL Name:" must be a system DLL. Case varies between import
# libraries (KERNEL32.dll, msvcrt.dll), so compare in lower case.
set(system_dlls
  kernel32 user32 gdi32 opengl32 advapi32 shell32 ole32 oleaut32 ws2_32 bcrypt
  msvcrt ucrtbase)
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${pe}")
set(names)
foreach(i ${imports})
  string(REGEX REPLACE "DLL Name: *" "" dll "${i}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" lower)
  string(REGEX REPLACE "\\.dll$" "" base "${lower}")
  list(FIND system_dlls "${base}" known)
  # The UCRT is reached through api-ms-win-crt-*.dll forwarders.
  if(known EQUAL -1 AND NOT base MATCHES "^api-ms-win-")
    message(FATAL_ERROR "check_dll: ${DLL} imports ${dll}, which is not part of Windows")
  endif()
  list(APPEND names "${dll}")
endforeach()
message(STATUS "check_dll: exports ${exports}; imports ${names}")
