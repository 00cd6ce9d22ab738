# The Debian package, vando-lumivex_<version>_<arch>.deb, made by CPack's DEB
# generator from the install rules (cmake/install_layout.cmake) under /usr:
#   cpack --config <build>/CPackConfig.cmake -G DEB
# Depends is worked out from the binaries by dpkg-shlibdeps. Member times
# follow SOURCE_DATE_EPOCH when it is set (scripts/release.sh sets the
# commit's time), so two builds of one commit give the same file.
set(LUMIVEX_PACKAGE_MAINTAINER "the Vando Lumivex authors <lumivex@vando.invalid>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vando-lumivex)
set(CPACK_PACKAGE_VENDOR "the Vando Lumivex authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time relighting video effect for FFGL 2.x hosts")
set(CPACK_PACKAGE_DESCRIPTION
"Vando Lumivex treats the picture as a relief and relights it with one of
its named looks: neon, golden hour, spotlight, lightning, blinds, disco and
more. It runs in the host's own OpenGL 4.1 context, once per frame.

This package holds the FFGL 2.x plugin module for Linux hosts, in
/usr/lib/vando-lumivex/ffgl/, and two tools: lumivex-render applies the
effect to pictures, contact sheets and clips from the command line, and
lumivex-live shows any FFGL 2.x effect live in a desktop window with its
parameters as controls.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/debian_strip_comments.cmake)
set(CPACK_LUMIVEX_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LUMIVEX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Clips go through FFmpeg's libraries, linked: dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/cpack)
include(CPack)
