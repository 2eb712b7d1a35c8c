# The version line of --version: the project's version, the commit and the day of the build,
# found when CMake configures. Outside a git checkout of this source (a tarball) the commit
# reads "unknown"; -DQM_COMMIT=... sets it. SOURCE_DATE_EPOCH, when set, fixes the day.
if(NOT DEFINED QM_COMMIT)
  set(QM_COMMIT unknown)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE top RESULT_VARIABLE failed
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # Only this source's own checkout, not one it happens to sit in.
    if(NOT failed AND top)
      file(REAL_PATH "${top}" top)
      file(REAL_PATH "${CMAKE_CURRENT_SOURCE_DIR}" here)
    endif()
    if(NOT failed AND top STREQUAL here)
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=12 HEAD
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE commit
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(commit)
        set(QM_COMMIT ${commit})
      endif()
      # A new commit or another branch configures again, so the line stays true.
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --path-format=absolute
          --git-path HEAD --git-path packed-refs
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE watched
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      execute_process(COMMAND ${GIT_EXECUTABLE} symbolic-ref -q HEAD
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE branch
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(branch)
        execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --path-format=absolute
            --git-path ${branch}
          WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE ref
          OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        string(APPEND watched "\n${ref}")
      endif()
      string(REPLACE "\n" ";" watched "${watched}")
      foreach(f ${watched})
        if(EXISTS ${f})
          set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${f})
        endif()
      endforeach()
    endif()
  endif()
endif()
string(TIMESTAMP QM_BUILD_DATE "%Y-%m-%d" UTC)
set(QM_VERSION_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/generated/Version.cpp)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/Version.cpp.in ${QM_VERSION_SOURCE} @ONLY)
