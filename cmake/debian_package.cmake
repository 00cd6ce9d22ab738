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

# Packages by use: the plugin and tools (vando-lumivex), and each host
# bridge built here in a package of its own, so that installing the
# renderer pulls no host program's libraries and installing a bridge pulls
# its host's libraries and our plugin.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_PACKAGE_SOURCE vando-lumivex)
set(CPACK_DEBIAN_MAIN_PACKAGE_NAME vando-lumivex)
set(CPACK_DEBIAN_MAIN_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_COMPONENTS_ALL main)
set(lumivex_bridge_summaries
  "gstreamer|FFGL 2.x video effects as GStreamer GL elements|The GStreamer plugin ffgl makes an element for every FFGL 2.x effect on\nthe machine, Vando Lumivex's included (ffgl-vando-lumivex), working in\nGStreamer's own OpenGL pipeline between glupload and gldownload.|gstreamer1.0-gl"
  "obs|FFGL 2.x video effects as an OBS Studio filter|The OBS Studio filter named FFGL Effect puts any FFGL 2.x effect, Vando\nLumivex's 24 looks included, on a source or a scene, with the effect's\nparameters in the filter's properties.|obs-studio"
  "frei0r|Vando Lumivex as a frei0r filter (ffmpeg, melt, Kdenlive)|The frei0r filter vando_lumivex puts Vando Lumivex's looks on clips in\nffmpeg (-vf frei0r), melt and MLT projects, with Kdenlive's description of\nits parameters.|")
set(lumivex_bridge_targets gstreamer=gstffgl obs=vando-lumivex-obs frei0r=vando_lumivex)
foreach(entry IN LISTS lumivex_bridge_summaries)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 component)
  list(GET fields 1 summary)
  list(GET fields 2 description)
  list(GET fields 3 host)
  set(bridge_target "")
  foreach(pair IN LISTS lumivex_bridge_targets)
    if(pair MATCHES "^${component}=(.*)$")
      set(bridge_target ${CMAKE_MATCH_1})
    endif()
  endforeach()
  foreach(unused IN ITEMS once)
    if(TARGET "${bridge_target}")
      string(TOUPPER ${component} upper)
      set(package vando-lumivex-${component})
      list(APPEND CPACK_COMPONENTS_ALL ${component})
      set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
      set(CPACK_DEBIAN_${upper}_DESCRIPTION "${summary}\n${description}")
      set(depends "vando-lumivex (= ${PROJECT_VERSION})")
      if(host)
        string(APPEND depends ", ${host}")
      endif()
      set(CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS "${depends}")
      # Its own documents folder: the copyright file (LICENSE and the
      # notices) and the changelog, as every Debian package has them.
      lumivex_copyright_file(${package})
      install(FILES ${CMAKE_BINARY_DIR}/package/${package}/copyright ${LUMIVEX_PACKAGE_FILES}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
    endif()
  endforeach()
endforeach()
# Each package's summary is the first line of its description: CPack
# would put the common summary before it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
include(CPack)
