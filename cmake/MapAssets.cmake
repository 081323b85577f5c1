# The map page's assets: Leaflet and markercluster's style from the system's
# JavaScript packages beside our own page sources (resources/map), copied
# into one folder of the build tree and installed as share/orvane/map.
# Nothing is fetched from the network: the page loads these files only.
set(ORVANE_LEAFLET_DIR /usr/share/javascript/leaflet CACHE PATH
    "Folder holding leaflet.js, leaflet.css and MarkerCluster.Default.css")
set(ORVANE_MAP_BUILD_DIR ${CMAKE_BINARY_DIR}/share/orvane/map)
# Made anew at each configure, so that a file no longer part of the page
# does not linger in the build tree and get installed.
file(REMOVE_RECURSE ${ORVANE_MAP_BUILD_DIR})

# The page draws its own clusters (resources/map/orvane-markers.js) in
# markercluster's look: of markercluster only the style sheet is used.
set(_leaflet_files leaflet.js leaflet.css MarkerCluster.Default.css)
foreach(f ${_leaflet_files})
  if(NOT EXISTS ${ORVANE_LEAFLET_DIR}/${f})
    message(FATAL_ERROR "${ORVANE_LEAFLET_DIR}/${f} is missing (Debian: libjs-leaflet, "
                        "libjs-leaflet.markercluster; see scripts/install-deps)")
  endif()
  # configure_file reruns the copy whenever the source changes.
  configure_file(${ORVANE_LEAFLET_DIR}/${f} ${ORVANE_MAP_BUILD_DIR}/${f} COPYONLY)
endforeach()
file(GLOB _leaflet_images ${ORVANE_LEAFLET_DIR}/images/*.png)
foreach(f ${_leaflet_images})
  get_filename_component(name ${f} NAME)
  configure_file(${f} ${ORVANE_MAP_BUILD_DIR}/images/${name} COPYONLY)
endforeach()

file(GLOB _page_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/map/*)
foreach(f ${_page_files})
  get_filename_component(name ${f} NAME)
  configure_file(${f} ${ORVANE_MAP_BUILD_DIR}/${name} COPYONLY)
endforeach()

install(DIRECTORY ${ORVANE_MAP_BUILD_DIR}/ DESTINATION share/orvane/map)
