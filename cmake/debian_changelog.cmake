# Writes the changelog of CHANGELOG.md (Keep a Changelog) in the form Debian
# installs for a native package, gzipped reproducibly:
#   cmake -DCHANGELOG=CHANGELOG.md -DPACKAGE=mazewalk -DVERSION=1.0.0
#         -DMAINTAINER="Name <address>" -DOUTPUT=changelog.gz -P debian_changelog.cmake
# Each release "## [X.Y.Z] - YYYY-MM-DD" becomes an entry, each "### Kind"
# a bullet, and each item under it a dash beneath. The newest release must
# be VERSION, so that the package and its changelog cannot disagree.
file(STRINGS "${CHANGELOG}" lines)
set(text "")
set(entry_date "")

function(close_entry)
    if(entry_date)
        execute_process(COMMAND date -u -d "${entry_date}" "+%a, %d %b %Y %H:%M:%S +0000"
            OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "date could not read the release date ${entry_date}")
        endif()
        string(APPEND text "\n -- ${MAINTAINER}  ${stamp}\n")
        set(text "${text}" PARENT_SCOPE)
    endif()
endfunction()

set(ENV{LC_ALL} C)
foreach(line IN LISTS lines)
    if(line MATCHES "^## \\[([^]]+)\\] - ([0-9-]+)$")
        close_entry()
        if(NOT text)
            set(newest "${CMAKE_MATCH_1}")
        else()
            string(APPEND text "\n")
        endif()
        set(entry_date "${CMAKE_MATCH_2}")
        string(APPEND text "${PACKAGE} (${CMAKE_MATCH_1}) unstable; urgency=medium\n")
    elseif(NOT entry_date)
        # The preamble, before the first release.
    elseif(line MATCHES "^### (.+)$")
        string(APPEND text "\n  * ${CMAKE_MATCH_1}:\n")
    elseif(line MATCHES "^- (.+)$")
        string(APPEND text "    - ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^  (.+)$")
        string(APPEND text "      ${CMAKE_MATCH_1}\n")
    endif()
endforeach()
close_entry()

if(NOT newest STREQUAL VERSION)
    message(FATAL_ERROR "CHANGELOG.md's newest release is ${newest}, the project's ${VERSION}")
endif()
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(WRITE "${folder}/changelog" "${text}")
execute_process(COMMAND gzip -9nf "${folder}/changelog" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "gzip failed on ${folder}/changelog")
endif()
file(RENAME "${folder}/changelog.gz" "${OUTPUT}")
