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

# Debian, and the Linux systems that follow the file system standard, keep games and their front
# ends in games/ (/usr/games, on every player's PATH), and the package's section says "games".
# A prefix whose games/ is not on PATH, such as ~/.local, may want bin/ instead.
if(UNIX AND NOT APPLE)
    set(QUORVEL_INSTALL_BINDIR games CACHE STRING
        "Where, under the prefix, the program is installed")
else()
    set(QUORVEL_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING
        "Where, under the prefix, the program is installed")
endif()

install(TARGETS quorvel RUNTIME DESTINATION ${QUORVEL_INSTALL_BINDIR})
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/README.md"
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(UNIX AND NOT APPLE)
    # The freedesktop.org pieces: menu entry, software-centre entry, and the icon in the hicolor
    # theme at every size desktops ask for (16 and 32 for menus and window lists, 48 and 64 for
    # launchers and docks, 128 and 256 for software centres) and as a picture that scales.
    install(FILES "${PROJECT_SOURCE_DIR}/dist/${QUORVEL_APP_ID}.desktop"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    # The AppStream entry and the manual page name the version: written from project().
    configure_file("${PROJECT_SOURCE_DIR}/dist/${QUORVEL_APP_ID}.metainfo.xml.in"
        "${PROJECT_BINARY_DIR}/dist/${QUORVEL_APP_ID}.metainfo.xml" @ONLY)
    configure_file("${PROJECT_SOURCE_DIR}/dist/quorvel.6.in" "${PROJECT_BINARY_DIR}/dist/quorvel.6"
        @ONLY)
    install(FILES "${PROJECT_BINARY_DIR}/dist/${QUORVEL_APP_ID}.metainfo.xml"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    foreach(size 16 32 48 64 128 256)
        install(FILES "${PROJECT_SOURCE_DIR}/art/quorvel-${size}.png"
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${QUORVEL_APP_ID}.png)
    endforeach()
    install(FILES "${PROJECT_SOURCE_DIR}/art/quorvel.svg"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${QUORVEL_APP_ID}.svg)

    # The Debian pieces, which other systems take as well: the copyright file in Debian's
    # machine-readable form, the changelog and the manual page quorvel(6), the last two
    # compressed as Debian wants them (gzip -9, without a name or a time stamp inside).
    install(FILES "${PROJECT_SOURCE_DIR}/dist/copyright" DESTINATION ${CMAKE_INSTALL_DOCDIR})
    set(compressed)
    set(in_changelog "${PROJECT_SOURCE_DIR}/dist/changelog")
    set(in_quorvel.6 "${PROJECT_BINARY_DIR}/dist/quorvel.6")
    foreach(file changelog quorvel.6)
        set(in "${in_${file}}")
        set(out "${PROJECT_BINARY_DIR}/dist/${file}.gz")
        add_custom_command(OUTPUT "${out}"
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/dist"
            COMMAND sh -c "gzip -9n <\"$1\" >\"$2\"" sh "${in}" "${out}"
            DEPENDS "${in}" VERBATIM)
        list(APPEND compressed "${out}")
    endforeach()
    add_custom_target(quorvel_compressed_docs ALL DEPENDS ${compressed})
    install(FILES "${PROJECT_BINARY_DIR}/dist/changelog.gz" DESTINATION ${CMAKE_INSTALL_DOCDIR})
    install(FILES "${PROJECT_BINARY_DIR}/dist/quorvel.6.gz"
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
    unset(compressed)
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
# On a desktop with Wayland alone Quorvel needs Qt's Wayland plugin; it says so when it is not there.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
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
# makes them skip (exit 77), not fail. They check the Linux install; the Windows build has its zip.
if(BUILD_TESTING AND NOT WIN32)
    set(check "${PROJECT_SOURCE_DIR}/tests/check_dist.sh")
    quorvel_test(desktop_file_valid
        bash "${check}" desktop "${PROJECT_SOURCE_DIR}/dist/${QUORVEL_APP_ID}.desktop")
    quorvel_test(metainfo_valid
        bash "${check}" metainfo "${PROJECT_BINARY_DIR}/dist/${QUORVEL_APP_ID}.metainfo.xml")
    # Installs into a scratch folder, so it needs the program built, as every test here does.
    quorvel_test(install_tree
        bash "${check}" tree "${PROJECT_BINARY_DIR}" "${QUORVEL_APP_ID}")
    # Makes the Debian package with cpack and has lintian check it; the hardening flags are looked
    # for only where the build asked for them (the sanitizer builds do not).
    if(QUORVEL_HARDENING)
        set(hardened hardened)
    else()
        set(hardened unhardened)
    endif()
    quorvel_test(package_lintian
        bash "${check}" lintian "${PROJECT_BINARY_DIR}" ${hardened})
    unset(hardened)
    # The package's libc6 is no older than the newest GLIBC_ version its program needs.
    quorvel_test(package_glibc bash "${check}" glibc "${PROJECT_BINARY_DIR}")
    set_tests_properties(desktop_file_valid metainfo_valid install_tree package_lintian
        package_glibc PROPERTIES LABELS "offscreen;install" SKIP_RETURN_CODE 77)
    unset(check)
endif()
