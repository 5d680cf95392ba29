# What `cmake --install` puts where, the Debian package `cpack -G DEB` makes of it, and the
# tests that check both. Included once, at the end of the top-level CMakeLists.txt.
include(GNUInstallDirs)

# One reverse-DNS id names the menu entry, the AppStream entry and the icon; main.cpp gives the
# same one to QApplication::setDesktopFileName so that docks and Wayland match windows to it.
set(QUORVEL_APP_ID org.orsiveth.Quorvel)

# GNUInstallDirs would put the documents in share/doc/Quorvel, after the project name; Debian
# and most other systems expect the package's lower-case name. An explicit CMAKE_INSTALL_DOCDIR
# on the command line still wins (GNUInstallDirs leaves the cached value empty when defaulted).
if("$CACHE{CMAKE_INSTALL_DOCDIR}" STREQUAL "")
    set(CMAKE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/quorvel")
endif()

install(TARGETS quorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/README.md"
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The freedesktop.org pieces: menu entry, software-centre entry, icons in the hicolor theme
# (16 and 32 for menus and window lists, 128 for software centres).
if(UNIX AND NOT APPLE)
    install(FILES "${PROJECT_SOURCE_DIR}/dist/${QUORVEL_APP_ID}.desktop"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES "${PROJECT_SOURCE_DIR}/dist/${QUORVEL_APP_ID}.metainfo.xml"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    foreach(size 16 32 128)
        install(FILES "${PROJECT_SOURCE_DIR}/art/quorvel-${size}.png"
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${QUORVEL_APP_ID}.png)
    endforeach()
endif()

# --- Packaging -----------------------------------------------------------------------------
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "Orsiveth Computer Systems")
set(CPACK_PACKAGE_CONTACT "Orsiveth Computer Systems <quorvel@orsiveth.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.orsiveth.example/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "front end that starts Duke Nukem 3D on your own maps")
# Debian shows the long description as written: lines under 80 columns, a blank line between
# paragraphs (CPack turns it into the " ." that the control file wants).
set(CPACK_PACKAGE_DESCRIPTION [[
Quorvel lists the Duke Nukem 3D maps (*.map) kept in a folder called
dukemaps and starts the game on the chosen one. It remembers the game's
folder in quorvel.ini, in the folder it is started from.

The game is not included: on Linux, put a source port's binary, or a link
to it, into the game folder under the name duke3d.exe.]])
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
# RelWithDebInfo is the usual build; the package needs the program, not its debug sections.
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/" "/\\\\.cache/")

set(CPACK_DEBIAN_PACKAGE_NAME quorvel)
# quorvel_1.0_amd64.deb: name, version and the architecture dpkg reports.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The windows ask for Liberation Sans, whose metrics their layout is measured in; no library
# link shows that, so it is named here and merged with what dpkg-shlibdeps finds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
find_program(QUORVEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUORVEL_DPKG_SHLIBDEPS)
    # The exact libraries and lowest versions, read off the built program.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    # Without dpkg-dev the libraries are named by hand, with the versions dpkg-shlibdeps
    # reads off a Debian 12 build.
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS
        ", libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 5)"
        ", libqt6core6 (>= 6.4.0), libqt6gui6 (>= 6.1.2), libqt6widgets6 (>= 6.1.2)")
endif()

include(CPack)

# --- Tests ---------------------------------------------------------------------------------
# They need no display, hence "offscreen" like the other headless tests; a missing validator
# makes them skip (exit 77), not fail.
if(BUILD_TESTING)
    set(check "${PROJECT_SOURCE_DIR}/tests/check_dist.sh")
    add_test(NAME desktop_file_valid
        COMMAND bash "${check}" desktop "${PROJECT_SOURCE_DIR}/dist/${QUORVEL_APP_ID}.desktop")
    add_test(NAME metainfo_valid
        COMMAND bash "${check}" metainfo "${PROJECT_SOURCE_DIR}/dist/${QUORVEL_APP_ID}.metainfo.xml")
    # Installs into a scratch folder, so it needs the program built, as every test here does.
    add_test(NAME install_tree
        COMMAND bash "${check}" tree "${PROJECT_BINARY_DIR}" "${QUORVEL_APP_ID}")
    set_tests_properties(desktop_file_valid metainfo_valid install_tree PROPERTIES
        LABELS "offscreen;install" SKIP_RETURN_CODE 77)
    unset(check)
endif()
