# The install tree as a Linux desktop and Debian expect it, and the .deb CPack makes from it:
#   cmake --install BUILD --prefix PREFIX --strip
#   cpack --config BUILD/CPackConfig.cmake -G DEB
# scripts/package-check.sh validates both.
include(GNUInstallDirs)

set(QM_INSTALL_BINDIR games CACHE STRING
  "Folder under the prefix for the game's binary (Debian keeps games in games/, on the PATH)")
# Until the project has a web address of its own these are the reserved example domain's.
set(QM_HOMEPAGE "https://quellmark.example" CACHE STRING
  "The project's web address: the metainfo's home page and screenshots (under docs/screens/)")
set(QM_APP_ID "example.quellmark.Quellmark" CACHE STRING
  "The AppStream id, a reversed domain of the project's")
set(QM_MAINTAINER "The Quellmark developers <maintainers@quellmark.example>" CACHE STRING
  "The .deb's maintainer")

install(TARGETS quellmark RUNTIME DESTINATION ${QM_INSTALL_BINDIR})
install(FILES data/quellmark.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(data/quellmark.metainfo.xml.in
  ${CMAKE_CURRENT_BINARY_DIR}/data/${QM_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/data/${QM_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon in the sizes desktops look for, drawn from the SVG.
find_program(QM_RSVG_CONVERT rsvg-convert)
if(NOT QM_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert draws the game's PNG icons: install the package librsvg2-bin "
    "(scripts/deps.sh does)")
endif()
set(icons)
foreach(size 48 64 128 256 512)
  set(png ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/quellmark.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${QM_RSVG_CONVERT} -w ${size} -h ${size} -o ${png}
      ${CMAKE_CURRENT_SOURCE_DIR}/data/quellmark.svg
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/data/quellmark.svg VERBATIM)
  list(APPEND icons ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES data/quellmark.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The manual page, compressed as Debian ships them.
set(man ${CMAKE_CURRENT_BINARY_DIR}/man/quellmark.6.gz)
add_custom_command(OUTPUT ${man}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
  COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${CMAKE_CURRENT_SOURCE_DIR}/data/quellmark.6 ${man}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/data/quellmark.6 VERBATIM)
install(FILES ${man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
add_custom_target(qm_desktop_files ALL DEPENDS ${icons} ${man})

# The licences (the game's, every component's, the font's) and the read-me (its pictures, 2 MB
# of them, stay on the project's pages).
install(FILES README.md LICENSE THIRD_PARTY.md data/wqy-microhei-LICENSE.txt data/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quellmark)
set(CPACK_PACKAGE_VENDOR "The Quellmark developers")
set(CPACK_PACKAGE_CONTACT "${QM_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "idle tank-defence game for a portrait screen")
set(CPACK_PACKAGE_DESCRIPTION "Heroes patrol the bottom of the field with turrets that aim and
fire by themselves while waves of enemy tanks drive in, with a boss every
tenth stage; a gold mine, a castle and carts run an idle economy beside the
battle, and a tech tree survives every restart. The game's texts are in
Chinese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QM_HOMEPAGE}")
# The libraries from what the binary links (dpkg-shlibdeps), and a font with the game's
# characters: the one it is made for, or another the font search accepts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei | fonts-droid-fallback")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
