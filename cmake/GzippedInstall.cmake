# SPDX-License-Identifier: GPL-2.0-or-later

# Installs a text file compressed with gzip, as Debian installs manual pages and changelogs: at the
# highest level and without a name or time stamp in the header, so the same file always gives the
# same bytes and the package builds reproducibly.
find_program(GZIP_PROGRAM gzip REQUIRED)

function(quadrino_install_gzipped source destination)
    get_filename_component(name "${source}" NAME)
    get_filename_component(source "${source}" ABSOLUTE)
    string(MAKE_C_IDENTIFIER "gzipped_${destination}_${name}" target)
    set(copy "${CMAKE_CURRENT_BINARY_DIR}/gzipped/${name}")
    add_custom_command(OUTPUT "${copy}.gz"
        COMMAND ${CMAKE_COMMAND} -E copy "${source}" "${copy}"
        COMMAND ${GZIP_PROGRAM} -9nf "${copy}"
        DEPENDS "${source}"
        COMMENT "Compressing ${name}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS "${copy}.gz")
    install(FILES "${copy}.gz" DESTINATION "${destination}")
endfunction()
