# What `cmake --install` puts where (any prefix, DESTDIR honoured), and the .deb CPack makes
# of it (scripts/package).
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS orvex orvex-camera orvex-replay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${CMAKE_BINARY_DIR}/install/orvex-new-camera DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES resources/orvex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 32 48)
  install(FILES resources/icons/orvex-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME orvex.png)
endforeach()

# Whatever the default Resources_Archive holds (start-up picture, URL, sample scripts) is what
# orvex-new-camera copies into a new working folder.
install(DIRECTORY resources/Resources_Archive/ DESTINATION ${CMAKE_INSTALL_DATADIR}/orvex
  USE_SOURCE_PERMISSIONS)

# The unit names the program by its installed path, so it is written at install time, when the
# prefix (possibly given by --prefix) is known, straight to its place: installs to several
# prefixes at once share no file in the build folder.
install(CODE "
  set(unit \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/user/orvex@.service\")
  set(ORVEX_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/orvex\")
  message(STATUS \"Installing: \$ENV{DESTDIR}\${unit}\")
  configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/packaging/orvex@.service.in\"
                 \"\$ENV{DESTDIR}\${unit}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${unit}\")")

# Man pages, compressed as Debian wants them (gzip -9, no timestamp).
foreach(page orvex orvex-camera orvex-replay orvex-new-camera)
  set(gz ${CMAKE_BINARY_DIR}/install/${page}.1.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/packaging/man/${page}.1 > ${gz}
    DEPENDS packaging/man/${page}.1 VERBATIM)
  list(APPEND man_pages ${gz})
endforeach()
set(changelog ${CMAKE_BINARY_DIR}/install/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog > ${changelog}
  DEPENDS packaging/changelog VERBATIM)
add_custom_target(orvex-docs ALL DEPENDS ${man_pages} ${changelog})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvex)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Orvex developers <orvex@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orvex developers <orvex@example.org>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "intrusion detector for one network camera")
# The synopsis is the summary above; CPack indents these lines and marks the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Orvex polls a network camera's JPEG snapshot over HTTP one to ten times a
second, shows it in a dialog window and, once armed, finds, tracks and marks
intruders: green for rejected changes, yellow for candidates, red for a
confirmed intruder.

The package holds the program, a demo camera, an offline replay tool for
tuning the detection parameters on recorded frames, orvex-new-camera to set
up a working folder for a camera, and a systemd user unit that runs a camera
folder as a service.")
include(CPack)
