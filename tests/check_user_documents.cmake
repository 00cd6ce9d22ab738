# The documents users get (the user guide and the parameter list, as the
# release files and the Debian package hold them) checked for what only a
# developer can use:
#  - every link or picture is a web address, a place in the same document
#    or one of the files shipped next to it;
#  - no path of the source tree (effect/, fx/, host/, tools/, docs/ ...), no
#    shader or header file and no shader uniform.
#
# cmake "-DDOCS=USER-GUIDE.md|PARAMETERS.md" -P check_user_documents.cmake
set(shipped INSTALL.txt USER-GUIDE.md PARAMETERS.md looks.png LICENSE THIRD-PARTY-NOTICES)
string(REPLACE "|" ";" docs "${DOCS}")
if(NOT docs)
  message(FATAL_ERROR "check_user_documents: no documents given")
endif()
set(faults)
foreach(doc IN LISTS docs)
  if(NOT EXISTS "${doc}")
    message(FATAL_ERROR "check_user_documents: no ${doc}")
  endif()
  get_filename_component(name "${doc}" NAME)
  file(READ "${doc}" text)
  string(REGEX MATCHALL "\\]\\([^)]*\\)" links "${text}")
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^\\]\\(([^) ]*).*\\)$" "\\1" target "${link}")
    if(target MATCHES "^(https?://|mailto:|#)")
      continue()
    endif()
    list(FIND shipped "${target}" known)
    if(known EQUAL -1)
      list(APPEND faults "${name} links to ${target}, which no release file holds")
    endif()
  endforeach()
  string(REGEX MATCHALL "`(effect|fx|host|tools|tests|docs|scripts|cmake|packaging|bench|fuzz)/[^`]*`|[A-Za-z_]+\\.(glsl|h|cpp|cmake)([^A-Za-z]|$)|(^|[^A-Za-z])[du][A-Z][A-Za-z]+"
    developer "${text}")
  foreach(d IN LISTS developer)
    list(APPEND faults "${name} speaks to developers: ${d}")
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " faults)
  message(FATAL_ERROR "check_user_documents:\n  ${faults}")
endif()
message(STATUS "check_user_documents: ${docs}: for users")
