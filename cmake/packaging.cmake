# Packages, made by `cpack` in a release build folder: a .deb with the manual
# page and the changelog on Debian, a .zip of the .exe with a README on
# Windows. Both are the same bytes from the same commit: every timestamp is
# that of the last commit (SOURCE_DATE_EPOCH), set when cpack runs.
set(MAZEWALK_MAINTAINER "The mazewalk authors <mazewalk@example.org>" CACHE STRING
    "Who maintains the package, as Name <address>; whoever packages the program sets it")

if(WIN32)
    install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
    configure_file(docs/README.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)
else()
    install(FILES LICENSE DESTINATION share/doc/mazewalk RENAME copyright)
    set(MANUAL_PAGE ${CMAKE_CURRENT_BINARY_DIR}/mazewalk.6.gz)
    add_custom_command(OUTPUT ${MANUAL_PAGE}
        COMMAND sh -c "gzip -9nc '${PROJECT_SOURCE_DIR}/docs/mazewalk.6' > '${MANUAL_PAGE}'"
        DEPENDS docs/mazewalk.6 VERBATIM)
    set(CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
    add_custom_command(OUTPUT ${CHANGELOG}
        COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md
            -DPACKAGE=mazewalk -DVERSION=${PROJECT_VERSION}
            "-DMAINTAINER=${MAZEWALK_MAINTAINER}" -DOUTPUT=${CHANGELOG}
            -P ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
        DEPENDS CHANGELOG.md cmake/debian_changelog.cmake VERBATIM)
    add_custom_target(package_documents ALL DEPENDS ${MANUAL_PAGE} ${CHANGELOG})
    install(FILES ${MANUAL_PAGE} DESTINATION share/man/man6)
    install(FILES ${CHANGELOG} DESTINATION share/doc/mazewalk)
endif()

set(CPACK_PACKAGE_NAME mazewalk)
set(CPACK_PACKAGE_VENDOR "The mazewalk authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "walks a built-in maze by the right-hand rule, animated")
set(CPACK_PACKAGE_DESCRIPTION "This program draws a maze of 20 rows by 70 columns on the\n\
terminal and walks it by the right-hand rule, one move every 50 ms, with a\n\
live panel of turns and moves, then says in Korean whether the maze has a\n\
way out.")
set(CPACK_PACKAGE_CONTACT "${MAZEWALK_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34)")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR DEB)
endif()
configure_file(cmake/cpack_options.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/cpack_options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/cpack_options.cmake)
include(CPack)
