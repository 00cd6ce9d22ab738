# What `cmake --install` lays out under its prefix, a tree that can be moved
# anywhere (the tools find the plugin relative to themselves):
#   lib/vando-lumivex/ffgl/VandoLumivex.so    the plugin module
#   bin/lumivex-render, bin/lumivex-live  the tools
#   share/man/man1/                       a manual page per tool
#   share/doc/vando-lumivex/              user guide, parameters and looks,
#                                         a sample picture, changelog,
#                                         copyright (licences)
# The Debian package (cmake/debian_package.cmake) is this tree under /usr.

# Folders get 0755 whatever the umask of the machine that installs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(LUMIVEX_PACKAGE_FILES ${CMAKE_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${LUMIVEX_PACKAGE_FILES})

install(TARGETS VandoLumivex LIBRARY DESTINATION ${LUMIVEX_INSTALL_PLUGINDIR})
foreach(tool lumivex-render lumivex-live)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The parameter table and the look list, as the README has them, for the
# installed docs and the release archives: its "## Parameters" section up to
# the next section or its "### For developers" part, which users do not get.
file(READ ${CMAKE_SOURCE_DIR}/README.md lumivex_readme)
string(FIND "${lumivex_readme}" "\n## Parameters\n" lumivex_params_at)
if(lumivex_params_at LESS 0)
  message(FATAL_ERROR "README.md has no \"## Parameters\" section for the installed parameter list")
endif()
math(EXPR lumivex_params_at "${lumivex_params_at} + 1")
string(SUBSTRING "${lumivex_readme}" ${lumivex_params_at} -1 lumivex_params)
foreach(lumivex_params_stop "\n## " "\n### For developers")
  string(FIND "${lumivex_params}" "${lumivex_params_stop}" lumivex_params_end)
  if(lumivex_params_end GREATER 0)
    string(SUBSTRING "${lumivex_params}" 0 ${lumivex_params_end} lumivex_params)
  endif()
endforeach()
# Written only when the text changes, so an unchanged file is not installed anew.
function(lumivex_write_file path text)
  file(WRITE ${path}.new "${text}")
  file(COPY_FILE ${path}.new ${path} ONLY_IF_DIFFERENT)
  file(REMOVE ${path}.new)
endfunction()
lumivex_write_file(${LUMIVEX_PACKAGE_FILES}/PARAMETERS.md
  "# Vando Lumivex ${PROJECT_VERSION}: parameters and looks\n\n${lumivex_params}\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/README.md)

# The user guide as shipped: next to it the contact sheet of the looks is
# looks.png, the name every artifact gives docs/gallery.png.
file(READ ${CMAKE_SOURCE_DIR}/docs/user-guide.md lumivex_guide)
string(REPLACE "](gallery.png)" "](looks.png)" lumivex_guide "${lumivex_guide}")
lumivex_write_file(${LUMIVEX_PACKAGE_FILES}/USER-GUIDE.md "${lumivex_guide}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/user-guide.md)

# A package's licence file, BUILD/package/<package>/copyright: the project's
# licence, then the notices of what is built into the shipped files and of
# the libraries of the system they use. Each Debian package gets its own
# (scripts/check-notices.sh checks each against its binaries).
file(READ ${CMAKE_SOURCE_DIR}/LICENSE lumivex_license)
file(READ ${CMAKE_SOURCE_DIR}/THIRD-PARTY-NOTICES lumivex_notices)
# The GPL's full text (the licence the GCC runtime exception is an exception
# to) is on every Debian system; the installed file names it instead.
string(FIND "${lumivex_notices}" "                    GNU GENERAL PUBLIC LICENSE\n" lumivex_gpl_from)
string(FIND "${lumivex_notices}" "<https://www.gnu.org/licenses/why-not-lgpl.html>.\n" lumivex_gpl_to)
if(lumivex_gpl_from LESS 0 OR lumivex_gpl_to LESS lumivex_gpl_from)
  message(FATAL_ERROR "THIRD-PARTY-NOTICES: the GPL's text is not where the installed copy expects it")
endif()
string(LENGTH "<https://www.gnu.org/licenses/why-not-lgpl.html>.\n" lumivex_gpl_end)
math(EXPR lumivex_gpl_to "${lumivex_gpl_to} + ${lumivex_gpl_end}")
string(SUBSTRING "${lumivex_notices}" 0 ${lumivex_gpl_from} lumivex_before_gpl)
string(SUBSTRING "${lumivex_notices}" ${lumivex_gpl_to} -1 lumivex_after_gpl)
# Kept as a global property: a bridge's own CMakeLists.txt may make its
# package's file.
set_property(GLOBAL PROPERTY LUMIVEX_COPYRIGHT_TEXT "Vando Lumivex ${PROJECT_VERSION}

${lumivex_license}

${lumivex_before_gpl}The GNU General Public License version 3: on Debian systems in
/usr/share/common-licenses/GPL-3, and at https://www.gnu.org/licenses/gpl-3.0.txt.
${lumivex_after_gpl}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/THIRD-PARTY-NOTICES)
function(lumivex_copyright_file package)
  get_property(text GLOBAL PROPERTY LUMIVEX_COPYRIGHT_TEXT)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package/${package})
  lumivex_write_file(${CMAKE_BINARY_DIR}/package/${package}/copyright "${text}")
endfunction()
lumivex_copyright_file(vando-lumivex)

install(FILES
    ${LUMIVEX_PACKAGE_FILES}/USER-GUIDE.md
    ${LUMIVEX_PACKAGE_FILES}/PARAMETERS.md
    ${LUMIVEX_PACKAGE_FILES}/vando-lumivex/copyright
  DESTINATION ${LUMIVEX_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/gallery.png DESTINATION ${LUMIVEX_INSTALL_DOCDIR} RENAME looks.png)
# A picture to try the effect on, the portrait looks.png shows (public
# domain; THIRD-PARTY-NOTICES, samples/SOURCES.md): the guide's first example.
install(FILES ${CMAKE_SOURCE_DIR}/samples/astronaut.png DESTINATION ${LUMIVEX_INSTALL_DOCDIR})
# What lintian reads wrongly in the package, said where Debian keeps it.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian/vando-lumivex DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides)

# Manual pages and the changelog are installed compressed, as Debian has
# them (gzip -n: no name or time in the file, so it is the same every build).
if(UNIX AND NOT APPLE)
  find_program(LUMIVEX_GZIP gzip REQUIRED)
  function(lumivex_gzip in out)
    execute_process(COMMAND ${LUMIVEX_GZIP} -9nc ${in} OUTPUT_FILE ${out} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "gzip ${in} failed")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${in})
  endfunction()
  # The pages carry the date of the release they ship in: that of the
  # Debian changelog's entry for this version, "unreleased" while it has
  # none (the release refuses a version without one).
  file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/debian-changelog lumivex_changelog_lines
    REGEX "^(vando-lumivex \\(| -- )")
  set(LUMIVEX_RELEASE_DATE unreleased)
  set(lumivex_in_entry OFF)
  foreach(line IN LISTS lumivex_changelog_lines)
    if(line MATCHES "^vando-lumivex \\(([^)]*)\\)")
      set(lumivex_in_entry OFF)
      if(CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
        set(lumivex_in_entry ON)
      endif()
    elseif(lumivex_in_entry AND line MATCHES ">  [A-Z][a-z][a-z], ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
      set(lumivex_day ${CMAKE_MATCH_1})
      set(lumivex_year ${CMAKE_MATCH_3})
      set(lumivex_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
      list(FIND lumivex_months ${CMAKE_MATCH_2} lumivex_month)
      if(lumivex_month LESS 0)
        message(FATAL_ERROR "packaging/debian-changelog: no month in \"${line}\"")
      endif()
      math(EXPR lumivex_month "${lumivex_month} + 1")
      if(lumivex_month LESS 10)
        set(lumivex_month 0${lumivex_month})
      endif()
      set(LUMIVEX_RELEASE_DATE ${lumivex_year}-${lumivex_month}-${lumivex_day})
      break()
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/debian-changelog)
  foreach(tool lumivex-render lumivex-live)
    if(TARGET ${tool})
      # The page's header carries the project's version and release date.
      configure_file(${CMAKE_SOURCE_DIR}/docs/man/${tool}.1 ${LUMIVEX_PACKAGE_FILES}/${tool}.1 @ONLY)
      lumivex_gzip(${LUMIVEX_PACKAGE_FILES}/${tool}.1 ${LUMIVEX_PACKAGE_FILES}/${tool}.1.gz)
      install(FILES ${LUMIVEX_PACKAGE_FILES}/${tool}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
  endforeach()
  lumivex_gzip(${CMAKE_SOURCE_DIR}/packaging/debian-changelog ${LUMIVEX_PACKAGE_FILES}/changelog.gz)
  install(FILES ${LUMIVEX_PACKAGE_FILES}/changelog.gz DESTINATION ${LUMIVEX_INSTALL_DOCDIR})
else()
  install(FILES ${CMAKE_SOURCE_DIR}/CHANGELOG.md DESTINATION ${LUMIVEX_INSTALL_DOCDIR})
endif()
