# Builds with the hardening flags Debian builds its own packages with: the part of what
# dpkg-buildflags gives that its "hardening" feature area adds (stack protector, format checks,
# _FORTIFY_SOURCE, read-only relocations), and not its optimisation or debug flags, which the
# build type sets. Included once, from the top-level CMakeLists.txt, after quorvel_settings.
# The sanitizer presets turn it off: _FORTIFY_SOURCE wants an optimised build, which theirs is
# not always, and the sanitizers check the same calls more closely.
option(QUORVEL_HARDENING "Build with the hardening flags of dpkg-buildflags (Linux, dpkg-dev)" ON)
find_program(QUORVEL_DPKG_BUILDFLAGS dpkg-buildflags)

if(QUORVEL_HARDENING AND QUORVEL_DPKG_BUILDFLAGS AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # The flags of one variable with the hardening features as the environment asks for them,
    # less those with every hardening feature off; PIE stays on in both, since the compiler
    # builds position-independent programs already and "off" would add specs that undo that.
    function(quorvel_hardening_flags variable out)
        execute_process(COMMAND "${QUORVEL_DPKG_BUILDFLAGS}" --get ${variable}
            OUTPUT_VARIABLE with OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc1)
        execute_process(
            COMMAND "${CMAKE_COMMAND}" -E env DEB_BUILD_MAINT_OPTIONS=hardening=-all,+pie
                "${QUORVEL_DPKG_BUILDFLAGS}" --get ${variable}
            OUTPUT_VARIABLE without OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc2)
        if(NOT rc1 EQUAL 0 OR NOT rc2 EQUAL 0)
            message(WARNING "dpkg-buildflags --get ${variable} failed; building without hardening")
            set(${out} "" PARENT_SCOPE)
            return()
        endif()
        separate_arguments(with UNIX_COMMAND "${with}")
        separate_arguments(without UNIX_COMMAND "${without}")
        if(without)
            list(REMOVE_ITEM with ${without})
        endif()
        set(${out} ${with} PARENT_SCOPE)
    endfunction()

    quorvel_hardening_flags(CPPFLAGS cppflags)
    quorvel_hardening_flags(CXXFLAGS cxxflags)
    quorvel_hardening_flags(LDFLAGS ldflags)
    target_compile_options(quorvel_settings INTERFACE ${cppflags} ${cxxflags})
    target_link_options(quorvel_settings INTERFACE ${ldflags})
    list(JOIN cppflags " " cppflags_text)
    list(JOIN cxxflags " " cxxflags_text)
    list(JOIN ldflags " " ldflags_text)
    message(STATUS "Hardening flags: ${cppflags_text} ${cxxflags_text}; linking: ${ldflags_text}")
endif()
