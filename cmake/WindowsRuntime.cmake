# Built for Windows, the programs and tests run from the build folder as they will from the zip:
# the Qt and MinGW run-time DLLs beside them, Qt's plugins in platforms/ and styles/, where Qt
# looks next to the program. tools/windows.sh packs the zip from the same files.
set(QUORVEL_QT_BIN "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
set(QUORVEL_QT_PLUGINS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}")

set(QUORVEL_RUNTIME_DLLS
    "${QUORVEL_QT_BIN}/Qt6Core.dll" "${QUORVEL_QT_BIN}/Qt6Gui.dll" "${QUORVEL_QT_BIN}/Qt6Widgets.dll")
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not come with ${dll}")
    endif()
    get_filename_component(found "${found}" REALPATH)
    list(APPEND QUORVEL_RUNTIME_DLLS "${found}")
endforeach()
set(QUORVEL_PLATFORMS_PLUGINS "${QUORVEL_QT_PLUGINS}/platforms/qwindows.dll")
set(QUORVEL_STYLES_PLUGINS "${QUORVEL_QT_PLUGINS}/styles/qwindowsvistastyle.dll")

set(deploy "${CMAKE_BINARY_DIR}")
add_custom_target(quorvel_windows_runtime ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory "${deploy}/platforms" "${deploy}/styles"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QUORVEL_RUNTIME_DLLS} "${deploy}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QUORVEL_PLATFORMS_PLUGINS} "${deploy}/platforms"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QUORVEL_STYLES_PLUGINS} "${deploy}/styles"
    # Only the tests need these: QtTest, and the platform that draws without a screen.
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${QUORVEL_QT_BIN}/Qt6Test.dll" "${deploy}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
        "${QUORVEL_QT_PLUGINS}/platforms/qoffscreen.dll" "${deploy}/platforms"
    COMMENT "Copying the Qt and MinGW run-time DLLs beside the programs"
    VERBATIM)

# The files of the zip, for tools/windows.sh: one path a line, relative to the build folder.
set(zip_files quorvel.exe)
foreach(dll IN LISTS QUORVEL_RUNTIME_DLLS)
    get_filename_component(name "${dll}" NAME)
    list(APPEND zip_files "${name}")
endforeach()
foreach(kind platforms styles)
    string(TOUPPER "${kind}" upper)
    foreach(plugin IN LISTS QUORVEL_${upper}_PLUGINS)
        get_filename_component(name "${plugin}" NAME)
        list(APPEND zip_files "${kind}/${name}")
    endforeach()
endforeach()
list(JOIN zip_files "\n" zip_text)
file(WRITE "${CMAKE_BINARY_DIR}/zip-files.txt" "${zip_text}\n")
