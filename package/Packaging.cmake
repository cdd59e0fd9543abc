# SPDX-License-Identifier: GPL-2.0-or-later

# The Debian package, made by CPack's DEB generator from exactly what the install rules install:
# a file that a later install rule adds is in the package without a change here.
# The package presets configure a tree for it (build/package, prefix /usr) and run cpack;
# scripts/package.sh runs them with Debian's build flags.

set(QUADRINO_PACKAGE_NAME quadrino)
set(quadrino_docdir ${CMAKE_INSTALL_DATADIR}/doc/${QUADRINO_PACKAGE_NAME})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${quadrino_docdir})
quadrino_install_gzipped(${CMAKE_CURRENT_LIST_DIR}/changelog ${quadrino_docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QUADRINO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QUADRINO_MAINTAINER})
set(CPACK_PACKAGE_VENDOR ${QUADRINO_DEVELOPER_NAME})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 0)
# Directories CPack makes on its own get the usual 0755, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# No Homepage field: the project has no web site.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# CPack puts the summary first and indents the lines as Debian's control files want them.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture to HTML table converter")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
Quadrino turns a picture into HTML table markup: every pixel, or every
horizontal run of pixels of one colour, becomes an empty table cell
painted with its colour, and the cells of the background colour stay
unpainted so that the page shows through.

The window loads a Windows bitmap, an icon or a metafile, takes the
background colour from a click on the picture and saves the fragment to a
file. The quadrino-convert command does the same from a shell for BMP,
PNG, GIF, JPEG, WebP, TIFF and Netpbm pictures, icons and metafiles,
streaming pictures of any size.]=])

# The shared libraries the programs link come from dpkg-shlibdeps. What they load or use without
# linking is named here, as scripts/install-deps.sh installs it for them: the window font the
# layout was measured with, the fonts libwmf cannot start without, Qt's window system plugins and
# Qt's WebP and TIFF readers for quadrino-convert. Qt's own translations of its dialogs are
# welcome but not needed.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-dejavu-core, fonts-urw-base35, qt6-qpa-plugins, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")

include(CPack)
