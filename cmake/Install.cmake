# Installation on a Linux desktop and the Debian package.
#
#   cmake --install build [--prefix /usr]      (DESTDIR=... for a staging tree)
#   cd build && cpack -G DEB
#
# Installs the programs, a desktop entry, the icon in the hicolor theme
# (the SVG and PNG sizes rendered from it at build time), a shared MIME
# package declaring the OV2 and GPI types, and the AppStream metainfo. The
# program needs nothing beside its executable but the map page's files,
# which the map's own rule installs under share/orvane/map; the settings
# live in the user's XDG configuration folder, so the installed tree may be
# read-only.
include(GNUInstallDirs)

set(ORVANE_APP_ID org.example.orvane)
set(ORVANE_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)

install(TARGETS orvane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The stand-ins for the device and the route editor, to try the editor with.
foreach(tool orvane-devsim orvane-routesim)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

if(TARGET orvane)
  install(TARGETS orvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${ORVANE_PACKAGING}/${ORVANE_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${ORVANE_PACKAGING}/${ORVANE_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${ORVANE_PACKAGING}/${ORVANE_APP_ID}.mime.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
          RENAME ${ORVANE_APP_ID}.xml)

  # The program's own icon (also compiled into the program for its windows).
  set(_icon_svg ${CMAKE_SOURCE_DIR}/resources/icons/orvane.svg)
  install(FILES ${_icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${ORVANE_APP_ID}.svg)
  set(_icon_sizes 16 22 24 32 48 64 128 256)
  set(_icon_dir ${CMAKE_BINARY_DIR}/icons/hicolor)
  set(_icon_pngs)
  foreach(size ${_icon_sizes})
    list(APPEND _icon_pngs ${_icon_dir}/${size}x${size}/apps/${ORVANE_APP_ID}.png)
  endforeach()
  add_executable(orvane_render_icon ${ORVANE_PACKAGING}/render_icon.cpp)
  target_link_libraries(orvane_render_icon PRIVATE Qt6::Gui Qt6::Svg)
  add_custom_command(
    OUTPUT ${_icon_pngs}
    COMMAND orvane_render_icon ${_icon_svg} ${_icon_dir} ${ORVANE_APP_ID} ${_icon_sizes}
    DEPENDS orvane_render_icon ${_icon_svg}
    COMMENT "Rendering the program icon in ${_icon_sizes} pixels"
    VERBATIM)
  add_custom_target(orvane_icons ALL DEPENDS ${_icon_pngs})
  foreach(size ${_icon_sizes})
    install(FILES ${_icon_dir}/${size}x${size}/apps/${ORVANE_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The desktop entry, the metainfo and the MIME package pass their checkers.
if(ORVANE_BUILD_TESTS)
  add_test(NAME ${ORVANE_TEST_PREFIX}packaging.desktopFiles
           COMMAND sh ${ORVANE_PACKAGING}/validate.sh ${CMAKE_SOURCE_DIR} ${PROJECT_VERSION}
                   ${CMAKE_BINARY_DIR}/packaging-check)
  set_tests_properties(${ORVANE_TEST_PREFIX}packaging.desktopFiles PROPERTIES LABELS packaging TIMEOUT 120)
endif()

# ---- Debian package: cpack -G DEB ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR "The Orvane developers")
set(CPACK_PACKAGE_CONTACT "The Orvane developers <maintainer@orvane.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the points of interest of navigation devices")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvane for TomTom edits the points of interest (POIs) of satellite-navigation\n\
devices: TomTom OV2 above all, also CSV and other delimited text, KML, GPX and\n\
Garmin GPI (read only), in a table with undo, search and replace, field tools,\n\
a POI check and a map. orvane-cli converts files and folders between the formats.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY orvane)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://orvane.example.org")
# The shared libraries the programs link come from dpkg-shlibdeps; what they
# load at run time without linking it is named here: the web engine's helper
# process (the map pane), the SVG image plugin (the toolbar and the icons).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webenginecore6-bin, libqt6svg6")
# A CJK font for the Traditional Chinese interface, the Wayland platform
# plugin, the TIFF and GIF writers, and xdg-open for the Help links.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-wqy-microhei | fonts-noto-cjk, qt6-wayland, qt6-image-formats-plugins, xdg-utils")
include(CPack)
