# LUMIVEX_VERSION_FULL: the project version as the tools print it. A release
# build (LUMIVEX_RELEASE, set by scripts/release.sh) and a build of a commit
# that carries a tag are the plain version; any other commit of a git
# checkout adds its commit ("1.2.3+g66f63bd"); a source tree without git (the
# source archive) is the plain version. The commit is cut to a fixed length
# so two clones of one commit always give the same text.
#
# Worked out at configure time; the configure step runs again when the
# checkout's HEAD moves.
option(LUMIVEX_RELEASE "Release build: the version text is the project version alone, tagged or not" OFF)
set(LUMIVEX_VERSION_FULL "${PROJECT_VERSION}")
find_package(Git QUIET)
if(GIT_FOUND AND NOT LUMIVEX_RELEASE)
  # Only the repository whose top is this source tree counts: a source
  # archive unpacked inside some other checkout must not take its commit.
  execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --show-toplevel
    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}" OUTPUT_VARIABLE lumivex_git_top
    RESULT_VARIABLE lumivex_git_rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(lumivex_git_rc EQUAL 0 AND lumivex_git_top)
    file(REAL_PATH "${lumivex_git_top}" lumivex_git_top)
    file(REAL_PATH "${CMAKE_SOURCE_DIR}" lumivex_source_top)
  endif()
  if(lumivex_git_rc EQUAL 0 AND lumivex_git_top STREQUAL lumivex_source_top)
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse HEAD
      WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}" OUTPUT_VARIABLE lumivex_git_commit
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND "${GIT_EXECUTABLE}" describe --tags --exact-match HEAD
      WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}" RESULT_VARIABLE lumivex_git_tagged
      OUTPUT_QUIET ERROR_QUIET)
    if(lumivex_git_commit MATCHES "^[0-9a-f]+$" AND NOT lumivex_git_tagged EQUAL 0)
      string(SUBSTRING "${lumivex_git_commit}" 0 7 lumivex_git_short)
      set(LUMIVEX_VERSION_FULL "${PROJECT_VERSION}+g${lumivex_git_short}")
    endif()
    # A new commit or checkout reconfigures, so the text follows HEAD: HEAD
    # itself, the packed refs and the branch HEAD names, if any.
    execute_process(COMMAND "${GIT_EXECUTABLE}" symbolic-ref -q HEAD
      WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}" OUTPUT_VARIABLE lumivex_git_branch
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    foreach(ref HEAD packed-refs ${lumivex_git_branch})
      execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --path-format=absolute --git-path ${ref}
        WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}" OUTPUT_VARIABLE lumivex_git_file
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(EXISTS "${lumivex_git_file}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${lumivex_git_file}")
      endif()
    endforeach()
  endif()
endif()
