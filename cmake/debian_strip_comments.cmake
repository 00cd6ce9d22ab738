# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged package, before it is
# packed: drops the compiler's .comment section from the ELF files, as
# Debian's own packaging does. CPack's stripping leaves it in.
file(GLOB_RECURSE lumivex_staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(f IN LISTS lumivex_staged)
  if(IS_SYMLINK "${f}")
    continue()
  endif()
  file(READ "${f}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND "${CPACK_LUMIVEX_OBJCOPY}" --remove-section=.comment "${f}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "objcopy could not drop .comment from ${f}")
    endif()
  endif()
endforeach()
