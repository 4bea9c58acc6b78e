# Installing: `cmake --install build [--prefix P]` puts the programs in bin/, the asset
# pack in share/sweetswap/ (found by the installed programs from their own place), the icon in
# the hicolor theme, the desktop entry, the AppStream entry and the man page. `cpack -G DEB`
# in the build folder packs the same files as a Debian package.
include(GNUInstallDirs)

# The installed programs look for the pack this far from their own folder.
file(RELATIVE_PATH SWEETSWAP_INSTALLED_DATA /${CMAKE_INSTALL_BINDIR}
     /${CMAKE_INSTALL_DATADIR}/sweetswap)
foreach(program sweetswap sweetswap-headless sweetswap-bot)
  if(TARGET ${program})
    target_compile_definitions(${program} PRIVATE
                               SWEETSWAP_INSTALLED_DATA="${SWEETSWAP_INSTALLED_DATA}")
  endif()
endforeach()

set(DIST_DIR ${CMAKE_SOURCE_DIR}/dist/linux)
set(APP_ID org.sweetswap.Sweetswap)

# The icon, drawn by the asset generator in every hicolor size.
set(ICON_ROOT ${CMAKE_BINARY_DIR}/icons)
add_custom_command(
  OUTPUT ${ICON_ROOT}/.icons-stamp
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/assetgen/assetgen.py --icons ${ICON_ROOT}
  COMMAND ${CMAKE_COMMAND} -E touch ${ICON_ROOT}/.icons-stamp
  DEPENDS ${ASSETGEN_SRC}
  COMMENT "Drawing the application icon"
  VERBATIM)
# The man page and the AppStream entry carry the project's version.
configure_file(${DIST_DIR}/sweetswap.6.in ${CMAKE_BINARY_DIR}/dist/sweetswap.6 @ONLY)
configure_file(${DIST_DIR}/${APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/dist/${APP_ID}.metainfo.xml
               @ONLY)
# Debian's man pages are compressed, without a time stamp (-n) so the package is reproducible.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/dist/sweetswap.6.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/dist/sweetswap.6
  DEPENDS ${CMAKE_BINARY_DIR}/dist/sweetswap.6
  VERBATIM)
add_custom_target(desktop_files ALL
                  DEPENDS ${ICON_ROOT}/.icons-stamp ${CMAKE_BINARY_DIR}/dist/sweetswap.6.gz)

foreach(program sweetswap sweetswap-headless sweetswap-bot sweetswap-assets)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(DIRECTORY ${DATA_ROOT}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/sweetswap
        PATTERN ".*-stamp" EXCLUDE)
install(DIRECTORY ${ICON_ROOT}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor
        PATTERN ".*-stamp" EXCLUDE)
install(FILES ${DIST_DIR}/${APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/dist/${APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/dist/sweetswap.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The Debian package: the libraries the programs link decide its dependencies (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME sweetswap)
set(CPACK_PACKAGE_VENDOR "Sweetswap developers")
set(CPACK_PACKAGE_CONTACT "Sweetswap developers <sweetswap@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "level-based match-three puzzle game")
set(CPACK_PACKAGE_DESCRIPTION
    "Swap neighbouring candies on an eight by eight board into lines of three or more\nthrough 192 levels of goals, special candies and blockers. Includes the level\ntesting bot and the asset pack tool.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs go in without their debugging sections.
set(CPACK_STRIP_FILES ON)
include(CPack)
